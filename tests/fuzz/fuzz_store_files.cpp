// libFuzzer target over the readers of the other stores' files. The first
// byte chooses the reader, the rest is the file:
//   0  binary KeyValues and the shortcuts.vdf reader on top of it;
//   1  Internet shortcuts (.url) and the stores' addresses in them;
//   2  Epic's manifests and list of installs, GOG's .info (JSON, through the tree).
// Besides "no crash, no hang, no undefined behaviour" it checks that the
// readers on top accept only what the reader under them accepted, that an
// accepted tree nests no deeper than the limit, and that a launch file's name
// is plain ASCII and its batch file keeps its shape whatever the id.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "import/binary_keyvalues.h"
#include "import/desktop_entry.h"
#include "import/epic.h"
#include "import/gog.h"
#include "import/internet_shortcut.h"
#include "import/launch_file.h"
#include "import/steam_shortcuts.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail)
{
    std::fprintf(stderr, "fuzz_store_files check failed: %s: %.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

size_t depth_of(const std::vector<KvNode>& nodes)
{
    size_t d = 0;
    for (const KvNode& n : nodes)
        if (n.is_block) {
            const size_t below = depth_of(n.children) + 1;
            d = below > d ? below : d;
        }
    return d;
}

void binary_keyvalues(std::string_view bytes)
{
    const KvResult r = parse_binary_keyvalues(bytes);
    std::vector<SteamShortcut> shortcuts;
    std::string error;
    const bool read = parse_steam_shortcuts(bytes, shortcuts, error);
    if (!r.ok) {
        if (r.error.empty())
            fail("refused without a reason", bytes);
        if (read)
            fail("shortcuts read from bytes the reader refuses", bytes);
        return;
    }
    if (depth_of(r.nodes) > kv_max_depth)
        fail("nested deeper than the limit", bytes);
    if (!read && error.empty())
        fail("shortcuts refused without a reason", bytes);
}

void internet_shortcut(std::string_view bytes)
{
    const std::string url = internet_shortcut_url(bytes);
    if (url.find('\n') != std::string::npos)
        fail("a URL across lines", url);
    const UrlGame game = game_of_url(url);
    if ((game.store == UrlGame::Store::None) != game.id.empty())
        fail("a store without an id, or an id without a store", url);
    const std::string name = launch_file_stem("x", game.id);
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_'))
            fail("a launch file name beyond plain ASCII", name);
    // Whatever the address, the batch file keeps its three lines, and the
    // quoted parts their quotes.
    auto count = [](const std::string& text, char c) { return std::count(text.begin(), text.end(), c); };
    const std::string script = batch_launch_text(url, "", url.empty() ? "x" : url);
    if (count(script, '\n') != 3 || count(script, '"') != 6)  // cd "…", start "" "…"
        fail("an address breaks its launch file's lines or quotes", script);
    if (count(batch_launch_text("x", url, ""), '\n') != 2)
        fail("arguments break their launch file's lines", url);
    // The desktop entry either refuses the address or gives it back whole.
    const std::vector<std::string> args{"xdg-open", url};
    std::string text, error;
    std::vector<std::string> back;
    if (desktop_launch_text("x", args, "", text, error) &&
        !(desktop_exec_arguments(parse_desktop_entry(text, ""), "/l.desktop", back, error) && back == args))
        fail("a desktop launch file does not give back its address", text);
}

void epic(std::string_view bytes)
{
    EpicManifest m;
    std::string error;
    if (parse_epic_manifest(bytes, m, error)) {
        if (m.app_name.empty() || m.install_location.empty())
            fail("a manifest without AppName or InstallLocation", bytes);
        const std::string url = epic_launch_url(m);
        const UrlGame game = game_of_url(url);
        // A colon inside an id (none has one) would be taken for the separator.
        const bool plain_ids = (m.catalog_namespace + m.catalog_item_id + m.app_name).find(':') == std::string::npos;
        if (plain_ids && (game.store != UrlGame::Store::Epic || game.id != m.app_name))
            fail("a launch address that names another game", url);
    } else if (error.empty()) {
        fail("a manifest refused without a reason", bytes);
    }
    std::vector<std::pair<std::string, std::string>> installs;
    if (!parse_epic_installed_list(bytes, installs, error) && error.empty())
        fail("a list of installs refused without a reason", bytes);
    GogInfo info;
    if (!parse_gog_info(bytes, info, error) && error.empty())
        fail("a GOG .info refused without a reason", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: binary_keyvalues(bytes); break;
    case 1: internet_shortcut(bytes); break;
    default: epic(bytes); break;
    }
    return 0;
}
