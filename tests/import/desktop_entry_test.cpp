// Desktop entries: the group and keys, localised names, Exec's quoting and
// field codes, and the command line made from them, checked against the
// launcher's own splitting and a real /bin/sh.
#include "import/desktop_entry.h"

#include "launcher/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The second group repeats Name and Exec and sets Hidden, so a parser that ran on past the group's
// end would overwrite the values checked here. TryExec has blanks around its equals sign, which
// must not become part of the value.
TEST(DesktopEntry, KeysOfTheDesktopEntryGroupOnly)
{
    const DesktopEntry e = parse_desktop_entry("# comment\n"
                                               "[Desktop Entry]\n"
                                               "Type=Application\n"
                                               "Name=Files\n"
                                               "Exec=nautilus --new-window %U\n"
                                               "TryExec = nautilus\n"
                                               "Icon=org.gnome.Nautilus\n"
                                               "Path=/srv/some\\sfolder\n"
                                               "Terminal=true\n"
                                               "NoDisplay=false\n"
                                               "OnlyShowIn=GNOME;Unity;\n"
                                               "NotShowIn=KDE\\;Plasma;\n"
                                               "[Desktop Action new-window]\n"
                                               "Name=New Window\n"
                                               "Exec=other\n"
                                               "Hidden=true\n",
                                               "");
    EXPECT_TRUE(e.has_group);
    EXPECT_EQ(e.type, "Application");
    EXPECT_EQ(e.name, "Files");
    EXPECT_EQ(e.exec, "nautilus --new-window %U");
    EXPECT_EQ(e.try_exec, "nautilus");
    EXPECT_EQ(e.path, "/srv/some folder");
    EXPECT_TRUE(e.terminal);
    EXPECT_FALSE(e.no_display);
    EXPECT_FALSE(e.hidden) << "Hidden of another group";
    // The semicolon closing the list makes no empty last item, and an escaped one, as in
    // "KDE\;Plasma;", belongs to the value instead of ending it.
    EXPECT_EQ(e.only_show_in, (std::vector<std::string>{"GNOME", "Unity"}));
    EXPECT_EQ(e.not_show_in, (std::vector<std::string>{"KDE;Plasma"}));
    EXPECT_FALSE(parse_desktop_entry("[Other]\nName=x\n", "").has_group);
    // Written on Windows: a byte-order mark and CR LF line ends.
    const DesktopEntry crlf = parse_desktop_entry("\xEF\xBB\xBF[Desktop Entry]\r\nName=Win\r\nExec=a b\r\n", "");
    // The mark stands directly before the bracket, so the group is found only if it is skipped
    // first. The CR must likewise be kept out of the name and the command.
    EXPECT_TRUE(crlf.has_group);
    EXPECT_EQ(crlf.name, "Win");
    EXPECT_EQ(crlf.exec, "a b");
}

