// zyl_run_import: finds the games and programs installed here and adds them
// to the launcher's configuration.
//   (no option)   prints what it would add and what it skipped; changes nothing
//   --write       adds them to the file (the previous one kept as <file>.bak)
//   --verbose     lists every skipped file with its reason
//   --config FILE that file instead of config_zyl_run.json beside the program
//   --steam DIR, --start-menu DIR, --applications DIR (repeatable): read only
//                 these folders, no source of the system
//   --desktop DIR (repeatable): likewise, a Desktop folder
//   --epic DIR (repeatable): likewise, a folder of Epic's manifests
//   --heroic DIR, --lutris DIR (repeatable): Heroic's configuration folder,
//                 Lutris's data folder; likewise only these
// Exit 0 on success (also when nothing is new); 1 with one line on standard
// error when nothing could be done; 2 for bad usage.
#include "config/config.h"
#include "import/config_writer.h"
#include "import/import.h"
#include "import/launch_file.h"
#include "import/steam.h"
#include "platform/files.h"
#include "platform/process.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char usage[] =
    "usage: zyl_run_import [--write] [--verbose] [--config FILE]\n"
    "                      [--steam DIR]... [--start-menu DIR]... [--applications DIR]...\n"
    "                      [--desktop DIR]... [--epic DIR]... [--heroic DIR]... [--lutris DIR]...\n";

// Far beyond any real configuration, as the launcher's own limit.
constexpr size_t max_config_bytes = size_t{64} << 20;

void put(std::FILE* f, const std::string& s)
{
    std::fwrite(s.data(), 1, s.size(), f);
    std::fflush(f);
}

std::string count(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

int fail(const std::string& message)
{
    put(stderr, "zyl_run_import: " + message + "\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    platform_init_process();
    bool write = false, verbose = false;
    std::string config_path;
    ImportSources given;
    // Each folder option, repeatable: read only the folders given.
    const struct {
        const char* name;
        std::vector<std::string>* folders;
    } folder_options[] = {
        {"--steam", &given.steam},   {"--start-menu", &given.start_menu}, {"--applications", &given.applications},
        {"--desktop", &given.desktop}, {"--epic", &given.epic},             {"--heroic", &given.heroic},
        {"--lutris", &given.lutris},
    };
    bool from_system = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            put(stdout, usage);
            return 0;
        }
        if (a == "--write" || a == "--verbose") {
            (a == "--write" ? write : verbose) = true;
            continue;
        }
        std::vector<std::string>* folders = nullptr;
        for (const auto& o : folder_options)
            if (a == o.name)
                folders = o.folders;
        if (!folders && a != "--config") {
            put(stderr, "zyl_run_import: unknown argument '" + std::string(a) + "'\n" + usage);
            return 2;
        }
        if (i + 1 >= argc) {
            put(stderr, "zyl_run_import: " + std::string(a) + " needs a value\n" + usage);
            return 2;
        }
        if (folders) {
            folders->push_back(argv[++i]);
            from_system = false;
        } else {
            config_path = argv[++i];
        }
    }

    if (config_path.empty()) {
        ConfigError error;
        if (!config_path_beside_executable(config_path, error))
            return fail("cannot find the program's own folder: " + render_config_error(error));
    }
    // The file as it is now: its bytes are kept, and compared again just
    // before it is replaced.
    std::string original;
    OsError os;
    const bool exists = platform_read_file(config_path, original, os, max_config_bytes);
    if (!exists && platform_path_kind(config_path) != PathKind::Missing)
        return fail("cannot read " + config_path + ": " + render_config_error({ConfigError::Kind::Os, os.text, os.code}));
    Config existing;
    if (exists) {
        ConfigResult loaded = parse_config(original);
        if (!loaded.config)
            return fail(config_path + " does not load, so nothing is added to it: " +
                        render_config_error(loaded.error));
        existing = std::move(*loaded.config);
    } else {
        ConfigResult example = parse_config(builtin_example_config());
        if (example.config)
            existing.settings = example.config->settings;  // the new file's Steam path is the example's
    }

    ImportSources sources = from_system ? system_sources() : given;
    sources.launch_dir = launch_folder_beside(config_path, write);
    const Found found = find_everything(sources);
    // A client is looked for only where Steam itself was found.
    const std::string client = sources.steam.empty() ? std::string() : find_steam_client(sources.steam);
    const ImportPlan plan = plan_import(found, existing, platform_windows_program_rules(), client);
    put(stdout, describe_plan(plan, verbose));

    const ConfigAdditions& add = plan.additions;
    const bool nothing_new = add.tools.empty() && add.games.empty() && !add.steam;
    const bool files_to_change = !plan.launch_files_again.empty() || !plan.stale_launch_files.empty();
    if (!write) {
        const std::string where = exists ? config_path : config_path + " (there is none yet: it would be made)";
        put(stdout, nothing_new && !files_to_change
                        ? "Nothing new to add to " + where + "\n"
                        : "Nothing written (dry run). To add them to " + where + ": zyl_run_import --write\n");
        return 0;
    }
    // Launch files first: the configuration never names one that is not there.
    std::string launch_error;
    if (!write_launch_files(plan.launch_files_again, launch_error))
        return fail(launch_error);
    for (const std::string& stale : plan.stale_launch_files)
        if (!platform_remove_file(stale, os))
            return fail("cannot remove " + stale + ": " + render_config_error({ConfigError::Kind::Os, os.text, os.code}));
    const std::string changed_files =
        files_to_change ? " (" + count(plan.launch_files_again.size(), "launch file", "launch files") + " made again, " +
                              count(plan.stale_launch_files.size(), "launch file", "launch files") + " of games gone removed)"
                        : std::string();
    if (nothing_new && exists) {
        put(stdout, "Nothing new to add; " + config_path + " is unchanged" + changed_files + "\n");
        return 0;
    }
    std::string text, error;
    const bool made = exists ? add_to_config_text(original, existing, add, text, error)
                             : new_config_text(builtin_example_config(), add, text, error);
    if (!made)
        return fail("nothing written to " + config_path + ": " + error);
    if (!write_launch_files(plan.launch_files, launch_error))
        return fail("nothing written to " + config_path + ": " + launch_error);
    const std::string backup = config_path + ".bak";
    if (!platform_replace_file(config_path, text, exists ? &original : nullptr, backup, os))
        return fail("nothing written to " + config_path + ": " +
                    render_config_error({ConfigError::Kind::Os, os.text, os.code}));
    put(stdout, "Added " + count(add.games.size(), "game", "games") + " and " + count(add.tools.size(), "tool", "tools") +
                    (add.steam ? " and the Steam client" : "") + " to " + config_path +
                    (plan.launch_files.empty() ? std::string()
                                               : " (" + count(plan.launch_files.size(), "launch file", "launch files") +
                                                     " in " + sources.launch_dir + ")") +
                    (exists ? " (the previous file is kept as " + backup + ")" : " (a new file)") + changed_files + "\n");
    return 0;
}
