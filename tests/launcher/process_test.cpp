// Real starts on this system: the lookup, the interpreter, program files with
// awkward paths and arguments, the Steam client and workspaces. Every child is
// short-lived and the tests wait for the files it writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "launcher/command_line.h"
#include "launcher/launcher.h"
#include "platform/process.h"
#include "test_support.h"

using Args = std::vector<std::string>;

namespace {

ProgramLookup system_lookup()
{
    return ProgramLookup{platform_program_dirs(), platform_windows_program_rules(), platform_program_candidate};
}

bool same_file(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return std::filesystem::equivalent(fs_path(a), fs_path(b), ec);
}

// argv_recorder's record: its own file, then argv[0] and the arguments.
void expect_record(const std::string& program, const std::string& argv0, const Args& args)
{
    ASSERT_TRUE(wait_for_file(program + ".args")) << program << " did not run";
    std::vector<std::string> record = read_record(program);
    ASSERT_FALSE(record.empty());
    EXPECT_TRUE(same_file(record[0], program)) << record[0] << " is not " << program;
    Args expected{argv0};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(Args(record.begin() + 1, record.end()), expected);
}

// Sets PATH for one test and puts the old value back.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& value)
    {
        if (const char* old = std::getenv("PATH"))
            old_ = old;
        set(value);
    }
    ~ScopedPath() { set(old_); }

private:
    static void set(const std::string& value)
    {
#ifdef _WIN32
        // The lookup reads PATH with GetEnvironmentVariableW.
        std::wstring w = fs_path(value).wstring();
        SetEnvironmentVariableW(L"PATH", w.c_str());
#else
        setenv("PATH", value.c_str(), 1);
#endif
    }
    std::string old_;
};

#ifdef _WIN32
constexpr char path_separator = ';';
#else
constexpr char path_separator = ':';
#endif

} // namespace

TEST(ProgramLookup, OwnDirectoryComesFirst)
{
    // The helpers lie beside the test program; nothing else puts them on PATH.
    std::string text = platform_windows_program_rules() ? "launch_probe" : "launch_probe.exe";
    std::optional<std::string> found = find_program(text, system_lookup());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, helper("launch_probe"));
}

#ifdef _WIN32
static std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}


TEST(ProgramLookup, CmdIsFoundInTheSystemDirectory)
{
    wchar_t buf[MAX_PATH + 1];
    UINT n = GetSystemDirectoryW(buf, MAX_PATH + 1);
    ASSERT_GT(n, 0u);
    std::string expected = utf8_of(std::filesystem::path(std::wstring(buf, n))) + "\\cmd.exe";
    std::optional<std::string> found = find_program("cmd", system_lookup());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(lower(*found), lower(expected));  // Windows and Wine differ in letter case
}
#endif

TEST(ProgramLookup, PathEntriesAreSearchedAndWhatIsFoundStarts)
{
    TempDir dir;
    std::string bin = dir.file("bin");
    std::string program = platform_join(bin, "zyl_path_probe.exe");
    copy_program(helper("argv_recorder"), program);
    {
        ScopedPath path(std::string(1, path_separator) + path_separator + bin);
        std::optional<std::string> found = find_program("zyl_path_probe.exe", system_lookup());
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, program);
        EXPECT_TRUE(start_process("zyl_path_probe.exe", {"x y"}, true));
    }
    // The program text as given stays the first word of the command line.
    expect_record(program, "zyl_path_probe.exe", {"x y"});
}

TEST(RunCommand, InterpreterRunsCommandsWithoutExe)
{
    TempDir dir;
    std::string marker = dir.file("marker.txt");
    run_command("  echo hi> " + marker + "  ");
    EXPECT_EQ(wait_for_content(marker).substr(0, 2), "hi");
}

#ifdef _WIN32
TEST(RunCommand, CmdRunsTheCommandAsWritten)
{
    // cmd's own rules, as Windows documents them: quotes group and keep & ^ %
    // as they are; outside them ^ makes the next character plain, & separates
    // two commands, %NAME% becomes the variable's value or stays as written
    // when there is no such variable. {1} and {2} stand for two recorders,
    // quoted, in a folder whose name needs the quotes.
    struct Case {
        std::string command;
        Args first, second;  // what each recorder got; {} for the second: not started
    };
    const Case cases[] = {
        {"{1} \"My File.txt\" -x", {"My File.txt", "-x"}, {}},
        {"{1} \"a & b\" c^&d e^^f \"g^h\"", {"a & b", "c&d", "e^f", "g^h"}, {}},
        {"{1} %ZYL_CMD_WORD% \"%ZYL_CMD_WORD% x\" %ZYL_NOT_SET_4711% 100%",
         {"expanded", "expanded x", "%ZYL_NOT_SET_4711%", "100%"}, {}},
        {"{1} one & {2} \"two three\"", {"one"}, {"two three"}},
    };
    SetEnvironmentVariableW(L"ZYL_CMD_WORD", L"expanded");
    for (const Case& c : cases) {
        TempDir dir;
        const std::string programs[] = {platform_join(dir.file("Prog & Co (x86) ^1"), "rec one.exe"),
                                        platform_join(dir.file("Prog & Co (x86) ^1"), "rec two.exe")};
        std::string command = c.command;
        for (int i = 0; i < 2; ++i) {
            copy_program(helper("argv_recorder"), programs[i]);
            const std::string mark = "{" + std::to_string(i + 1) + "}";
            for (size_t at = command.find(mark); at != std::string::npos; at = command.find(mark))
                command.replace(at, mark.size(), "\"" + programs[i] + "\"");
        }
        run_command(command);
        expect_record(programs[0], programs[0], c.first);
        if (!c.second.empty())
            expect_record(programs[1], programs[1], c.second);
    }
    SetEnvironmentVariableW(L"ZYL_CMD_WORD", nullptr);
}
#endif

