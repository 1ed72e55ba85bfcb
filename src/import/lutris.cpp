/*
 * Turns the games in Lutris's databases into launcher games, each started through a launch file.
 * find_lutris_games opens the pga.db of each folder with read_lutris_games, passes over rows that
 * are not installed, hidden, nameless or already seen, and hands the rest to add_launch_file_game,
 * noting what it passes over in the shared Found. Only when each database could be read does it
 * look for stale launch files, since a game of an unread one is not known to be gone. Without
 * ZYL_WITH_SQLITE the reader just fails with a fixed reason, so each database found is reported as
 * skipped.
 */
#include "import/lutris.h"

#include "import/launch_file.h"
#include "import/walk.h"
#include "platform/files.h"
#include "platform/process.h"

#include <set>

#ifdef ZYL_WITH_SQLITE
#include <sqlite3.h>
#endif

namespace {

// Far beyond any library; a database with more rows is read this far.
constexpr int max_lutris_games = 100000;

}  // namespace

#ifdef ZYL_WITH_SQLITE

namespace {

// For example /g/a#1.db becomes file:/g/a%231.db?mode=ro: '#' is 0x23, so its high half picks '2'
// from hex and its low half '3'.
std::string file_uri(const std::string& path)
{
    // SQLite's URI: '%', '?' and '#' would end or change the path.
    std::string uri = "file:";
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?mode=ro";
}

// Closes the connection on every way out of read_lutris_games. SQLite normally hands back a handle
// even when opening fails, and that one has to be closed too; closing null does nothing.
struct Database {
    sqlite3* db = nullptr;
    ~Database() { sqlite3_close(db); }
};

struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

std::string column_text(sqlite3_stmt* st, int column)
{
    // A NULL column gives a null pointer and so an empty string, which find_lutris_games later
    // skips as "no name". The byte count is asked for after the text, so that it is the length of
    // this UTF-8 form.
    const unsigned char* text = sqlite3_column_text(st, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(st, column)))
                : std::string();
}

std::string sqlite_reason(sqlite3* db, int rc)
{
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return "database locked by Lutris just now";
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

}  // namespace

bool read_lutris_games(const std::string& pga_db, std::vector<LutrisGame>& games, std::string& error)
{
    // Declared before the Statements and so destroyed after them: sqlite3_close refuses to close a
    // connection that still has an unfinalized statement.
    Database d;
    int rc = sqlite3_open_v2(file_uri(pga_db).c_str(), &d.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite_reason(d.db, rc);
        return false;
    }
    sqlite3_busy_timeout(d.db, 0);  // a writer's lock is reported, never waited out
    Statement hidden;
    std::set<long long> hidden_ids;
    // The ".hidden" category is newer than the tables: without it nothing is hidden.
    if (sqlite3_prepare_v2(d.db,
                           "SELECT gc.game_id FROM games_categories gc JOIN categories c ON c.id = gc.category_id "
                           "WHERE c.name = '.hidden'",
                           -1, &hidden.st, nullptr) == SQLITE_OK) {
        while ((rc = sqlite3_step(hidden.st)) == SQLITE_ROW)
            hidden_ids.insert(sqlite3_column_int64(hidden.st, 0));
        // A lock here would leave hidden_ids incomplete and let hidden games through as ordinary
        // ones, so the whole read is refused.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            error = sqlite_reason(d.db, rc);
            return false;
        }
    }
    Statement all;
    rc = sqlite3_prepare_v2(d.db, "SELECT id, name, installed FROM games ORDER BY id", -1, &all.st, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite_reason(d.db, rc);
        return false;
    }
    // The step runs before the size test, so at the limit rc is still SQLITE_ROW; that is why the
    // check below takes SQLITE_ROW as well as SQLITE_DONE for a good end.
    while ((rc = sqlite3_step(all.st)) == SQLITE_ROW && games.size() < static_cast<size_t>(max_lutris_games)) {
        LutrisGame g;
        g.id = sqlite3_column_int64(all.st, 0);
        g.name = column_text(all.st, 1);
        g.installed = sqlite3_column_int64(all.st, 2) != 0;
        g.hidden = hidden_ids.count(g.id) != 0;
        games.push_back(std::move(g));
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        error = sqlite_reason(d.db, rc);
        games.clear();
        return false;
    }
    return true;
}

#else

bool read_lutris_games(const std::string&, std::vector<LutrisGame>&, std::string& error)
{
    error = "Lutris is not read on this system";
    return false;
}

#endif

void find_lutris_games(const std::vector<std::string>& lutris_dirs, const std::string& launch_folder, Found& found)
{
    std::set<long long> seen;
    std::set<std::string> installed;  // stems of the installed games, hidden ones too
    bool read_whole = !lutris_dirs.empty();
    for (const std::string& dir : lutris_dirs) {
        const std::string db = platform_join(dir, "pga.db");
        if (platform_path_kind(db) != PathKind::File) {
            found.skip("no Lutris database", db);
            read_whole = false;
            continue;
        }
        std::vector<LutrisGame> games;
        std::string error;
        if (!read_lutris_games(db, games, error)) {
            found.skip("Lutris database unreadable (" + error + ")", db);
            read_whole = false;
            continue;
        }
        for (const LutrisGame& g : games) {
            const std::string id = std::to_string(g.id);
            const std::string what = g.name + " (" + db + ", game " + id + ")";
            if (!g.installed) {
                found.skip("not installed", what);
                continue;
            }
            const std::string stem = launch_file_stem("lutris", id);
            // Entered before the hidden and name tests: such a game is still installed and must
            // not look gone to find_stale_launch_files.
            installed.insert(stem);
            if (g.hidden) {
                found.skip("hidden in Lutris", what);
                continue;
            }
            if (g.name.empty() || g.id < 0) {
                found.skip("no name", what);
                continue;
            }
            // The launch file's stem is made from the store and this id alone, so the same id in a
            // second folder's database would name the same file; the first one stands.
            if (!seen.insert(g.id).second) {
                found.skip("same game found twice", what);
                continue;
            }
            LaunchCommand command;
            command.program = "lutris";
            command.arguments = "lutris:rungameid/" + id;
            add_launch_file_game(found, launch_folder, "lutris", id, g.name, command, what);
        }
    }
    if (read_whole) {
        find_stale_launch_files(launch_folder, "lutris", installed, found);
        found.stores_read_whole.insert("lutris");
    }
}

std::vector<std::string> system_lutris_dirs()
{
    if (platform_windows_program_rules())
        return {};
    std::string data, home;
    const bool has_home = platform_env("HOME", home) && !home.empty();
    // An XDG_DATA_HOME that is set but empty counts as unset, as the XDG rules ask.
    if ((!platform_env("XDG_DATA_HOME", data) || data.empty()) && has_home)
        data = platform_join(home, ".local/share");
    std::vector<std::string> candidates;
    if (!data.empty())
        candidates.push_back(platform_join(data, "lutris"));
    if (has_home)
        candidates.push_back(platform_join(home, ".var/app/net.lutris.Lutris/data/lutris"));
    return existing_folders_once(candidates);
}
