// The pure pieces of launching: turning a configured command line into a
// program text and arguments, and the program lookup over a given list of directories.
// Nothing here calls the operating system, so all of it is testable anywhere.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Leading and trailing Unicode white space removed. Bytes that are not valid
// UTF-8 count as text, never as white space.
std::string trim_white_space(std::string_view text);

// Every "%space%" becomes one blank, scanning left to right without overlaps.
std::string replace_space_placeholder(std::string_view text);

// Splits argument text at blanks outside double quotes. Quotes are dropped,
// tabs are kept, and empty arguments never result.
std::vector<std::string> split_arguments(std::string_view text);

// What run_command starts for one command line: a program file with its
// arguments, or the command interpreter with the whole command. The program
// file is named when a ".exe" (any case) ends a word, followed by a blank or
// the end; the first such ".exe" ends the program's text.
struct CommandSplit {
    bool via_interpreter = false;
    std::string program;            // the program file's text, ".exe" in lower case
    std::vector<std::string> args;  // its arguments
    std::string command;            // via the interpreter: the whole command
};
CommandSplit split_command(std::string_view command);

// Where and how a program text is looked for. The directories and the test
// come from the running system (platform layer) or, in tests, from a table.
struct ProgramLookup {
    std::vector<std::string> dirs;  // in search order; empty entries are skipped
    bool windows_rules = false;     // '\' separates too, ".exe" is appended
    std::function<bool(const std::string&)> is_candidate;
};

// The program file to start, or nothing when no candidate exists.
// Windows rules: a text with a directory part is used as is when it ends in
// ".exe" (any case), else with ".exe" appended when that exists, else as is;
// a bare text is joined with each directory, ".exe" appended when it has no '.'.
// POSIX rules: a text with '/' is used as is; a bare text is joined with each
// directory unchanged.
std::optional<std::string> find_program(std::string_view text, const ProgramLookup& lookup);
