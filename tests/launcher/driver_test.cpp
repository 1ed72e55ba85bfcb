// The launch operations seen from outside, as the real program runs them:
// launch_driver calls one operation and the test reads its standard output
// and error through pipes.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/platform.h"
#include "test_support.h"

using Args = std::vector<std::string>;

namespace {

std::string probe(const std::string& steps)
{
    return helper("launch_probe") + " " + steps;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(ReportLines, OneLinePerLaunchExactlyAsConfigured)
{
    TempDir dir;
    std::string steam = dir.file("steam.exe");
    copy_program(helper("argv_recorder"), steam);
    const std::string tool_cmd = "  " + probe("done=" + dir.file("t"));
    const std::string ws1 = "  " + probe("done=" + dir.file("w1")) + "%space%";
    const std::string ws2 = probe("done=" + dir.file("w2"));
    struct Case {
        Args args;
        std::string out;
        std::vector<std::string> done;
        std::string err = {};
    };
    const Case cases[] = {
        {{"tool", " My Tool ", tool_cmd}, "Launching Tool:  My Tool \n", {"t"}},
        {{"game", steam, "Ä 😀", "570", "--none"}, "Launching Game: Ä 😀\n", {}},
        // The report line stays (callers read it); stderr says nothing started.
        {{"game", steam, "Solo", "--none", "--none"}, "Launching Game: Solo\n", {},
         "Nothing started for \"Solo\": it has neither steam_appid nor path\n"},
        {{"workspace", "W", ws1, ws2},
         "Launching Workspace: W\n  Running: " + ws1 + "\n  Running: " + ws2 + "\n",
         {"w1", "w2"}},
        {{"workspace", "Empty"}, "Launching Workspace: Empty\n", {}},
    };
    for (const Case& c : cases) {
        RunResult r = run_captured(helper("launch_driver"), c.args);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exit_code, 0) << c.out;
        EXPECT_EQ(r.out, c.out);  // a single LF per line, no CR on any system
        EXPECT_EQ(r.err, c.err);
        for (const std::string& done : c.done)
            EXPECT_EQ(wait_for_content(dir.file(done)), "ok") << done;
    }
}

TEST(ReportLines, FailedStartsGoToStandardErrorAndTheWorkspaceGoesOn)
{
    TempDir dir;
    const std::string missing_file = platform_join(dir.file("nowhere"), "x.exe");
    const std::string missing_name = "zyl_no_such_program_4711.exe";
    const Args cmds = {missing_file + " -a", missing_name, probe("done=" + dir.file("d"))};
    RunResult r = run_captured(helper("launch_driver"), {"workspace", "W", cmds[0], cmds[1], cmds[2]});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "Launching Workspace: W\n  Running: " + cmds[0] + "\n  Running: " + cmds[1] +
                         "\n  Running: " + cmds[2] + "\n");
    EXPECT_EQ(wait_for_content(dir.file("d")), "ok");

    // One line per failure, naming the program and the system's reason.
    ASSERT_EQ(r.err.back(), '\n');
    std::vector<std::string> lines = lines_of(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    const std::string head0 = "Failed to start \"" + missing_file + "\": ";
    const std::string head1 = "Failed to start \"" + missing_name + "\": ";
    EXPECT_EQ(lines[0].substr(0, head0.size()), head0);
    EXPECT_NE(lines[0].find(" (os error "), std::string::npos) << lines[0];
    EXPECT_GT(lines[0].size(), head0.size() + std::string(" (os error N)").size()) << "no reason given";
    EXPECT_EQ(lines[1].substr(0, head1.size()), head1);
    const std::string tail = " (os error 2)";  // not found, on Windows and POSIX alike
    ASSERT_GT(lines[1].size(), head1.size() + tail.size()) << "no reason given";
    EXPECT_EQ(lines[1].substr(lines[1].size() - tail.size()), tail);
}

TEST(ReportLines, EachLineIsOutBeforeItsProgramStarts)
{
    // Standard output goes to a file; each started program copies that file as
    // it finds it. Buffered lines would be missing from the copies.
    TempDir dir;
    const std::string out = dir.file("out.txt");
    const std::string c1 = probe("copy=" + out + "|" + dir.file("s1") + " done=" + dir.file("d1"));
    const std::string c2 = probe("copy=" + out + "|" + dir.file("s2") + " done=" + dir.file("d2"));
    // The driver stays until both are done: its exit would flush what it holds.
    RunResult r = run_captured(helper("launch_driver"), {"--linger=" + dir.file("d2"), "workspace", "W", c1, c2}, out);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(wait_for_content(dir.file("d1")), "ok");
    EXPECT_EQ(wait_for_content(dir.file("d2")), "ok");
    const std::string first_two = "Launching Workspace: W\n  Running: " + c1 + "\n";
    EXPECT_EQ(read_file_whole(dir.file("s1")).substr(0, first_two.size()), first_two);
    EXPECT_EQ(read_file_whole(dir.file("s2")), first_two + "  Running: " + c2 + "\n");
}

TEST(ReportLines, MissingOrBrokenStandardOutputIsNoError)
{
    for (BadStdout how : {BadStdout::Broken, BadStdout::Missing}) {
        TempDir dir;
        RunResult r = run_with_bad_stdout(helper("launch_driver"),
                                          {"workspace", "W", probe("done=" + dir.file("d1")),
                                           probe("done=" + dir.file("d2"))},
                                          how);
        const char* what = how == BadStdout::Broken ? "broken" : "missing";
        ASSERT_TRUE(r.started) << what;
        EXPECT_EQ(r.exit_code, 0) << what;
        EXPECT_EQ(r.err, "") << what;
        EXPECT_EQ(wait_for_content(dir.file("d1")), "ok") << what;
        EXPECT_EQ(wait_for_content(dir.file("d2")), "ok") << what;
    }
}

#ifndef _WIN32
TEST(Children, OwnSessionDefaultSignalsAndNoZombie)
{
    // The driver blocks SIGUSR1 and ignores SIGUSR2 and SIGPIPE before it
    // launches; afterwards it counts the children it still has.
    TempDir dir;
    const std::string left = dir.file("left");
    const std::string status = dir.file("status");
    RunResult r = run_captured(helper("launch_driver"),
                               {"--posix-checks=" + left, "workspace", "W",
                                probe("status=" + status + " done=" + dir.file("d")),
                                "echo from-the-shell > " + dir.file("shell")});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(wait_for_content(dir.file("d")), "ok");
    EXPECT_EQ(wait_for_content(dir.file("shell")), "from-the-shell\n");
    EXPECT_EQ(read_file_whole(left), "0") << "started programs were left as zombies";
    std::string s = read_file_whole(status);
    EXPECT_NE(s.find("sid_is_pid=1\n"), std::string::npos) << s;
    // Signals 1 to 31 only: glibc's posix_spawn leaves its own internal
    // signals (32, 33) ignored in the child, which no caller can change.
    auto mask = [&](const std::string& name) {
        size_t at = s.find(name + ":\t");
        return at == std::string::npos ? ~0ull : std::stoull(s.substr(at + name.size() + 2, 16), nullptr, 16);
    };
    EXPECT_EQ(mask("SigBlk") & 0x7FFFFFFFull, 0u) << s;
    EXPECT_EQ(mask("SigIgn") & 0x7FFFFFFFull, 0u) << s;
}
#endif
