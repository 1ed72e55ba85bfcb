/*
 * Builds command lines by appending text; quote_argument makes one pass, holding back each run of
 * backslashes until what follows decides whether it must be doubled.
 */
#include "platform/windows_command_line.h"

std::string quote_argument(std::string_view arg)
{
    bool quote = arg.empty() || arg.find_first_of(" \t") != std::string_view::npos;
    std::string out;
    out.reserve(arg.size() + 2);
    if (quote)
        out += '"';
    size_t backslashes = 0;  // a run not yet written: its count depends on what follows
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // The doubled run reads back as itself and one more escapes the quote: two backslashes
            // become five.
            out.append(2 * backslashes + 1, '\\');
        } else {
            out.append(backslashes, '\\');
        }
        out += c;
        backslashes = 0;
    }
    if (quote) {
        // The closing quote comes next, so a trailing run is doubled: one backslash becomes two.
        out.append(2 * backslashes, '\\');
        out += '"';
    } else {
        out.append(backslashes, '\\');
    }
    return out;
}

std::string build_command_line(std::string_view program, const std::vector<std::string>& args)
{
    // Backslashes in the program name are read literally, so none are doubled.
    std::string line = "\"";
    line += program;
    line += '"';
    for (const std::string& arg : args) {
        line += ' ';
        line += quote_argument(arg);
    }
    return line;
}

std::string build_cmd_command_line(std::string_view cmd, std::string_view command)
{
    std::string line = quote_argument(cmd);
    line += " /S /C \"";
    line += command;
    line += '"';
    return line;
}
