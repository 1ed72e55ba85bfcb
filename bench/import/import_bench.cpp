// A whole import (Steam: 1,000 manifests in 3 libraries and 1,000 games
// added to Steam; 1,000 Epic manifests; 2,000 Start-menu shortcuts; 1,000
// Internet shortcuts on a Desktop; 1,000 desktop files) against a bare loop that lists the same
// folders and reads the same files' bytes. Reading the files is the part no
// importer can skip. Each iteration runs both, side by side, and times each
// by the process's CPU time (user + system), so that being preempted by
// other work does not count; the counter `ratio` is (import) / (bare loop)
// over the run. Release build; on a busy machine, repeat:
//   import_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "import/import.h"

#include "fixtures.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A shortcut as Windows writes one: an ID list, a LinkInfo with the target's
// path, the working folder and arguments in UTF-16, an environment block.
std::string shortcut(const std::string& target, const std::string& args)
{
    LinkParts parts;
    parts.id_list = std::string(120, 'i');
    parts.local_base_ansi = target;
    parts.working_dir = std::u16string(target.begin(), target.begin() + static_cast<long>(target.rfind('/')));
    parts.arguments = std::u16string(args.begin(), args.end());
    parts.env_ansi = target;
    parts.env_unicode = std::u16string(target.begin(), target.end());
    return build_link(parts);
}

struct Tree {
    fs::path root;
    ImportSources sources;
    std::vector<std::string> folders;  // what the bare loop walks

