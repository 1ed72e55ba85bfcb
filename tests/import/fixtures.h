// Test data the import tests make on the spot: folders with files in them,
// and shortcut files built field by field from the shell-link format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "import/launch_file.h"

// A fresh folder, removed with everything in it when the object goes.
struct TempTree {
    std::filesystem::path root;
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The path below root, as UTF-8 text with the system's separators.
    std::string path(const std::string& relative) const;
    // Writes a file (folders made as needed); returns its path.
    std::string write(const std::string& relative, const std::string& bytes) const;
    std::string mkdir(const std::string& relative) const;
};

std::string read_whole(const std::string& path);

// Backslashes and double quotes escaped with a backslash, as JSON and
// Steam's KeyValues want them inside a quoted text.
std::string quote_escaped(const std::string& s);

#ifndef _WIN32
// Sets (or, with null, unsets) environment variables for the object's life.
struct ScopedEnv {
    explicit ScopedEnv(std::vector<std::pair<std::string, const char*>> values);
    ScopedEnv(const std::string& name, const char* value) : ScopedEnv(std::vector{std::pair{name, value}}) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// An executable shell script at `relative` in the tree; returns its path.
std::string write_script(const TempTree& tree, const std::string& relative, const std::string& body);

// Programs <tree>/bin/<client> standing in for the stores' clients: each
// notes its name and its arguments, a line each, in `note`, renamed into
// place when whole. Returns the bin folder.
std::string write_recorders(const TempTree& tree, const std::vector<std::string>& clients, const std::string& note);

#endif

// The launch file a source makes in `launch_dir` for the game `name` of
// `store` started by `command`, in the form of the system the test runs on.
LaunchFile launch_file_of(const std::string& launch_dir, const std::string& store, const std::string& id,
                          const std::string& name, const LaunchCommand& command);
// A command that opens `address`; one that runs `program`.
LaunchCommand opening(const std::string& address);
LaunchCommand running(const std::string& program, const std::string& arguments, const std::string& working_dir);

// How many skips each reason has, the reason cut before its " (detail)".
std::map<std::string, int> reason_counts(const Found& found);

// The parts of a shortcut, each written only when set.
struct LinkParts {
    std::optional<std::string> id_list;           // raw item bytes (the size is added)
    std::optional<std::string> local_base_ansi;   // LinkInfo with a 0x1C header
    std::optional<std::u16string> local_base_unicode;  // LinkInfo with a 0x24 header (ANSI "?" beside)
    std::optional<std::string> network_share;     // LinkInfo naming a share (\\server\share), no local path
    std::string common_suffix;                    // after the base path or the share
    std::optional<std::u16string> working_dir, arguments, name;
    bool unicode_strings = true;                  // IsUnicode
    std::optional<std::string> env_ansi;          // EnvironmentVariableDataBlock
    std::optional<std::u16string> env_unicode;
    bool darwin = false;
};
std::string build_link(const LinkParts& parts);

// Binary KeyValues (shortcuts.vdf) written pair by pair: a map holds the
// pairs given and its end byte.
std::string bkv_map(const std::string& key, const std::string& pairs);
std::string bkv_string(const std::string& key, const std::string& value);
std::string bkv_int32(const std::string& key, int32_t value);
std::string bkv_uint64(const std::string& key, uint64_t value);
std::string bkv_float(const std::string& key, float value);
