#include "import/launch_files.h"

#include "import/internet_shortcut.h"
#include "import/strings.h"
#include "platform/files.h"

#include <algorithm>

namespace {

// Launch files are a line or two.
constexpr size_t max_launch_file = size_t{64} << 10;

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

std::string launch_file_name(std::string_view store, std::string_view id)
{
    return std::string(store) + '-' + escape_bytes(id, ".-", '_') + ".cmd";
}

void add_launch_file_game(Found& found, const std::string& launch_dir, std::string name, const std::string& file_name,
                          std::string bytes)
{
    GameEntry game;
    game.name = std::move(name);
    game.path = platform_join(launch_dir, file_name);
    if (std::none_of(found.launch_files.begin(), found.launch_files.end(),
                     [&](const LaunchFile& f) { return f.path == *game.path; }))
        found.launch_files.push_back({*game.path, std::move(bytes)});
    found.games.push_back(std::move(game));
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

void add_url_game(Found& found, const std::string& launch_dir, std::string name, std::string_view store,
                  std::string_view id, std::string_view url)
{
    add_launch_file_game(found, launch_dir, std::move(name), launch_file_name(store, id),
                         batch_launch_text(std::string(url), std::string(), std::string()));
}

bool add_game_of_url(Found& found, const std::string& launch_dir, std::string name, std::string_view url)
{
    const UrlGame g = game_of_url(url);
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
        add_url_game(found, launch_dir, std::move(name), "steam", g.id, "steam://rungameid/" + g.id);
        return true;
    case UrlGame::Store::Epic:
        add_url_game(found, launch_dir, std::move(name), "epic", g.id, url);
        return true;
    case UrlGame::Store::Ubisoft:
        add_url_game(found, launch_dir, std::move(name), "uplay", g.id, "uplay://launch/" + g.id + "/0");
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
