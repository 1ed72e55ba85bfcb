#include "import/launch_file.h"

#include "import/desktop_entry.h"
#include "import/strings.h"
#include "import/walk.h"
#include "platform/files.h"
#include "platform/platform.h"

#include <algorithm>

namespace {

// Ours are a few hundred bytes.
constexpr size_t max_launch_file = size_t{64} << 10;

// Linux reads the first 255 bytes of a "#!" line (127 before 5.1).
constexpr size_t max_first_line = 255;

// Letters, digits and the punctuation of `others`.
bool char_in(unsigned char c, std::string_view others)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           others.find(static_cast<char>(c)) != std::string_view::npos;
}

// What a launch file carries; of these only ? & = mean something to the
// shell or an Exec line, so a word holding one is quoted.
constexpr std::string_view command_punctuation = "._-/:?=&@+,", word_punctuation = "._-/:@+,";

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

}  // namespace

bool launch_file_text(const std::string& name, const std::vector<std::string>& args, std::string& text,
                      std::string& error)
{
    if (args.empty()) {
        error = "nothing to start";
        return false;
    }
    std::string command;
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
    // env -S splits the rest of the line; sh gets the file's own path as $1
    // and leaves it unused.
    const std::string first = "#!/usr/bin/env -S /bin/sh -c 'exec " + command + "' zyl_run";
    if (first.size() > max_first_line) {
        error = "its command is too long for a launch file";
        return false;
    }
    text = first + "\n# Made by zyl_run_import; zyl_run starts it as a program (the line above),\n"
                   "# a desktop starts it as the entry below. Both run the same command.\n"
                   "[Desktop Entry]\nType=Application\nName=" +
           desktop_string(name) + "\nExec=" + command + "\nNoDisplay=true\n";
    return true;
}

void add_launched_game(Found& found, const std::string& folder, const std::string& stem, const std::string& name,
                       const std::vector<std::string>& args, const std::string& store_key, const std::string& what)
{
    const std::string path = platform_join(folder, stem + ".desktop");
    std::string text, error;
    if (!launch_file_text(name, args, text, error)) {
        found.skip(error, what);
        return;
    }
    if (!plain_path(path)) {
        found.skip("launch folder's path is no plain word (blanks or shell characters)", what);
        return;
    }
    GameEntry game;
    game.name = name;
    game.path = path;
    found.games.push_back(std::move(game));
    found.launch_files.push_back({path, std::move(text)});
    if (!store_key.empty())
        found.store_games.insert(store_key);
}

std::string launch_file_stem(const std::string& store, const std::string& id)
{
    return store + "-" + id;
}

std::string launch_file_stem_of(const std::string& path)
{
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    for (std::string_view form : {std::string_view(".desktop"), std::string_view(".cmd")})
        if (name.ends_with(form))
            return name.substr(0, name.size() - form.size());
    return std::string();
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
    if (folder.empty() || !platform_list_dir(folder, entries, os))
        return;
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
