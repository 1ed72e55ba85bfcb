/*
 * Walks folder trees and looks up programs and folders for the importer. walk_files keeps its own
 * stack of folders instead of recursing, and both it and existing_folders_once recognise a folder
 * by its real path, so different links to one folder count once. Paths are still handed on as they
 * were reached, not in their resolved form.
 */
#include "import/walk.h"

#include "platform/process.h"

#include <algorithm>
#include <set>

namespace {

// Deep enough for any menu; a chain of links that keeps producing new real
// folders still ends here.
constexpr int max_walk_depth = 32;

}  // namespace

void sort_entries(std::vector<DirEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
}

void walk_files(const std::string& root, Found& found, const std::function<bool(const std::string& name)>& enter,
                const std::function<void(const std::string& path, const std::string& relative)>& visit)
{
    struct Folder {
        std::string path, relative;
        int depth;
    };
    std::set<std::string> seen;
    std::vector<Folder> todo{{root, "", 0}};
    std::vector<DirEntry> entries;
    while (!todo.empty()) {
        Folder folder = std::move(todo.back());
        todo.pop_back();
        std::string real;
        OsError os;
        if (!platform_real_path(folder.path, real, os)) {
            // A root that cannot be resolved is passed over silently, since callers may name
            // places that do not exist; below the root the failure is reported.
            if (folder.depth > 0)
                found.skip("folder unreadable (" + os.text + ")", folder.path);
            continue;
        }
        // A link back to a parent resolves to a path already in seen and ends here. Folders at
        // depth 32 are still read, those at 33 are dropped without a report.
        if (!seen.insert(real).second || folder.depth > max_walk_depth)
            continue;
        if (!platform_list_dir(folder.path, entries, os)) {
            found.skip("folder unreadable (" + os.text + ")", folder.path);
            continue;
        }
        sort_entries(entries);
        // Collected first, so that the files of a folder are visited before anything in its
        // subfolders.
        std::vector<Folder> below;
        for (const DirEntry& e : entries) {
            const std::string path = platform_join(folder.path, e.name);
            const std::string relative = folder.relative.empty() ? e.name : folder.relative + "/" + e.name;
            if (e.kind == PathKind::Dir) {
                if (enter(e.name))
                    below.push_back({path, relative, folder.depth + 1});
            } else if (e.kind == PathKind::File) {
                visit(path, relative);
            }
        }
        // Pushed in reverse so that folders are read in name order.
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            todo.push_back(std::move(*it));
    }
}

std::string find_on_path(const std::string& name)
{
    if (name.empty())
        return std::string();
    // A name with a '/' is tested as given and never searched for on PATH, even when the test
    // fails.
    if (name.find('/') != std::string::npos)
        return platform_program_candidate(name) ? name : std::string();
    std::string path;
    if (!platform_env("PATH", path))
        return std::string();
    for (const std::string& dir : split_nonempty(path, platform_list_separator())) {
        const std::string candidate = platform_join(dir, name);
        if (platform_program_candidate(candidate))
            return candidate;
    }
    return std::string();
}

std::vector<std::string> existing_folders_once(const std::vector<std::string>& candidates)
{
    std::vector<std::string> dirs;
    std::set<std::string> seen;
    for (const std::string& c : candidates) {
        std::string real;
        OsError os;
        // The tests run left to right, so a real path enters seen only for a folder that exists
        // and resolves.
        if (platform_path_kind(c) == PathKind::Dir && platform_real_path(c, real, os) && seen.insert(real).second)
            dirs.push_back(c);
    }
    return dirs;
}
