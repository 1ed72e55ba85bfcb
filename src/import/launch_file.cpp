#include "import/launch_file.h"

#include "import/desktop_entry.h"
#include "import/internet_shortcut.h"
#include "import/strings.h"
#include "import/walk.h"
#include "platform/files.h"
#include "platform/process.h"
#include "text/lower.h"

#include <algorithm>

namespace {

// Launch files are a few hundred bytes.
constexpr size_t max_launch_file = size_t{64} << 10;

// Linux reads the first 255 bytes of a "#!" line (127 before 5.1).
constexpr size_t max_first_line = 255;

// The form this system starts: a batch file on Windows, a desktop entry elsewhere.
bool batch_form()
{
    return platform_windows_program_rules();
}

std::string_view form_extension()
{
    return batch_form() ? ".cmd" : ".desktop";
}

// Text for a batch file's line: % doubled (cmd would take it for a
// variable), a line break made a blank (it would end the line). Inside
// quotes (`quoted`) a quote would end them: it is written %22, which an
// address reads as a quote and no path holds. Outside quotes, & | < > ^ are
// escaped with ^, or cmd would take them as its own.
std::string batch_text(const std::string& s, bool quoted)
{
    std::string out;
    bool in_quotes = quoted;
    for (char c : s) {
        if (c == '\r' || c == '\n')
            c = ' ';
        if (c == '"' && quoted) {
            out += "%%22";
            continue;
        }
        if (c == '"')
            in_quotes = !in_quotes;
        if (!in_quotes && (c == '&' || c == '|' || c == '<' || c == '>' || c == '^'))
            out += '^';
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

// Letters, digits and the punctuation of `others`.
bool char_in(unsigned char c, std::string_view others)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           others.find(static_cast<char>(c)) != std::string_view::npos;
}

// What a desktop launch file carries; of these only the blank and ? & = %
// mean something to the shell or an Exec line, so a word holding one is
// quoted (and % is doubled in Exec, where it starts a field code).
constexpr std::string_view command_punctuation = "._-/:?=&@+,% ", word_punctuation = "._-/:@+,";

// An argument as a word of both /bin/sh and a desktop entry's Exec: as it
// is, or in double quotes when it holds a character either treats specially.
std::string word(const std::string& arg)
{
    for (unsigned char c : arg)
        if (!char_in(c, word_punctuation))
            return "\"" + arg + "\"";
    return arg;
}

// A desktop entry's string value: its escapes for line breaks, tabs and
// backslashes, and for blanks at either end (readers trim those).
std::string desktop_string(const std::string& s)
{
    const size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c == ' ' && (first == std::string::npos || i < first || i > last))
            out += "\\s";
        else
            out += c;
    }
    return out;
}

// A path the launcher hands to /bin/sh as one word that names the file:
// plain characters (no blank, quote or shell character) and UTF-8.
bool plain_path(const std::string& path)
{
    for (unsigned char c : path)
        if (c < 0x80 && !char_in(c, word_punctuation))
            return false;
    return !path.empty() && path.front() == '/';
}

std::string query_value(std::string_view query, std::string_view name)
{
    for (const std::string& pair : split_nonempty(query, '&'))
        if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
    return std::string();
}

// The words a desktop entry runs for `command`: an address through
// xdg-open, the system's opener of addresses; a program with its
// arguments split at blanks (a quote is refused as the form's other
// special characters are).
std::vector<std::string> desktop_args(const LaunchCommand& command)
{
    if (!command.address.empty())
        return {"xdg-open", command.address};
    std::vector<std::string> args{command.program};
    for (std::string& a : split_nonempty(command.arguments, ' '))
        args.push_back(std::move(a));
    return args;
}

}  // namespace

std::string launch_folder_beside(const std::string& config_path, bool make)
{
    // From the root: the launcher starts the file from wherever it runs.
    std::string parent = platform_dir_name(config_path), real;
    OsError os;
    if (platform_real_path(parent, real, os))
        parent = real;
    const std::string dir = platform_join(parent, "zyl_run_launch");
    if (dir.find(' ') == std::string::npos)
        return dir;
    if (make)
        platform_make_dir(dir, os);  // a failure is reported when the files are written
    std::string short_dir;
    return platform_short_path(dir, short_dir) ? short_dir : dir;
}

