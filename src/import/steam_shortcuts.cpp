#include "import/steam_shortcuts.h"

#include "import/binary_keyvalues.h"
#include "import/launch_file.h"
#include "import/walk.h"
#include "platform/files.h"

namespace {

// A few hundred bytes a game; anything near this is no list of shortcuts.
constexpr size_t max_shortcuts_file = size_t{16} << 20;

// Steam writes Exe and StartDir in quotes.
std::string unquoted(const std::string* s)
{
    if (!s)
        return std::string();
    // A lone quote is both the first and the last character; the size test leaves it as it is.
    // Text quoted at one end only stays unchanged too.
    if (s->size() >= 2 && s->front() == '"' && s->back() == '"')
        return s->substr(1, s->size() - 2);
    return *s;
}

}  // namespace

bool parse_steam_shortcuts(std::string_view bytes, std::vector<SteamShortcut>& shortcuts, std::string& error)
{
    const KvResult kv = parse_binary_keyvalues(bytes);
    if (!kv.ok) {
        error = kv.error;
        return false;
    }
    const KvNode* root = kv_find(kv.nodes, "shortcuts");
    if (!root || !root->is_block) {
        error = "no \"shortcuts\" map";
        return false;
    }
    for (const KvNode& entry : root->children) {
        if (!entry.is_block)
            continue;
        const std::vector<KvNode>& f = entry.children;
        SteamShortcut s;
        if (const std::string* id = kv_value(f, "appid"); id && !id->empty()) {
            // Stored as an int32: negative when its high bit is set.
            const std::string& t = *id;
            const bool negative = t[0] == '-';
            // Eleven characters are enough for -2147483648 and keep the number far inside long
            // long, so std::stoll cannot throw for overflow. A bare minus sign leaves no digits
            // and is refused.
            if (all_digits(std::string_view(t).substr(negative ? 1 : 0)) && t.size() <= 11) {
                const long long v = std::stoll(t);
                // The range takes both the signed and the unsigned spelling, and the cast wraps
                // modulo 2^32: -1 becomes 4294967295. Outside the range has_appid stays false and
                // appid means nothing.
                s.has_appid = v >= -2147483648LL && v <= 4294967295LL;
                s.appid = static_cast<uint32_t>(v);
            }
        }
        if (const std::string* name = kv_value(f, "AppName"))
            s.name = *name;
        s.exe = unquoted(kv_value(f, "Exe"));
        s.start_dir = unquoted(kv_value(f, "StartDir"));
        const std::string* hidden = kv_value(f, "IsHidden");
        // A missing key means visible; any text other than "0" means hidden.
        s.hidden = hidden && *hidden != "0";
        shortcuts.push_back(std::move(s));
    }
    return true;
}

std::string steam_shortcut_game_id(uint32_t appid)
{
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. Appid 1 gives
    // 4294967296 + 33554432 = 4328521728.
    return std::to_string(uint64_t{appid} << 32 | 0x02000000u);
}

void find_steam_shortcuts(const std::vector<std::string>& steam_dirs, const std::string& launch_dir, Found& found)
{
    for (const std::string& steam : steam_dirs) {
        const std::string userdata = platform_join(steam, "userdata");
        std::vector<DirEntry> accounts;
        OsError os;
        if (!platform_list_dir(userdata, accounts, os))
            continue;  // a Steam nobody has logged in to
        sort_entries(accounts);
        for (const DirEntry& account : accounts) {
            if (account.kind != PathKind::Dir || !all_digits(account.name))
                continue;
            const std::string file =
                platform_join(platform_join(platform_join(userdata, account.name), "config"), "shortcuts.vdf");
            std::string bytes, error;
            if (!platform_read_file(file, bytes, os, max_shortcuts_file)) {
                // An account without the file is normal and passes silently; a file that exists
                // but fails to read is reported.
                if (platform_path_kind(file) != PathKind::Missing)
                    found.skip("shortcuts unreadable (" + os.text + ")", file);
                continue;
            }
            std::vector<SteamShortcut> shortcuts;
            if (!parse_steam_shortcuts(bytes, shortcuts, error)) {
                found.skip("shortcuts unreadable (" + error + ")", file);
                continue;
            }
            for (const SteamShortcut& s : shortcuts) {
                const std::string what = (s.name.empty() ? s.exe : s.name) + " (" + file + ")";
                if (s.name.empty() || !s.has_appid) {
                    found.skip(s.name.empty() ? "non-Steam game without a name" : "non-Steam game without an appid",
                               what);
                    continue;
                }
                if (s.hidden) {
                    found.skip("hidden in Steam", what);
                    continue;
                }
                const std::string id = steam_shortcut_game_id(s.appid);
                // Reached only by shortcuts that become games, so a hidden one leaves no key here.
                // An empty exe does not prevent the game, because the address needs only the id.
                if (!s.exe.empty())
                    found.game_keys.insert(program_game_key(s.exe));
                LaunchCommand command;
                command.address = "steam://rungameid/" + id;
                add_launch_file_game(found, launch_dir, "steam", id, s.name, command, what);
            }
        }
    }
}
