// freedesktop desktop entries (.desktop files): the [Desktop Entry] group
// read into a plain record, the Exec line turned into the program and
// arguments it starts, and those into a command line the launcher runs as
// the same program with the same arguments. Pure: no file or environment is
// read here; the caller passes the locale and the desktops in use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct DesktopEntry {
    bool has_group = false;  // a [Desktop Entry] group was found
    std::string type;
    std::string name;        // the best Name[...] for the locale, else Name
    std::string exec;        // string escapes (\s \n \t \r \\) already read
    std::string try_exec;
    std::string icon;
    std::string path;        // working folder
    bool hidden = false;
    bool no_display = false;
    bool terminal = false;
    bool has_only_show_in = false;
    std::vector<std::string> only_show_in, not_show_in;
};

// `locale` is the value of LC_ALL, LC_MESSAGES or LANG (the first one set),
// such as "de_DE.UTF-8@euro"; Name[...] is matched against lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER and lang, in that order.
DesktopEntry parse_desktop_entry(std::string_view bytes, std::string_view locale);

// Whether OnlyShowIn / NotShowIn let the entry show under `current_desktops`
// ($XDG_CURRENT_DESKTOP: names separated by ':').
bool desktop_entry_shown_in(const DesktopEntry& entry, std::string_view current_desktops);

// Exec split into arguments (its "..." quoting with \" \` \$ \\ read) and its
// field codes expanded as when started without files: %f %F %u %U and the
// deprecated %d %D %n %N %v %m dropped, %i -> --icon <Icon>, %c -> the name,
// %k -> `location`, %% -> %. False, with the reason, for an unterminated
// quote, an unknown field code or an empty command.
bool desktop_exec_arguments(const DesktopEntry& entry, std::string_view location, std::vector<std::string>& args,
                            std::string& error);

// A command line that the launcher's POSIX start (/bin/sh -c, or its own
// split when a word ends in ".exe") runs as exactly these arguments: each
// argument that needs it in single quotes, with ".exe" and "%space%" broken
// by an empty quote pair so that the launcher's own rules never see them.
std::string posix_command_line(const std::vector<std::string>& args);