std::string launch_file_stem(std::string_view store, std::string_view id)
{
    return std::string(store) + '-' + escape_bytes(id, ".-", '_');
}

std::string launch_file_stem_of(const std::string& path)
{
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    return name.ends_with(form_extension()) ? name.substr(0, name.size() - form_extension().size()) : std::string();
}

std::string batch_launch_text(const std::string& program, const std::string& arguments, const std::string& working_dir)
{
    std::string script = "@echo off\r\n";
    if (!working_dir.empty())
        script += "cd /d \"" + batch_text(working_dir, true) + "\"\r\n";
    script += "start \"\" \"" + batch_text(program, true) + "\"";
    if (!arguments.empty())
        script += " " + batch_text(arguments, false);
    return script + "\r\n";
}

bool desktop_launch_text(const std::string& name, const std::vector<std::string>& args,
                         const std::string& working_dir, std::string& text, std::string& error)
{
    if (args.empty() || args.front().empty()) {
        error = "nothing to start";
        return false;
    }
    std::string command, exec;
    for (const std::string& a : args) {
        for (unsigned char c : a)
            if (!char_in(c, command_punctuation)) {
                error = "its command holds a character a launch file does not carry";
                return false;
            }
        if (a.empty()) {
            error = "its command holds an empty argument";
            return false;
        }
        command += (command.empty() ? "" : " ") + word(a);
    }
    for (char c : command)
        exec += c == '%' ? std::string("%%") : std::string(1, c);
    for (unsigned char c : working_dir)
        if (c < 0x80 && !char_in(c, command_punctuation)) {
            error = "its working folder holds a character a launch file does not carry";
            return false;
        }
    // env -S splits the rest of the line; sh gets the file's own path as $1
    // and leaves it unused.
    const std::string first = "#!/usr/bin/env -S /bin/sh -c '" +
                              (working_dir.empty() ? std::string() : "cd " + word(working_dir) + " && ") + "exec " +
                              command + "' zyl_run";
    if (first.size() > max_first_line) {
        error = "its command is too long for a launch file";
        return false;
    }
    text = first + "\n# Made by zyl_run_import; zyl_run starts it as a program (the line above),\n"
                   "# a desktop starts it as the entry below. Both run the same command.\n"
                   "[Desktop Entry]\nType=Application\nName=" +
           desktop_string(name) + "\nExec=" + exec + "\n" +
           (working_dir.empty() ? std::string() : "Path=" + desktop_string(working_dir) + "\n") + "NoDisplay=true\n";
    return true;
}

bool launch_file_for(const std::string& stem, const std::string& name, const LaunchCommand& command,
                     std::string& file_name, std::string& text, std::string& error)
{
    file_name = stem + std::string(form_extension());
    if (!batch_form())
        return desktop_launch_text(name, desktop_args(command), command.working_dir, text, error);
    text = command.address.empty() ? batch_launch_text(command.program, command.arguments, command.working_dir)
                                   : batch_launch_text(command.address, std::string(), command.working_dir);
    return true;
}

void add_launch_file_game(Found& found, const std::string& launch_dir, std::string_view store, std::string_view id,
                          const std::string& name, const LaunchCommand& command, const std::string& what)
{
    std::string file_name, text, error;
    if (!launch_file_for(launch_file_stem(store, id), name, command, file_name, text, error)) {
        found.skip(error, what);
        return;
    }
    GameEntry game;
    game.name = name;
    game.path = platform_join(launch_dir, file_name);
    // The launcher hands a desktop entry's path to /bin/sh as one word.
    if (!batch_form() && !plain_path(*game.path)) {
        found.skip("launch folder's path is no plain word (blanks or shell characters)", what);
        return;
    }
    if (std::none_of(found.launch_files.begin(), found.launch_files.end(),
                     [&](const LaunchFile& f) { return f.path == *game.path; }))
        found.launch_files.push_back({*game.path, std::move(text)});
    found.games.push_back(std::move(game));
    const std::string key = store_game_key(command.address.empty()
                                               ? std::vector<std::string>{command.program, command.arguments}
                                               : std::vector<std::string>{command.address});
    if (!key.empty())
        found.game_keys.insert(key);
}

