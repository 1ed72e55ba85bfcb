// The two programs as users start them: copied into a directory of their
// own with (or without) a configuration beside them, started from another
// working directory, output and exit status captured.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#if !defined(_WIN32)
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// The smallest file these tests load. It leaves out "workspaces" and writes the sizes as integers,
// so a dump of it shows both the filled-in default and the conversion to floating point.
const char* const valid_config = R"({"run_items":{"tools":[],"games":[]},"settings":{"visuals":{)"
                                 R"("colors":{"background":[0,0,0],"text":[1,1,1],"selected":[2,2,2],)"
                                 R"("available":[3,3,3],"missing":[4,4,4]},"sizes":{"window_width":400,)"
                                 R"("window_height":300,"heading_font_size":28,"item_font_size":18,)"
                                 R"("spacing":8,"padding":12}},"paths":{"steam":"steam"}}})";

struct Outcome {
    // Stays -1 when the program did not exit normally, for example when a signal ended it, so it
    // cannot be mistaken for a real exit status.
    int status = -1;
    std::string out, err;
};

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// Quotes one word for a POSIX shell. A single quote cannot be escaped inside single quotes, so the
// string is closed, an escaped quote added and the string reopened: it's becomes 'it'\''s'.
std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Gives each test a fresh directory tree with separate places for the program and for the working
// directory, so a file found in the wrong one shows up as a wrong result.
class Programs : public ::testing::Test {
protected:
    fs::path root, bin, elsewhere;

    void SetUp() override
    {
        std::random_device rd;
        root = fs::temp_directory_path() / ("zyl_config_test_" + std::to_string(rd()));
        // The space in the name makes each run use a program path that breaks unless it is quoted.
        bin = root / "bin dir";
        elsewhere = root / "cwd";
        fs::create_directories(bin);
        fs::create_directories(elsewhere);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path install(const char* built)
    {
        fs::path to = bin / fs::path(built).filename();
        fs::copy_file(built, to);
        return to;
    }

    // Runs from `elsewhere`, never from the program's own directory.
    Outcome run(const fs::path& exe, const std::string& args = "", const std::string& env = "")
    {
        fs::path out = root / "stdout", err = root / "stderr";
        // args goes in unquoted so that the shell splits it into several arguments, and env must
        // end in a space because the program's path follows directly. Reading from /dev/null keeps
        // a program from waiting for input.
        std::string cmd = "cd " + quote(elsewhere.string()) + " && " + env + quote(exe.string()) + " " + args + " >" +
                          quote(out.string()) + " 2>" + quote(err.string()) + " </dev/null";
        int st = std::system(cmd.c_str());
        Outcome r;
        // std::system returns a wait status, not the exit status, so it has to be unpacked.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
};

// Only failures are run here: a configuration that loads opens the window
// (its tests are elsewhere). No display is passed on, so a launcher that
// wrongly loaded the working directory's file fails instead of waiting.
TEST_F(Programs, LauncherReadsOnlyTheFileBesideItsExecutable)
{
    fs::path exe = install(ZYL_RUN_EXE);
    // A decoy: this good file lies in the working directory, so the failure below shows that it
    // was not picked up.
    write(elsewhere / "config_zyl_run.json", valid_config);

    Outcome missing = run(exe, "", "env -u DISPLAY -u WAYLAND_DISPLAY ");
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(missing.err, "Failed to load config: No such file or directory (os error 2)\n");
    EXPECT_EQ(missing.out, "");

    // Arguments, even one naming a good file, change nothing.
    write(bin / "config_zyl_run.json", "{\n  \"run_items\": []\n}");
    for (const char* args : {"", "config_zyl_run.json", "--dump 'x y' -"}) {
        Outcome broken = run(exe, args, "env -u DISPLAY -u WAYLAND_DISPLAY ");
        EXPECT_NE(broken.status, 0) << args;
        // Column 17 of the second line is the closing bracket of the empty list: two spaces,
        // eleven characters of key, a colon, a space, then the two brackets. The array form of the
        // record is allowed, so the complaint is about its length and not its type.
        EXPECT_EQ(broken.err, "Failed to load config: invalid length 0, expected struct RunItems with 3 elements"
                              " at line 2 column 17\n")
            << args;
        EXPECT_EQ(broken.out, "") << args;
    }
}

TEST_F(Programs, CheckerReportsOnStandardOutput)
{
    fs::path exe = install(ZYL_RUN_CHECK_EXE);
    // The same decoy for the checker, which without arguments also looks only beside itself.
    write(elsewhere / "config_zyl_run.json", valid_config);

    Outcome missing = run(exe);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "No such file or directory (os error 2)\n");
    EXPECT_EQ(missing.err, "");

    write(bin / "config_zyl_run.json", valid_config);
    Outcome ok = run(exe);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "ok\n");

    Outcome dump = run(exe, "--dump");
    EXPECT_EQ(dump.status, 0);
    // The dump is normalised: the missing "workspaces" appears as an empty list and 400 as 400.0.
    EXPECT_EQ(dump.out, R"({"run_items":{"tools":[],"games":[],"workspaces":[]},"settings":{"visuals":{)"
                        R"("colors":{"background":[0,0,0],"text":[1,1,1],"selected":[2,2,2],"available":[3,3,3],)"
                        R"("missing":[4,4,4]},"sizes":{"window_width":400.0,"window_height":300.0,)"
                        R"("heading_font_size":28.0,"item_font_size":18.0,"spacing":8.0,"padding":12.0}},)"
                        R"("paths":{"steam":"steam"}}})"
                        "\n");

    // A file named as an argument is found relative to the working directory, and it is used
    // although a good file lies beside the program. The 5 is byte 15 of its only line.
    write(elsewhere / "other.json", "{\"run_items\": 5}");
    Outcome file = run(exe, "other.json");
    EXPECT_EQ(file.status, 1);
    EXPECT_EQ(file.out, "invalid type: integer `5`, expected struct RunItems at line 1 column 15\n");

    // After "--" a leading dash no longer marks an option, so this is taken as a file name.
    write(elsewhere / "-dash.json", valid_config);
    EXPECT_EQ(run(exe, "--dump -- -dash.json").status, 0);

    // Unknown options and a second file are usage errors: status 2 rather than the 1 of a bad
    // configuration, with the message on standard error so that standard output stays empty.
    for (const char* bad : {"--bogus", "a.json b.json", "-x"}) {
        Outcome usage = run(exe, bad);
        EXPECT_EQ(usage.status, 2) << bad;
        EXPECT_EQ(usage.out, "") << bad;
        EXPECT_NE(usage.err, "") << bad;
    }
}

}  // namespace
#endif