TEST(DesktopEntry, NameForTheLocale)
{
    const std::string file = "[Desktop Entry]\n"
                             "Name=Plain\n"
                             "Name[sr]=Lang\n"
                             "Name[sr_YU]=Lang country\n"
                             "Name[sr@Latn]=Lang modifier\n"
                             "Name[sr_YU@Latn]=All three\n"
                             "Name[de]=Deutsch\n";
    // The encoding after the dot plays no part in the match. "sr_CS@Latn" has no key with its
    // country, so it falls back to "sr@Latn" before plain "sr"; "sr_CS.UTF-8" has no modifier and
    // gets "sr"; a language without a key gets the unlocalised name.
    const struct {
        const char* locale;
        const char* name;
    } cases[] = {
        {"sr_YU.UTF-8@Latn", "All three"}, {"sr_YU", "Lang country"}, {"sr_CS@Latn", "Lang modifier"},
        {"sr_CS.UTF-8", "Lang"},           {"de_AT.UTF-8", "Deutsch"}, {"fr_FR.UTF-8", "Plain"},
        {"C.UTF-8", "Plain"},              {"", "Plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_desktop_entry(file, c.locale).name, c.name) << c.locale;
}

TEST(DesktopEntry, ShownInTheCurrentDesktops)
{
    DesktopEntry only;
    // The flag is separate from the list, and an entry built by hand, without the parser, has to
    // set both.
    only.has_only_show_in = true;
    only.only_show_in = {"GNOME", "XFCE"};
    DesktopEntry not_in;
    not_in.not_show_in = {"KDE"};
    // The second argument is a colon-separated list, and one matching name in it is enough. When
    // it is empty, an entry limited to certain desktops is hidden, while one that merely excludes
    // some is shown.
    EXPECT_TRUE(desktop_entry_shown_in(only, "ubuntu:GNOME"));
    EXPECT_FALSE(desktop_entry_shown_in(only, "KDE"));
    EXPECT_FALSE(desktop_entry_shown_in(only, ""));
    EXPECT_FALSE(desktop_entry_shown_in(not_in, "KDE"));
    EXPECT_TRUE(desktop_entry_shown_in(not_in, "GNOME"));
    EXPECT_TRUE(desktop_entry_shown_in(not_in, ""));
}

TEST(DesktopEntry, ExecArgumentsAndFieldCodes)
{
    // Text passes through two layers after the C++ literal: the file's string escapes, then Exec's
    // quoting. In the "sh -c" case the last eight backslashes of the literal are four in the file,
    // two after the escapes and one in the argument. A file or URL code standing alone vanishes
    // with its word, but "--file=%f" keeps "--file=". %i becomes two arguments, and %c stays one
    // despite the blank in the name.
    const struct {
        const char* exec;  // as it stands in the file
        std::vector<std::string> args;
    } cases[] = {
        {"gimp-2.10 %U", {"gimp-2.10"}},
        {"app %f %F %u --x %d %D %n %N %v %m", {"app", "--x"}},
        {"app --file=%f", {"app", "--file="}},
        {"app %i --name %c --from %k 100%%", {"app", "--icon", "app-icon", "--name", "My App", "--from",
                                             "/usr/share/applications/app.desktop", "100%"}},
        {"\"/opt/My App/run\" \"two words\" plain", {"/opt/My App/run", "two words", "plain"}},
        {"sh -c \"echo \\\\\"quoted\\\\\" \\\\$HOME \\\\`x\\\\` \\\\\\\\\"", {"sh", "-c", "echo \"quoted\" $HOME `x` \\"}},
        {"app \"\" end", {"app", "", "end"}},
        {"app\\sone two", {"app", "one", "two"}},  // \s is a blank before the splitting
    };
    for (const auto& c : cases) {
        // Name, Icon and the path passed further down supply the values that %c, %i and %k are
        // expected to give.
        const std::string file = std::string("[Desktop Entry]\nName=My App\nIcon=app-icon\nExec=") + c.exec + "\n";
        const DesktopEntry e = parse_desktop_entry(file, "");
        std::vector<std::string> args;
        std::string error;
        ASSERT_TRUE(desktop_exec_arguments(e, "/usr/share/applications/app.desktop", args, error))
            << c.exec << ": " << error;
        EXPECT_EQ(args, c.args) << c.exec;
    }
    // In turn: a quote left open, an unknown code, a percent sign with nothing after it, a line
    // whose sole word vanishes so that no program is left, and an empty line. Each must fail with
    // a message.
    for (const char* bad : {"app \"open", "app %z", "app 50%", "%U", ""}) {
        DesktopEntry e;
        // Set directly, so the file's string escapes are not applied to these.
        e.exec = bad;
        std::vector<std::string> args;
        std::string error;
        EXPECT_FALSE(desktop_exec_arguments(e, "x", args, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// Argument lists that would each trip a naive command line: blanks, quotes,
// shell characters, ".exe" ending a word, "%space%", non-ASCII text.
const std::vector<std::vector<std::string>> awkward_arguments = {
    {"printf", "%s|", "two words", "it's", "\"q\"", "$HOME", "`x`", "a\\b", "*", ";", "&&", "|"},
    {"printf", "%s|", "game.exe", "C:\\Games\\Run.EXE", "x.exe y", "a.exe.exe"},
    {"printf", "%s|", "%space%", "a%space%b", "100%"},
    {"printf", "%s|", "Grüße", "日本語", "  lead", "trail  ", ""},
};

TEST(DesktopEntry, CommandLineKeptWholeByTheLaunchersRules)
{
    for (const auto& args : awkward_arguments) {
        const std::string cmd = posix_command_line(args);
        SCOPED_TRACE(cmd);
        // The launcher trims, replaces %space%, then looks for a ".exe" word:
        // none of it may change this command, which must reach the shell whole.
        EXPECT_EQ(replace_space_placeholder(trim_white_space(cmd)), cmd);
        // The lists include words ending in ".exe" in small and capital letters, and still the
        // command must come back unsplit and marked for the interpreter.
        const CommandSplit split = split_command(cmd);
        EXPECT_TRUE(split.via_interpreter);
        EXPECT_EQ(split.command, cmd);
    }
}

#ifndef _WIN32
// The shell the launcher hands the command to gives back the same arguments.
TEST(DesktopEntry, CommandLineGivesTheShellTheSameArguments)
{
    for (const auto& args : awkward_arguments) {
        const std::string cmd = posix_command_line(args);
        // The command is quoted a second time because popen runs a shell of its own. That outer
        // shell removes the outer quoting and hands cmd as one argument to the inner /bin/sh,
        // which then does the splitting under test.
        std::string shell_line = "/bin/sh -c " + posix_command_line({cmd});
        FILE* p = popen(shell_line.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        // A zero status shows that the shell accepted the line and printf succeeded, so a syntax
        // error can't pass as merely odd output.
        EXPECT_EQ(pclose(p), 0);
        std::string expected;
        // Starts at 2 to pass over "printf" and its format. printf reuses "%s|" for each further
        // argument, so a bar follows every one, and the empty last argument of the fourth list
        // shows up as a second bar after "trail  ".
        for (size_t i = 2; i < args.size(); ++i)
            expected += args[i] + "|";
        EXPECT_EQ(out, expected) << cmd;
    }
}
#endif

}  // namespace