TEST(RunCommand, ProgramPathWithBlanksAndNonAsciiGetsItsArguments)
{
    TempDir dir;
    std::string program = platform_join(dir.file("Prog Ä 😀"), "rec Ä😀.exe");
    copy_program(helper("argv_recorder"), program);
    run_command(program + " --open \"My File.txt\" -v Ä \"😀 x\" \"\" ");
    expect_record(program, program, {"--open", "My File.txt", "-v", "Ä", "😀 x"});
}

TEST(RunCommand, PlaceholderMakesBlanksInTheProgramPath)
{
    TempDir dir;
    std::string program = platform_join(dir.file("My Tools"), "run.exe");
    copy_program(helper("argv_recorder"), program);
    std::string command = platform_join(dir.file("My%space%Tools"), "run.EXE") + " a%space%b";
    run_command(command);
    // The program text ends in lower-case ".exe" whatever the command's case.
    expect_record(program, program, {"a", "b"});
}

TEST(StartProcess, HardArgumentsArriveUnchanged)
{
    const Args hard = {"",
                       " ",
                       "a\"b",
                       "trail\\",
                       "trail space\\",
                       "C:\\Program Files\\",
                       "\\\\server\\share\\",
                       "back\\\\\"quote",
                       "\t",
                       "\"quoted\"",
                       "\\",
                       "\\\\",
                       "\"",
                       "\"\"",
                       "*?<>|&^%",
                       "   ",
                       "Ä",
                       "😀 x",
                       "%space%",
                       "-x=\"a b\"",
                       "a\\\\b c\\\\"};
    TempDir dir;
    std::string program = dir.file("rec.exe");
    copy_program(helper("argv_recorder"), program);
    EXPECT_TRUE(start_process(program, hard, true));
    expect_record(program, program, hard);
}

TEST(StartProcess, RefusedAndMissingProgramsFailWithoutEndingAnything)
{
    TempDir dir;
    EXPECT_FALSE(start_process("", {}, true));
    EXPECT_FALSE(start_process(std::string("a\0b.exe", 7), {}, true));
    EXPECT_FALSE(start_process(platform_join(dir.file("nowhere"), "missing.exe"), {}, true));
    EXPECT_FALSE(start_process("zyl_no_such_program_4711", {}, true));
    std::string program = dir.file("rec.exe");
    copy_program(helper("argv_recorder"), program);
    EXPECT_FALSE(start_process(program, {std::string("a\0b", 3)}, true));
    EXPECT_FALSE(std::filesystem::exists(fs_path(program + ".args")));
}

TEST(LaunchGame, SteamClientGetsApplaunchAndTheIdAsConfigured)
{
    struct Case {
        std::optional<std::string> appid, path;
        Args expected;
    };
    const Case cases[] = {
        {"570", std::nullopt, {"-applaunch", "570"}},
        {"570", "unused.exe", {"-applaunch", "570"}},  // the id wins over a path
        {"", std::nullopt, {"-applaunch", ""}},        // an empty id is an empty argument
        {" 57 0 ", std::nullopt, {"-applaunch", " 57 0 "}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string steam = platform_join(dir.file("Steam Dir"), "steam.exe");
        copy_program(helper("argv_recorder"), steam);
        launch_game(steam, GameEntry{"Game", c.appid, c.path});
        expect_record(steam, steam, c.expected);
    }
}

TEST(LaunchGame, WithoutIdThePathIsACommandLine)
{
    TempDir dir;
    std::string game = platform_join(dir.file("Games"), "game.exe");
    copy_program(helper("argv_recorder"), game);
    launch_game("unused steam", GameEntry{"Game", std::nullopt, game + " -windowed"});
    expect_record(game, game, {"-windowed"});
}

TEST(LaunchTool, RunsItsCommand)
{
    TempDir dir;
    std::string tool = dir.file("tool.exe");
    copy_program(helper("argv_recorder"), tool);
    launch_tool(ToolEntry{"Tool", "unused", "  " + tool + "  -a  "});
    expect_record(tool, tool, {"-a"});
}

TEST(LaunchWorkspace, CommandsRunSideBySide)
{
    // Each command waits for a file that only the next one creates: if a start
    // waited for its program, the first would time out.
    TempDir dir;
    std::string probe = helper("launch_probe");
    Args cmds = {
        probe + " create=" + dir.file("a1") + " wait=" + dir.file("a2") + " done=" + dir.file("d1"),
        probe + " create=" + dir.file("a2") + " wait=" + dir.file("a3") + " done=" + dir.file("d2"),
        probe + " create=" + dir.file("a3") + " done=" + dir.file("d3"),
    };
    launch_workspace(WorkspaceEntry{"W", cmds});
    for (const char* done : {"d1", "d2", "d3"})
        EXPECT_EQ(wait_for_content(dir.file(done)), "ok") << done;
}
