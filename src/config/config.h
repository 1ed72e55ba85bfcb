// The configuration records and their loader.
//
// Plain records with value semantics, read from config_zyl_run.json next to
// the executable. Field names are the JSON keys; declared order is the order
// of the array form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Color {
    uint8_t r = 0, g = 0, b = 0;
};

struct ToolEntry {
    std::string name;
    std::string validate_path;
    std::string cmd;
};

struct GameEntry {
    std::string name;
    std::optional<std::string> steam_appid;
    std::optional<std::string> path;
};

struct WorkspaceEntry {
    std::string name;
    std::vector<std::string> cmds;
};

struct RunItems {
    std::vector<ToolEntry> tools;
    std::vector<GameEntry> games;
    std::vector<WorkspaceEntry> workspaces;
};

struct Colors {
    Color background, text, selected, available, missing;
};

struct Sizes {
    float window_width = 0, window_height = 0;
    float heading_font_size = 0, item_font_size = 0;
    float spacing = 0, padding = 0;
};

struct Visuals {
    Colors colors;
    Sizes sizes;
};

struct Paths {
    std::string steam;
};

struct Settings {
    Visuals visuals;
    Paths paths;
};

struct Config {
    RunItems run_items;
    Settings settings;
};

// Why a load failed. For Json the message is the reader's own wording and
// line/column say where; for Os the message is the system's text.
struct ConfigError {
    enum class Kind { Os, Utf8, Json };
    Kind kind = Kind::Json;
    std::string message;
    int os_code = 0;       // Os only
    size_t line = 0;       // Json only, from 1
    size_t column = 0;     // Json only, bytes from 1; 0 = before the line's first byte
    bool exe_path = false; // Os only: the executable's own path could not be had
};

// "<message> at line L column C", "stream did not contain valid UTF-8",
// "<system text> (os error N)", or the launcher's own refusal of a file
// (not a regular file, too large).
std::string render_config_error(const ConfigError& error);

struct ConfigResult {
    std::optional<Config> config;  // set on success
    ConfigError error;             // meaningful when config is empty
};

// The whole file's bytes -> Config. Checks UTF-8 first, then parses.
ConfigResult parse_config(std::string_view bytes);

// Reads one file (shared read/write/delete on Windows) and parses it.
ConfigResult load_config_file(const std::string& path);

// config_zyl_run.json next to the running executable; never the working directory.
ConfigResult load_config();

// Path of config_zyl_run.json beside the executable, or an Os error.
bool config_path_beside_executable(std::string& path, ConfigError& error);

// The one-line canonical form of a loaded configuration (no trailing newline).
std::string dump_config(const Config& config);

// A text as a JSON string, quotes included: `"`, `\` and control characters escaped.
void json_append_string(std::string& out, std::string_view s);

// A size as the dump writes it: the shortest text that reads back to the same
// float, with a fraction or an exponent ("420.0", "1e-40"); "1e999" for infinity.
std::string config_float_text(float v);
