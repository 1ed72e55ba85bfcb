// The command line a started Windows program splits back into its arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows_command_line.h"

using Args = std::vector<std::string>;

TEST(CommandLine, BuiltAsTheStartedProgramSplitsIt)
{
    struct Case {
        std::string program;
        Args args;
        std::string line;
    };
    const Case cases[] = {
        {"C:\\Tools\\app.exe", {"-o", "My File.txt"}, R"("C:\Tools\app.exe" -o "My File.txt")"},
        {"C:\\Tools\\Viewer.exe", {}, R"("C:\Tools\Viewer.exe")"},
        {"C:\\Steam\\steam.exe", {"-applaunch", ""}, R"("C:\Steam\steam.exe" -applaunch "")"},
        {"C:\\Steam\\steam.exe", {"-applaunch", "570"}, R"("C:\Steam\steam.exe" -applaunch 570)"},
        {"C:\\Program Files\\x.exe", {"a\tb"}, "\"C:\\Program Files\\x.exe\" \"a\tb\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_command_line(c.program, c.args), c.line);
}

TEST(CommandLine, QuotesAndBackslashRuns)
{
    struct Case {
        std::string arg, quoted;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plain", "plain"},
        {R"(a"b)", R"(a\"b)"},
        {R"(")", R"(\")"},
        {R"("")", R"(\"\")"},
        {R"(back\\"q)", R"(back\\\\\"q)"},  // 2 backslashes + quote -> 5 + quote
        {R"(trail\)", R"(trail\)"},          // unquoted: a final run stays
        {R"(trail space\)", R"("trail space\\")"},
        {R"(C:\Program Files\)", R"("C:\Program Files\\")"},
        {R"(\\server\share\)", R"(\\server\share\)"},
        {R"(a\b c)", R"("a\b c")"},  // backslashes before other characters stay
        {R"(x\\ "y")", R"("x\\ \"y\"")"},
        {"   ", R"("   ")"},
        {"tab\there", "\"tab\there\""},
        {"line\nbreak", "line\nbreak"},  // only blank and tab make quotes
    };
    for (const Case& c : cases)
        EXPECT_EQ(quote_argument(c.arg), c.quoted) << "argument: " << c.arg;
}

TEST(CommandLine, TheInterpreterGetsTheCommandAsWritten)
{
    // cmd /S takes off the outer pair of quotes only: every character between
    // them, quotes included, is the command.
    struct Case {
        std::string command, line;
    };
    const Case cases[] = {
        {R"(explorer C:\Users\Public)", R"(cmd /S /C "explorer C:\Users\Public")"},
        {R"(explorer "D:\My Work")", R"(cmd /S /C "explorer "D:\My Work"")"},
        {R"("C:\Program Files\App\app.exe" -x)", R"(cmd /S /C ""C:\Program Files\App\app.exe" -x")"},
        {R"("a b.exe" "c \" d")", R"(cmd /S /C ""a b.exe" "c \" d"")"},
        {"echo a & echo b^&c %PATH% 100%", R"(cmd /S /C "echo a & echo b^&c %PATH% 100%")"},
        {"", R"(cmd /S /C "")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_cmd_command_line("cmd", c.command), c.line) << c.command;
}
