// Each configuration record's fields in declared order: its JSON key, the
// member, and whether it must be given (the others keep their defaults).
// The reader and the dump both walk these tables, so a new key is added here
// (and in the schema) and nowhere else.
#pragma once

#include "config/config.h"

template <class Record>
struct RecordFields;

// `each(record, f)` calls f(key, member, required) for every field in order;
// `record` may be const.
#define ZYL_RECORD(Type, ...)                                \
    template <>                                              \
    struct RecordFields<Type> {                              \
        static constexpr const char* name = #Type;           \
        template <class R, class F>                          \
        static void each(R& r, F&& f) { __VA_ARGS__; }       \
    };

ZYL_RECORD(Config, f("run_items", r.run_items, true); f("settings", r.settings, true))
ZYL_RECORD(RunItems, f("tools", r.tools, true); f("games", r.games, true); f("workspaces", r.workspaces, false))
ZYL_RECORD(ToolEntry, f("name", r.name, true); f("validate_path", r.validate_path, true); f("cmd", r.cmd, true))
ZYL_RECORD(GameEntry, f("name", r.name, true); f("steam_appid", r.steam_appid, false); f("path", r.path, false))
ZYL_RECORD(WorkspaceEntry, f("name", r.name, true); f("cmds", r.cmds, true))
ZYL_RECORD(Settings, f("visuals", r.visuals, true); f("paths", r.paths, true))
ZYL_RECORD(Visuals, f("colors", r.colors, true); f("sizes", r.sizes, true))
ZYL_RECORD(Colors, f("background", r.background, true); f("text", r.text, true); f("selected", r.selected, true);
           f("available", r.available, true); f("missing", r.missing, true))
ZYL_RECORD(Sizes, f("window_width", r.window_width, true); f("window_height", r.window_height, true);
           f("heading_font_size", r.heading_font_size, true); f("item_font_size", r.item_font_size, true);
           f("spacing", r.spacing, true); f("padding", r.padding, true))
ZYL_RECORD(Paths, f("steam", r.steam, true))

#undef ZYL_RECORD

template <class T>
concept ConfigRecord = requires { RecordFields<T>::name; };
