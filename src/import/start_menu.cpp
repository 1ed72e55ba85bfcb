/*
 * Turns Windows shortcuts into launcher entries: a .lnk becomes a tool that starts the shortcut
 * itself, a .url that names a store's game becomes that game. find_start_menu_programs walks the
 * menus and then the Desktops with one shared visitor, so a program met in a menu is not added
 * again from a Desktop. For a .lnk the visitor parses the bytes, asks shortcut_skip_reason,
 * expands the variables in the target, then drops a target that is gone, a known store game or a
 * repeat. What it drops goes to Found with the reason.
 */
#include "import/start_menu.h"

#include "import/internet_shortcut.h"
#include "import/launch_file.h"
#include "import/walk.h"
#include "platform/files.h"
#include "platform/process.h"
#include "text/lower.h"

#include <set>

namespace {

constexpr size_t max_shortcut_file = size_t{1} << 20;

// What a shortcut may start and still be a program of its own.
constexpr std::string_view program_extensions[] = {".exe", ".com", ".bat", ".cmd", ".msc", ".cpl"};

}  // namespace

// Scans once from left to right, and a value put in is not scanned again. In "50%%TEMP%\a" the
// first pair of % encloses an empty name, so one % is copied and the scan resumes at the second,
// which then opens %TEMP%. An unknown name keeps its % signs, and a % without a partner is copied
// with the rest of the text.
std::string expand_environment(std::string_view text, bool (*lookup)(const char* name, std::string& value))
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('%', i);
        const size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        const std::string name(text.substr(open + 1, close - open - 1));
        std::string value;
        if (!name.empty() && lookup(name.c_str(), value)) {
            out += value;
            i = close + 1;
        } else {
            out += '%';  // not a variable: the second % may open the next one
            i = open + 1;
        }
    }
    return out;
}

// The shortcut's own name is tested first, so an uninstaller is caught even when its target is
// empty. A folder or document falls through to the last line, since it ends in none of
// program_extensions.
std::string shortcut_skip_reason(const std::string& name, const ShellLink& link)
{
    if (starts_with_ignoring_ascii_case(name, "uninstall"))
        return "uninstaller";
    if (link.target.empty())
        return std::string();  // advertised: the installer knows the target
    // The empty suffix leaves the extension on, which the tests below need.
    const std::string file = file_stem(link.target, "");
    // uninst.exe, uninstall.exe, uninst000.exe, and Inno Setup's unins000.exe to unins999.exe
    if (starts_with_ignoring_ascii_case(file, "unins") && ends_with_ignoring_ascii_case(file, ".exe"))
        return "uninstaller";
    for (std::string_view ext : program_extensions)
        if (ends_with_ignoring_ascii_case(file, ext))
            return std::string();
    return "not a program (document, help or web page)";
}

// cmd's start takes a first quoted argument as the window title, so the empty "" has to come
// before the path; without it the path would become the title and the shortcut would not be
// started.
std::string shortcut_command(const std::string& lnk_path)
{
    return "start \"\" \"" + lnk_path + "\"";
}

void find_start_menu_programs(const std::vector<std::string>& menus, const std::vector<std::string>& desktops,
                              const std::string& launch_dir, Found& found)
{
    std::set<std::string> targets_seen;  // target and arguments, letter case folded
    const bool fold_case = platform_windows_program_rules();
    // Read elsewhere (a copy of a Windows menu on Linux), a Windows path
    // cannot be looked at: it is kept as written.
    const bool foreign_paths = !platform_windows_program_rules();
    auto visit = [&](const std::string& path, const std::string&) {
        const bool lnk = ends_with_ignoring_ascii_case(path, ".lnk");
        const bool url = ends_with_ignoring_ascii_case(path, ".url");
        if (!lnk && !url)
            return;
        std::string bytes;
        OsError os;
        if (!platform_read_file(path, bytes, os, max_shortcut_file)) {
            found.skip("shortcut unreadable (" + os.text + ")", path);
            return;
        }
        if (url) {
            if (!add_game_of_url(found, launch_dir, file_stem(path, ".url"), internet_shortcut_url(bytes)))
                found.skip("not a program (document, help or web page)", path);
            return;
        }
        const ShellLinkResult parsed = parse_shell_link(bytes);
        if (!parsed.ok) {
            found.skip("shortcut unreadable (" + parsed.error + ")", path);
            return;
        }
        const std::string name = file_stem(path, ".lnk");
        const std::string why = shortcut_skip_reason(name, parsed.link);
        if (!why.empty()) {
            found.skip(why, path);
            return;
        }
        std::string target = expand_environment(parsed.link.target, platform_env);
        // Only a path that is plainly missing drops the shortcut. An empty target passes, as there
        // is nothing to look at.
        if (!target.empty() && !(foreign_paths && looks_like_windows_path(target)) &&
            platform_path_kind(target) == PathKind::Missing) {
            found.skip("target is gone", path + " -> " + target);
            return;
        }
        // Only the keys already in game_keys count, so whatever fills them has to run before this
        // walk; otherwise a store's game would be offered a second time as a tool.
        if (!target.empty() && found.game_keys.count(program_game_key(target))) {
            found.skip("a store's game, found as a game", path);
            return;
        }
        if (!target.empty()) {
            // The NUL keeps the two parts apart, as no path holds one: without it "a.ex" with "e"
            // and "a.exe" with nothing would give the same key. With the arguments in the key, one
            // program started in two ways stays two tools.
            std::string key = target + '\0' + parsed.link.arguments;
            if (fold_case)
                key = utf8_lower(key);
            if (!targets_seen.insert(key).second) {
                found.skip("same program as another shortcut", path);
                return;
            }
        }
        ToolEntry tool;
        tool.name = name;
        // Without a target the shortcut file itself is the path to check, so the tool still has a
        // file that can be seen to exist.
        tool.validate_path = target.empty() ? path : target;
        tool.cmd = shortcut_command(path);
        found.tools.push_back(std::move(tool));
    };
    for (const std::string& menu : menus) {
        if (platform_path_kind(menu) != PathKind::Dir) {
            found.skip("folder missing", menu);
            continue;
        }
        walk_files(menu, found, [](const std::string& name) { return !equal_ignoring_ascii_case(name, "Startup"); },
                   visit);
    }
    // A Desktop's folders are the user's documents, not programs.
    for (const std::string& desktop : desktops) {
        if (platform_path_kind(desktop) != PathKind::Dir) {
            found.skip("folder missing", desktop);
            continue;
        }
        walk_files(desktop, found, [](const std::string&) { return false; }, visit);
    }
}

// The folders are not checked here: find_start_menu_programs reports one that is missing. The
// user's comes first because the visitor keeps the first shortcut of each target.
std::vector<std::string> system_start_menus()
{
    std::vector<std::string> menus;
    if (!platform_windows_program_rules())
        return menus;
    static constexpr const char* programs = "Microsoft\\Windows\\Start Menu\\Programs";
    std::string base;
    if (platform_env("APPDATA", base))
        menus.push_back(platform_join(base, programs));
    if (platform_env("ProgramData", base))
        menus.push_back(platform_join(base, programs));
    return menus;
}

std::vector<std::string> system_desktops()
{
    std::vector<std::string> desktops;
    if (!platform_windows_program_rules())
        return desktops;
    std::string base;
    for (const char* home : {"USERPROFILE", "PUBLIC"})
        if (platform_env(home, base))
            desktops.push_back(platform_join(base, "Desktop"));
    return desktops;
}