bool add_game_of_url(Found& found, const std::string& launch_dir, std::string name, std::string_view url)
{
    const UrlGame g = game_of_url(url);
    auto add = [&](std::string_view store, std::string address) {
        LaunchCommand command;
        command.address = std::move(address);
        add_launch_file_game(found, launch_dir, store, g.id, name, command, name + " (" + std::string(url) + ")");
    };
    switch (g.store) {
    case UrlGame::Store::None:
        return false;
    case UrlGame::Store::Steam: {
        GameEntry game;
        game.name = std::move(name);
        game.steam_appid = g.id;
        found.games.push_back(std::move(game));
        return true;
    }
    case UrlGame::Store::SteamShortcut:
        add("steam", "steam://rungameid/" + g.id);
        return true;
    case UrlGame::Store::Epic:
        add("epic", std::string(url));
        return true;
    case UrlGame::Store::Ubisoft:
        add("uplay", "uplay://launch/" + g.id + "/0");
        return true;
    }
    return false;
}

bool write_launch_files(const std::vector<LaunchFile>& files, std::string& error)
{
    for (const LaunchFile& f : files) {
        std::string now;
        OsError os;
        if (platform_read_file(f.path, now, os, max_launch_file) && now == f.bytes)
            continue;
        if (!platform_write_program_file(f.path, f.bytes, os)) {
            error = "cannot write " + f.path + ": " + os.text;
            return false;
        }
    }
    return true;
}

void find_stale_launch_files(const std::string& folder, const std::string& store,
                             const std::set<std::string>& installed, Found& found)
{
    std::vector<DirEntry> entries;
    OsError os;
    if (folder.empty() || !platform_list_dir(folder, entries, os))
        return;  // none made yet
    sort_entries(entries);
    for (const DirEntry& e : entries) {
        const std::string path = platform_join(folder, e.name), stem = launch_file_stem_of(path);
        if (e.kind == PathKind::File && stem.starts_with(store + "-") && !installed.count(stem) &&
            std::find(found.stale_launch_files.begin(), found.stale_launch_files.end(), path) ==
                found.stale_launch_files.end())
            found.stale_launch_files.push_back(path);
    }
}

void find_present_launch_files(const std::string& folder, Found& found)
{
    std::vector<DirEntry> entries;
    OsError os;
    if (folder.empty() || batch_form() || !platform_list_dir(folder, entries, os))
        return;  // only a desktop entry is read back: a store's desktop shortcut is what it stands for
    for (const DirEntry& e : entries) {
        std::string bytes, error;
        std::vector<std::string> args;
        const std::string path = platform_join(folder, e.name);
        if (e.kind == PathKind::File && e.name.ends_with(".desktop") &&
            platform_read_file(path, bytes, os, max_launch_file) &&
            desktop_exec_arguments(parse_desktop_entry(bytes, ""), path, args, error))
            if (const std::string key = store_game_key(args); !key.empty())
                found.launch_file_games.insert(key);
    }
}

std::string store_game_key(const std::vector<std::string>& args)
{
    static constexpr std::string_view heroic = "heroic://launch", lutris = "lutris:rungameid/";
    for (const std::string& a : args) {
        const std::string_view s(a);
        if (s.starts_with(lutris) && all_digits(s.substr(lutris.size())))
            return "lutris:" + std::string(s.substr(lutris.size()));
        if (!s.starts_with(heroic))
            continue;
        std::string_view rest = s.substr(heroic.size());
        std::string id;
        if (rest.starts_with("?")) {
            id = query_value(rest.substr(1), "appName");
        } else if (rest.starts_with("/")) {
            rest = rest.substr(0, rest.find_first_of("?#"));
            while (rest.ends_with("/"))
                rest.remove_suffix(1);
            id = std::string(rest.substr(rest.rfind('/') + 1));
        }
        if (!id.empty())
            return "heroic:" + id;
    }
    return std::string();
}

std::string program_game_key(const std::string& path)
{
    std::string p = path;
    if (platform_windows_program_rules()) {
        std::replace(p.begin(), p.end(), '/', '\\');
        p = utf8_lower(p);
    }
    return "program:" + p;
}
