// The command line of a Windows program, which the program splits back into
// arguments itself (CommandLineToArgvW, the C runtime). Pure text work,
// built on every system so that it is tested everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One argument as written on a Windows command line: between double quotes
// when empty or holding a blank or tab; quotes and the backslashes before them
// escaped so that CommandLineToArgvW and the C runtime give it back unchanged.
std::string quote_argument(std::string_view arg);

// "<program>" then a blank and the quoted form of each argument.
std::string build_command_line(std::string_view program, const std::vector<std::string>& args);

// cmd's command line for one command: cmd /S /C "<command>". With /S, cmd
// takes off the first and the last quote and runs what lies between exactly
// as written; it knows no \" escape, so quoting the command as an argument
// would break every quote inside it.
std::string build_cmd_command_line(std::string_view cmd, std::string_view command);
