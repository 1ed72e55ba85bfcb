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
        {"cmd", {"/C", "explorer C:\\Users\\Public"}, R"("cmd" /C "explorer C:\Users\Public")"},
        {"cmd",
         {"/C", R"("C:\Program Files\App\app.exe" -x)"},
         R"("cmd" /C "\"C:\Program Files\App\app.exe\" -x")"},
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