    Tree()
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        root = fs::temp_directory_path() / ("zyl_import_bench_" + std::to_string(stamp));
        // Steam: its own folder and two libraries, 1,000 installed games.
        const fs::path steam = root / "Steam", libs[] = {root / "Steam", root / "LibA", root / "LibB"};
        write(steam / "config" / "libraryfolders.vdf",
              "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam.string() +
                  "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + libs[1].string() +
                  "\"\n\t\t\"label\"\t\t\"\"\n\t}\n\t\"2\"\n\t{\n\t\t\"path\"\t\t\"" + libs[2].string() + "\"\n\t}\n}\n");
        for (int i = 0; i < 1000; ++i) {
            const fs::path lib = libs[i % 3];
            const std::string id = std::to_string(10000 + i), dir = "Game " + std::to_string(i);
            write(lib / "steamapps" / ("appmanifest_" + id + ".acf"),
                  "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"Universe\"\t\t\"1\"\n\t\"LauncherPath\"\t\t\"" +
                      steam.string() + "/steam\"\n\t\"name\"\t\t\"Game number " + std::to_string(i) +
                      "\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"installdir\"\t\t\"" + dir +
                      "\"\n\t\"LastUpdated\"\t\t\"1700000000\"\n\t\"SizeOnDisk\"\t\t\"123456789\"\n"
                      "\t\"buildid\"\t\t\"1234567\"\n\t\"InstalledDepots\"\n\t{\n\t\t\"" + std::to_string(20000 + i) +
                      "\"\n\t\t{\n\t\t\t\"manifest\"\t\t\"1234567890123456789\"\n\t\t\t\"size\"\t\t\"123456\"\n"
                      "\t\t}\n\t}\n\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n}\n");
            fs::create_directories(lib / "steamapps" / "common" / dir);
        }
        sources.steam = {steam.string()};
        // Start menu: 2,000 shortcuts in 200 folders, to 200 programs.
        for (int i = 0; i < 2000; ++i) {
            const fs::path target = root / "Programs" / ("App" + std::to_string(i / 10)) / "app.exe";
            if (i % 10 == 0)
                write(target, "MZ");
            write(root / "Start Menu" / ("Vendor " + std::to_string(i / 10)) / ("Program " + std::to_string(i) + ".lnk"),
                  shortcut(target.string(), "--mode " + std::to_string(i % 10)));
        }
        sources.start_menu = {(root / "Start Menu").string()};
        // Desktop files: 1,000, their programs in one PATH folder.
        for (int i = 0; i < 100; ++i) {
            const fs::path program = root / "bin" / ("program" + std::to_string(i));
            write(program, "#!/bin/sh\n");
            fs::permissions(program, fs::perms::owner_all);
        }
        for (int i = 0; i < 1000; ++i)
            write(root / "applications" / ("org.example.App" + std::to_string(i) + ".desktop"),
                  "[Desktop Entry]\nType=Application\nName=Application " + std::to_string(i) +
                      "\nName[de]=Anwendung " + std::to_string(i) + "\nComment=Does things\nExec=program" +
                      std::to_string(i % 100) + " --instance " + std::to_string(i) + " %U\nIcon=org.example.App\nTerminal=false\n"
                      "Categories=Utility;\n");
        sources.applications = {(root / "applications").string()};
        setenv("PATH", (root / "bin").c_str(), 1);
        // Games added to Steam: 1,000 in two accounts' shortcuts.vdf.
        for (int account = 0; account < 2; ++account) {
            std::string entries;
            for (int i = 0; i < 500; ++i) {
                const std::string n = std::to_string(account * 500 + i);
                entries += bkv_map(std::to_string(i),
                                   bkv_int32("appid", -1000000 - account * 500 - i) + bkv_string("AppName", "Added " + n) +
                                       bkv_string("Exe", "\"/games/added/" + n + "/run\"") +
                                       bkv_string("StartDir", "\"/games/added/" + n + "\"") + bkv_string("icon", "") +
                                       bkv_string("ShortcutPath", "") + bkv_string("LaunchOptions", "--fullscreen") +
                                       bkv_int32("IsHidden", 0) + bkv_int32("AllowOverlay", 1) +
                                       bkv_int32("LastPlayTime", 1700000000) + bkv_map("tags", bkv_string("0", "Emulators")));
            }
            write(steam / "userdata" / std::to_string(1000 + account) / "config" / "shortcuts.vdf",
                  bkv_map("shortcuts", entries) + '\x08');
        }
        // Epic: 1,000 manifests as the launcher writes them, its list of
        // installs naming each, and their game folders.
        const fs::path epic = root / "Epic" / "EpicGamesLauncher" / "Data" / "Manifests";
        std::string installed = "{\n\t\"InstallationList\": [";
        for (int i = 0; i < 1000; ++i) {
            const std::string n = std::to_string(i), app = "EpicApp" + n, dir = (root / "EpicGames" / app).string();
            fs::create_directories(dir);
            write(epic / ("GUID" + n + ".item"),
                  "{\n\t\"FormatVersion\": 0,\n\t\"bIsIncompleteInstall\": false,\n\t\"LaunchCommand\": \"\",\n"
                  "\t\"LaunchExecutable\": \"Binaries/Win64/Game.exe\",\n\t\"ManifestLocation\": \"" + epic.string() +
                      "\",\n\t\"bIsApplication\": true,\n\t\"bIsExecutable\": true,\n\t\"bIsManaged\": false,\n"
                      "\t\"bNeedsValidation\": false,\n\t\"bRequiresAuth\": true,\n\t\"bAllowMultipleInstances\": false,\n"
                      "\t\"AppVersionString\": \"1.0.0-CL-12345678-Windows\",\n\t\"InstallLocation\": \"" + dir +
                      "\",\n\t\"StagingLocation\": \"" + dir + "/.egstore/bps\",\n\t\"InstallSize\": 123456789,\n"
                      "\t\"DisplayName\": \"Epic Game " + n + "\",\n\t\"AppName\": \"" + app +
                      "\",\n\t\"CatalogNamespace\": \"ns" + n + "\",\n\t\"CatalogItemId\": \"item" + n +
                      "\",\n\t\"MainGameAppName\": \"" + app +
                      "\",\n\t\"AppCategories\": [\"public\", \"games\", \"applications\"],\n"
                      "\t\"ExpectingDLCInstalled\": {},\n\t\"BaseURLs\": [\"https://example.org/a\", \"https://example.org/b\"]\n}\n");
            installed += std::string(i ? "," : "") + "\n\t\t{\n\t\t\t\"InstallLocation\": \"" + dir +
                         "\",\n\t\t\t\"NamespaceId\": \"ns" + n + "\",\n\t\t\t\"ItemId\": \"item" + n +
                         "\",\n\t\t\t\"ArtifactId\": \"" + app + "\",\n\t\t\t\"AppVersion\": \"1.0\",\n"
                         "\t\t\t\"AppName\": \"" + app + "\"\n\t\t}";
        }
        write(root / "Epic" / "UnrealEngineLauncher" / "LauncherInstalled.dat", installed + "\n\t]\n}\n");
        sources.epic = {epic.string()};
        // A Desktop of 1,000 Internet shortcuts: Steam's, Epic's, web pages.
        for (int i = 0; i < 1000; ++i) {
            const std::string n = std::to_string(i);
            const std::string url = i % 3 == 0   ? "steam://rungameid/" + std::to_string(10000 + i)
                                    : i % 3 == 1 ? "com.epicgames.launcher://apps/ns" + n + "%3Aitem" + n + "%3AEpicApp" +
                                                       n + "?action=launch&silent=true"
                                                 : "https://example.org/page" + n;
            write(root / "Desktop" / ("Shortcut " + n + ".url"),
                  "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,0\r\n[InternetShortcut]\r\nIDList=\r\nURL=" +
                      url + "\r\nIconIndex=0\r\nHotKey=0\r\nIconFile=C:\\icon.ico\r\n");
        }
        sources.desktop = {(root / "Desktop").string()};
        sources.launch_dir = (root / "launch").string();
        folders = {(root / "Steam").string(), (root / "LibA").string(), (root / "LibB").string(),
                   (root / "Start Menu").string(), (root / "applications").string(), (root / "Epic").string(),
                   (root / "EpicGames").string(), (root / "Desktop").string()};
    }
    ~Tree()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Tree& tree()
{
    static Tree t;
    return t;
}

