// The pure pieces of launching: trimming, the placeholder, the split of a
// command line, the argument splitter, quoting and the lookup order.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>

#include "launcher/command_line.h"

using Args = std::vector<std::string>;

// White space is judged by whole UTF-8 characters, not by bytes. The no-break space is C2 A0, yet
// a lone A0 must stay. C0 A0 would give a blank if decoded carelessly, and E3 80 is just the
// beginning of the ideographic space E3 80 80.
TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"  a  ", "a"},
        {"\t\r\n\v\f a b \t", "a b"},
        {"\u00a0x\u3000", "x"},                       // no-break space, ideographic space
        {"\u2028\u0085y\u200a\u202f\u205f\u1680", "y"},  // line separator, NEL, hair space, ...
        {"", ""},
        {" \t ", ""},
        {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is no white space
        {"\xc0\xa0x", "\xc0\xa0x"},          // overlong form of a blank: not white space
        {"x \xe3\x80", "x \xe3\x80"},        // cut-off sequence at the end stays
        {"\xa0x\xa0", "\xa0x\xa0"},          // lone continuation bytes stay
        {"\xff \xff", "\xff \xff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trim_white_space(c.in), c.out) << "input: " << c.in;
}

// Text already matched is not used again. In %space%space% the first seven characters become a
// blank and the scan goes on at "space%", whose opening sign is spent. In %%space%% the first sign
// starts no match, so the one after it does.
TEST(ReplaceSpacePlaceholder, EveryOccurrenceLeftToRight)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"C:\\My%space%Tools\\run.exe", "C:\\My Tools\\run.exe"},
        {"%space%%space%", "  "},
        {"%space%space%", " space%"},
        {"%%space%%", "% %"},
        {"%spac%", "%spac%"},
        {"%SPACE%", "%SPACE%"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replace_space_placeholder(c.in), c.out) << "input: " << c.in;
}