// Lists every folder below the roots and reads every file's bytes: the
// floor of any import that looks at all of them. (Game folders, which the
// import only checks for, are listed here too: they lie below the libraries.)
size_t read_below(const std::string& dir, std::string& buffer)
{
    size_t bytes = 0;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return 0;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        const std::string path = dir + "/" + e->d_name;
        if (e->d_type == DT_DIR) {
            bytes += read_below(path, buffer);
            continue;
        }
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ssize_t n;
        while ((n = read(fd, buffer.data(), buffer.size())) > 0)
            bytes += static_cast<size_t>(n);
        close(fd);
    }
    closedir(d);
    return bytes;
}

double cpu_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Both in each iteration, one after the other, so that whatever else the
// machine does falls on both alike.
void BM_ImportBesideBareRead(benchmark::State& state)
{
    const Tree& t = tree();
    std::string buffer(1 << 16, '\0');
    double bare = 0, import = 0;
    size_t games = 0, tools = 0;
    for (auto _ : state) {
        const double t0 = cpu_seconds();
        size_t bytes = 0;
        for (const std::string& dir : t.folders)
            bytes += read_below(dir, buffer);
        benchmark::DoNotOptimize(bytes);
        const double t1 = cpu_seconds();
        const Found found = find_everything(t.sources);
        const ImportPlan plan = plan_import(found, Config{}, false, std::string());
        benchmark::DoNotOptimize(plan.additions.tools.data());
        const double t2 = cpu_seconds();
        bare += t1 - t0;
        import += t2 - t1;
        games = plan.additions.games.size();
        tools = plan.additions.tools.size();
    }
    state.counters["games"] = static_cast<double>(games);
    state.counters["tools"] = static_cast<double>(tools);
    state.counters["bare_ms"] = 1e3 * bare / static_cast<double>(state.iterations());
    state.counters["import_ms"] = 1e3 * import / static_cast<double>(state.iterations());
    state.counters["ratio"] = import / bare;  // the bar: <= 3
}

BENCHMARK(BM_ImportBesideBareRead)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