// Quotes only switch whether a blank separates; they neither start nor end an argument, so a"b c"d
// is one piece. An empty piece is dropped even when it was quoted, while a quoted blank is kept. A
// backslash before a quote would not escape it.
TEST(SplitArguments, BlanksOutsideQuotesSeparateAndQuotesVanish)
{
    struct Case {
        std::string in;
        Args out;
    };
    const Case cases[] = {
        {"a \"b c\" d", {"a", "b c", "d"}},
        {"\"\" x", {"x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"x  y", {"x", "y"}},
        {"a\tb", {"a\tb"}},           // a tab does not separate
        {"\"open quote", {"open quote"}},
        {"\" \"", {" "}},
        {"\"\"", {}},
        {"", {}},
        {"   ", {}},
        {"C:\\dir\\ \\x\\", {"C:\\dir\\", "\\x\\"}},  // backslashes are plain characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_arguments(c.in), c.out) << "input: " << c.in;
}

// The text is trimmed, then the placeholder is replaced, then the first ".exe" in any case that is
// followed by a blank or the end closes the program. In C:\my.exeutils\run.exe the first one is
// followed by "u" and is passed over. In a.exe.exe -v the first is followed by a dot, so the
// second one counts. The program's ending comes back in lower case; earlier parts keep theirs.
TEST(SplitCommand, ProgramFileFormSplitsAtTheFirstExeThatEndsAWord)
{
    struct Case {
        std::string command;
        std::string program;
        Args args;
    };
    const Case cases[] = {
        {"C:\\Tools\\Viewer.exe", "C:\\Tools\\Viewer.exe", {}},
        {"C:\\Program Files\\App\\app.exe --open \"My File.txt\" -v",
         "C:\\Program Files\\App\\app.exe",
         {"--open", "My File.txt", "-v"}},
        {"   notepad.exe   ", "notepad.exe", {}},
        {"C:\\My%space%Tools\\run.exe", "C:\\My Tools\\run.exe", {}},
        {"C:\\Apps\\Tool.EXE -x", "C:\\Apps\\Tool.exe", {"-x"}},
        {"C:\\my.exeutils\\run.exe", "C:\\my.exeutils\\run.exe", {}},
        {"C:\\a.EXE.d\\b.Exe", "C:\\a.EXE.d\\b.exe", {}},
        {"a.exe.exe -v", "a.exe.exe", {"-v"}},
        {"C:\\x.exe\\y.exe\\z.exe a.exe b", "C:\\x.exe\\y.exe\\z.exe", {"a.exe", "b"}},
        {"a.ExE b.exe c", "a.exe", {"b.exe", "c"}},
        {"x.exe%space%-v", "x.exe", {"-v"}},
        {"%space%run.exe", " run.exe", {}},  // a blank made by the placeholder is not trimmed
        {"run.exe \"\" x  \t", "run.exe", {"x"}},
        {"\u3000app.exe \u00a0-q\u00a0x\u3000", "app.exe", {"-q\u00a0x"}},  // only blanks split arguments
        {"C:\\a b.exe\\c.exe -x", "C:\\a b.exe\\c.exe", {"-x"}},
        {"C:\\a.exe b\\c.exe", "C:\\a.exe", {"b\\c.exe"}},  // the first .exe that ends a word
        {".exe", ".exe", {}},
    };
    for (const Case& c : cases) {
        CommandSplit split = split_command(c.command);
        EXPECT_FALSE(split.via_interpreter) << c.command;
        EXPECT_EQ(split.program, c.program) << c.command;
        EXPECT_EQ(split.args, c.args) << c.command;
    }
}

// The interpreter gets the text trimmed and with placeholders replaced, but with its quotes and
// inner white space as they were. A quoted program path lands here because its .exe is followed by
// a quote, which does not end a word. Trimming comes before replacing, so %space% alone leaves one
// blank.
TEST(SplitCommand, EverythingElseGoesToTheInterpreterWhole)
{
    struct Case {
        std::string command;
        std::string handed;  // what the interpreter is given
    };
    const Case cases[] = {
        {"explorer C:\\Users\\Public", "explorer C:\\Users\\Public"},
        {"\"C:\\Program Files\\App\\app.exe\" -x", "\"C:\\Program Files\\App\\app.exe\" -x"},
        {"D:\\Games\\Foo\\Foo.lnk", "D:\\Games\\Foo\\Foo.lnk"},
        {"  echo hi%space%there \n", "echo hi there"},
        {"tool.exe\t-a", "tool.exe\t-a"},  // ".exe" followed by a tab, not a blank
        {"app.exe\u3000-q", "app.exe\u3000-q"},
        {"notes.exe.txt", "notes.exe.txt"},
        {"C:\\my.exeutils\\run -x", "C:\\my.exeutils\\run -x"},
        {"explorer \"D:\\My Work\"", "explorer \"D:\\My Work\""},
        {"", ""},
        {" \t\r\n", ""},
        {"%space%", " "},
    };
    for (const Case& c : cases) {
        CommandSplit split = split_command(c.command);
        EXPECT_TRUE(split.via_interpreter) << c.command;
        EXPECT_EQ(split.command, c.handed) << c.command;
        EXPECT_EQ(split.program, "") << c.command;
        EXPECT_EQ(split.args, Args{}) << c.command;
    }
}

// True when a ".exe" (any case) starts at `at` and a blank or the end follows.
static bool word_ending_exe_at(const std::string& text, size_t at)
{
    // The first test keeps the four characters and the index after them inside the text. When at +
    // 4 equals the size, the word ends with the text and no blank is needed.
    if (at + 4 > text.size() || (at + 4 < text.size() && text[at + 4] != ' '))
        return false;
    std::string piece = text.substr(at, 4);
    for (char& c : piece)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return piece == ".exe";
}

TEST(SplitCommand, AnyBytesGiveAWellFormedSplit)
{
    // Pieces that steer the split, white space of several widths and broken UTF-8.
    const std::vector<std::string> pieces = {".exe", ".EXE", " ", "\t", "\"", "%space%", "\u3000", "\u00a0",
                                             "a", "\\", "\xe3\x80", "\xff", "\xc0\xa0", "x.ex", "e"};
    // A fixed seed repeats the same commands on each run of one build, so a failure can be
    // reproduced. Another standard library may map the generator's numbers to other pieces.
    std::mt19937 rng(4711);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 20000; ++round) {
        std::string command;
        for (int k = length(rng); k > 0; --k)
            command += pieces[pick(rng)];
        CommandSplit split = split_command(command);
        // Rebuilds the text that the split works on, using the same two steps in the same order.
        // Swapping them would also trim blanks that came from a placeholder.
        std::string trimmed = replace_space_placeholder(trim_white_space(command));
        // The program ends at the first ".exe" that ends a word; without one,
        // the interpreter gets everything.
        size_t end = split.via_interpreter ? trimmed.size() : split.program.size() - 4;
        // For a program, end is where its final .exe begins, so no earlier one may end a word. For
        // the interpreter the whole text is searched and must hold none.
        for (size_t at = 0; at < end; ++at)
            ASSERT_FALSE(word_ending_exe_at(trimmed, at)) << command;
        if (split.via_interpreter) {
            ASSERT_EQ(split.command, trimmed) << command;
            continue;
        }
        ASSERT_GE(split.program.size(), 4u) << command;
        ASSERT_TRUE(word_ending_exe_at(trimmed, end)) << command;
        // The ending is checked apart from the rest because its case may have changed: a.EXE gives
        // end = 1, the text has .EXE there and the program .exe. The bytes before end must be
        // identical.
        ASSERT_EQ(split.program.substr(end), ".exe") << command;
        ASSERT_EQ(trimmed.compare(0, end, split.program, 0, end), 0) << command;
        for (const std::string& arg : split.args)
            ASSERT_FALSE(arg.empty()) << command;
    }
}

// The lookup against a made-up file system; records every candidate tried.
struct LookupCase {
    const char* what;
    // Chooses the rules: with true, both slashes mark a directory part and .exe may be appended;
    // with false, only the forward slash counts and the name is used as it is.
    bool windows;
    std::string text;
    // Names are compared exactly, case included, so a candidate exists only if the lookup spells
    // it this way.
    std::set<std::string> existing;
    // Empty when a bare name is in none of the directories. A text with a directory part comes
    // back even when nothing exists there.
    std::optional<std::string> found;
    // Every path asked about, in order. It fixes the search order and also shows that the search
    // stops at the first hit.
    std::vector<std::string> tried;
};

static void check_lookup(const std::vector<std::string>& dirs, const LookupCase& c)
{
    std::vector<std::string> tried;
    // The callback holds tried and c by reference, so lookup must not outlive this function. The
    // search has to run before tried is compared, since it is what fills it.
    ProgramLookup lookup{dirs, c.windows, [&](const std::string& p) {
                             tried.push_back(p);
                             return c.existing.count(p) > 0;
                         }};
    EXPECT_EQ(find_program(c.text, lookup), c.found) << c.what;
    EXPECT_EQ(tried, c.tried) << c.what;
}

// A bare name gets .exe only if it has no dot at all, so my.tool is looked for as written. With a
// directory part just the ending .exe matters: .\run.bat is tried as .\run.bat.exe and, when that
// is missing, returned unchanged. The last directory already ends in a backslash and must not get
// a second one.
TEST(FindProgram, WindowsOrderAndExeRules)
{
    // own directory, system directory, Windows directory, then PATH with an empty entry
    const std::vector<std::string> dirs = {"C:\\own", "C:\\windows\\system32", "C:\\windows", "C:\\p1", "",
                                           "C:\\p2\\"};
    const std::string own = "C:\\own\\", sys = "C:\\windows\\system32\\", win = "C:\\windows\\",
                      p1 = "C:\\p1\\", p2 = "C:\\p2\\";
    const LookupCase cases[] = {
        {"cmd in the system directory", true, "cmd", {sys + "cmd.exe"}, sys + "cmd.exe",
         {own + "cmd.exe", sys + "cmd.exe"}},
        {"own directory first", true, "cmd", {own + "cmd.exe", sys + "cmd.exe"}, own + "cmd.exe",
         {own + "cmd.exe"}},
        {"PATH after the Windows directory, empty entry skipped", true, "tool", {p2 + "tool.exe"},
         p2 + "tool.exe", {own + "tool.exe", sys + "tool.exe", win + "tool.exe", p1 + "tool.exe", p2 + "tool.exe"}},
        {"a dot: nothing appended", true, "notepad.exe", {sys + "notepad.exe"}, sys + "notepad.exe",
         {own + "notepad.exe", sys + "notepad.exe"}},
        {"any dot counts", true, "my.tool", {win + "my.tool"}, win + "my.tool",
         {own + "my.tool", sys + "my.tool", win + "my.tool"}},
        {"not found", true, "missing", {}, std::nullopt,
         {own + "missing.exe", sys + "missing.exe", win + "missing.exe", p1 + "missing.exe", p2 + "missing.exe"}},
        {"the current directory is not searched", true, "here", {"here.exe", ".\\here.exe"}, std::nullopt,
         {own + "here.exe", sys + "here.exe", win + "here.exe", p1 + "here.exe", p2 + "here.exe"}},
        {"directory part ending in .exe: unchanged, untested", true, "C:\\Apps\\Tool.EXE", {}, "C:\\Apps\\Tool.EXE",
         {}},
        {"directory part, .exe exists", true, "C:\\windows\\system32\\cmd", {sys + "cmd.exe"}, sys + "cmd.exe",
         {sys + "cmd.exe"}},
        {"directory part, .exe missing: unchanged", true, "C:\\nowhere\\tool", {}, "C:\\nowhere\\tool",
         {"C:\\nowhere\\tool.exe"}},
        {"forward slash is a directory part", true, "sub/tool", {"sub/tool.exe"}, "sub/tool.exe",
         {"sub/tool.exe"}},
        {"relative with a dot, no .exe", true, ".\\run.bat", {}, ".\\run.bat", {".\\run.bat.exe"}},
    };
    for (const LookupCase& c : cases)
        check_lookup(dirs, c);
}

// The empty entry is skipped here too, although a POSIX shell takes an empty PATH entry as the
// current directory. /bin/ is joined without doubling its slash. ./x has a directory part and is
// returned without asking whether it exists, hence its empty list of tries.
TEST(FindProgram, PosixOrderNothingAppended)
{
    const std::vector<std::string> dirs = {"/own", "/usr/bin", "", "/bin/"};
    const LookupCase cases[] = {
        {"found in PATH", false, "sh", {"/bin/sh"}, "/bin/sh", {"/own/sh", "/usr/bin/sh", "/bin/sh"}},
        {"own directory first", false, "app", {"/own/app", "/usr/bin/app"}, "/own/app", {"/own/app"}},
        {"no .exe appended", false, "tool", {"/own/tool.exe"}, std::nullopt, {"/own/tool", "/usr/bin/tool", "/bin/tool"}},
        {"a slash: used as is", false, "./x", {}, "./x", {}},
        {"a backslash is no separator", false, "a\\b", {"/usr/bin/a\\b"}, "/usr/bin/a\\b",
         {"/own/a\\b", "/usr/bin/a\\b"}},
    };
    for (const LookupCase& c : cases)
        check_lookup(dirs, c);
}
