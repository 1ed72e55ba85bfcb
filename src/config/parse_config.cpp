// Bytes -> Config in one pass over the text, with no platform calls, so a
// fuzzer can link this alone.
//
// Every record may be written as an object (keys in any order, unknown keys
// skipped) or as an array of its field values in declared order. Errors use
// the JSON reader's wording; see json_reader.h.
#include "config/config.h"
#include "config/json_reader.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

struct RecordInfo {
    const char* name;
    const std::string_view* fields;  // declared order
    unsigned count;
    unsigned required;  // bit i: field i has no default
};

const std::string_view config_fields[] = {"run_items", "settings"};
const std::string_view run_items_fields[] = {"tools", "games", "workspaces"};
const std::string_view tool_fields[] = {"name", "validate_path", "cmd"};
const std::string_view game_fields[] = {"name", "steam_appid", "path"};
const std::string_view workspace_fields[] = {"name", "cmds"};
const std::string_view settings_fields[] = {"visuals", "paths"};
const std::string_view visuals_fields[] = {"colors", "sizes"};
const std::string_view colors_fields[] = {"background", "text", "selected", "available", "missing"};
const std::string_view sizes_fields[] = {"window_width",   "window_height", "heading_font_size",
                                    "item_font_size", "spacing",       "padding"};
const std::string_view paths_fields[] = {"steam"};

const RecordInfo config_info{"Config", config_fields, 2, 0x3};
const RecordInfo run_items_info{"RunItems", run_items_fields, 3, 0x3};
const RecordInfo tool_info{"ToolEntry", tool_fields, 3, 0x7};
const RecordInfo game_info{"GameEntry", game_fields, 3, 0x1};
const RecordInfo workspace_info{"WorkspaceEntry", workspace_fields, 2, 0x3};
const RecordInfo settings_info{"Settings", settings_fields, 2, 0x3};
const RecordInfo visuals_info{"Visuals", visuals_fields, 2, 0x3};
const RecordInfo colors_info{"Colors", colors_fields, 5, 0x1F};
const RecordInfo sizes_info{"Sizes", sizes_fields, 6, 0x3F};
const RecordInfo paths_info{"Paths", paths_fields, 1, 0x1};

int field_index(const RecordInfo& info, std::string_view key)
{
    for (unsigned i = 0; i < info.count; ++i)
        if (info.fields[i] == key)
            return static_cast<int>(i);
    return -1;
}

float to_f32(const JsonNumber& n)
{
    switch (n.kind) {
    case JsonNumber::Kind::U64: return static_cast<float>(n.u);
    case JsonNumber::Kind::I64: return static_cast<float>(n.i);
    case JsonNumber::Kind::F64: break;
    }
    // Round to nearest; beyond the largest float's rounding range is infinite.
    // (A plain cast of such a double is undefined behaviour in C++.)
    if (std::fabs(n.f) >= 0x1.ffffffp127)
        return n.f > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(n.f);
}

struct Mapper {
    JsonReader r;

    Mapper(std::string_view text, JsonError& err) : r(text, err) {}

    bool eof_value() { return r.fail_peek(JsonCode::EofWhileParsingValue); }

    bool text(std::string& out)
    {
        int c = r.skip_ws();
        if (c < 0)
            return eof_value();
        if (c != '"')
            return r.invalid_type("a string");
        ++r.p;
        return r.parse_str(out);
    }

    bool optional_text(std::optional<std::string>& out)
    {
        if (r.skip_ws() == 'n') {
            ++r.p;
            out.reset();
            return r.parse_ident("ull");
        }
        out.emplace();
        return text(*out);
    }

    bool number(JsonNumber& n, const char* expected)
    {
        int c = r.skip_ws();
        if (c < 0)
            return eof_value();
        if (c == '-') {
            ++r.p;
            return r.parse_number(false, n);
        }
        if (c >= '0' && c <= '9')
            return r.parse_number(true, n);
        return r.invalid_type(expected);
    }

    bool size(float& out)
    {
        JsonNumber n;
        if (!number(n, "f32"))
            return false;
        out = to_f32(n);
        return true;
    }

    bool component(uint8_t& out)
    {
        JsonNumber n;
        if (!number(n, "u8"))
            return false;
        switch (n.kind) {
        case JsonNumber::Kind::U64:
            if (n.u > 255)
                return r.fail_custom("invalid value: integer `" + std::to_string(n.u) + "`, expected u8");
            out = static_cast<uint8_t>(n.u);
            return true;
        case JsonNumber::Kind::I64:
            return r.fail_custom("invalid value: integer `" + std::to_string(n.i) + "`, expected u8");
        case JsonNumber::Kind::F64: break;
        }
        return r.fail_custom("invalid type: " + json_describe_number(n) + ", expected u8");
    }

    // Inside an array: 1 when another element follows (its comma consumed),
    // 0 at the closing bracket (not consumed), -1 on error.
    int has_next(bool& first)
    {
        int c = r.skip_ws();
        if (c < 0)
            return r.fail_peek(JsonCode::EofWhileParsingList), -1;
        if (c == ']')
            return 0;
        if (first) {
            first = false;
            return 1;
        }
        if (c != ',')
            return r.fail_peek(JsonCode::ExpectedListCommaOrEnd), -1;
        ++r.p;
        c = r.skip_ws();
        if (c == ']')
            return r.fail_peek(JsonCode::TrailingComma), -1;
        if (c < 0)
            return r.fail_peek(JsonCode::EofWhileParsingValue), -1;
        return 1;
    }

    // The close of a fixed-length array: anything more is refused.
    bool end_seq()
    {
        int c = r.skip_ws();
        if (c == ']') {
            ++r.p;
            return true;
        }
        if (c == ',') {
            ++r.p;
            return r.fail_peek(r.skip_ws() == ']' ? JsonCode::TrailingComma : JsonCode::TrailingCharacters);
        }
        return r.fail_peek(c < 0 ? JsonCode::EofWhileParsingList : JsonCode::TrailingCharacters);
    }

    bool color(Color& out)
    {
        int c = r.skip_ws();
        if (c < 0)
            return eof_value();
        if (c != '[')
            return r.invalid_type("an array of length 3");
        ++r.p;
        bool first = true;
        uint8_t* parts[3] = {&out.r, &out.g, &out.b};
        for (unsigned i = 0; i < 3; ++i) {
            int h = has_next(first);
            if (h < 0)
                return false;
            if (h == 0) {
                ++r.p;
                return r.fail_custom("invalid length " + std::to_string(i) + ", expected an array of length 3");
            }
            if (!component(*parts[i]))
                return false;
        }
        return end_seq();
    }

    template <class T, class F>
    bool list(std::vector<T>& out, F element)
    {
        int c = r.skip_ws();
        if (c < 0)
            return eof_value();
        if (c != '[')
            return r.invalid_type("a sequence");
        ++r.p;
        bool first = true;
        for (;;) {
            int h = has_next(first);
            if (h < 0)
                return false;
            if (h == 0)
                break;
            out.emplace_back();
            if (!element(out.back()))
                return false;
        }
        ++r.p;
        return true;
    }

    bool colon()
    {
        int c = r.skip_ws();
        if (c == ':') {
            ++r.p;
            return true;
        }
        return r.fail_peek(c < 0 ? JsonCode::EofWhileParsingObject : JsonCode::ExpectedColon);
    }

    // `field(rec, i)` reads the value of field i.
    template <class R, class F>
    bool record(R& rec, const RecordInfo& info, F field)
    {
        int c = r.skip_ws();
        if (c < 0)
            return eof_value();
        if (c == '[') {
            ++r.p;
            bool first = true;
            for (unsigned i = 0; i < info.count; ++i) {
                int h = has_next(first);
                if (h < 0)
                    return false;
                if (h == 0) {
                    if (!(info.required & (1u << i)))
                        continue;  // takes its default
                    ++r.p;
                    return r.fail_custom("invalid length " + std::to_string(i) + ", expected struct " + info.name +
                                         " with " + std::to_string(info.count) +
                                         (info.count == 1 ? " element" : " elements"));
                }
                if (!field(rec, i))
                    return false;
            }
            return end_seq();
        }
        if (c != '{')
            return r.invalid_type((std::string("struct ") + info.name).c_str());
        ++r.p;
        unsigned seen = 0;
        bool first = true;
        for (;;) {
            c = r.skip_ws();
            if (c < 0)
                return r.fail_peek(JsonCode::EofWhileParsingObject);
            if (c == '}')
                break;
            if (c == ',' && !first) {
                ++r.p;
                c = r.skip_ws();
            } else if (first) {
                first = false;
            } else {
                return r.fail_peek(JsonCode::ExpectedObjectCommaOrEnd);
            }
            if (c != '"') {
                if (c == '}')
                    return r.fail_peek(JsonCode::TrailingComma);
                return r.fail_peek(c < 0 ? JsonCode::EofWhileParsingValue : JsonCode::KeyMustBeAString);
            }
            ++r.p;
            std::string_view key;
            if (!r.parse_key(key))
                return false;
            int i = field_index(info, key);
            if (i < 0) {
                if (!colon() || !r.ignore_value())
                    return false;
                continue;
            }
            unsigned bit = 1u << i;
            if (seen & bit) {
                // Refused before its value; the reader has looked past the
                // whitespace that follows the key.
                if (r.skip_ws() == '}')
                    ++r.p;
                return r.fail_custom("duplicate field `" + std::string(info.fields[i]) + "`");
            }
            seen |= bit;
            if (!colon() || !field(rec, static_cast<unsigned>(i)))
                return false;
        }
        ++r.p;  // the closing brace, where a missing field is reported
        unsigned missing = info.required & ~seen;
        for (unsigned i = 0; i < info.count; ++i)
            if (missing & (1u << i))
                return r.fail_custom("missing field `" + std::string(info.fields[i]) + "`");
        return true;
    }

    bool tool(ToolEntry& t)
    {
        return record(t, tool_info, [this](ToolEntry& e, unsigned i) {
            return text(i == 0 ? e.name : i == 1 ? e.validate_path : e.cmd);
        });
    }

    bool game(GameEntry& g)
    {
        return record(g, game_info, [this](GameEntry& e, unsigned i) {
            return i == 0 ? text(e.name) : optional_text(i == 1 ? e.steam_appid : e.path);
        });
    }

    bool workspace(WorkspaceEntry& w)
    {
        return record(w, workspace_info, [this](WorkspaceEntry& e, unsigned i) {
            if (i == 0)
                return text(e.name);
            return list(e.cmds, [this](std::string& s) { return text(s); });
        });
    }

    bool run_items(RunItems& items)
    {
        return record(items, run_items_info, [this](RunItems& e, unsigned i) {
            switch (i) {
            case 0: return list(e.tools, [this](ToolEntry& t) { return tool(t); });
            case 1: return list(e.games, [this](GameEntry& g) { return game(g); });
            default: return list(e.workspaces, [this](WorkspaceEntry& w) { return workspace(w); });
            }
        });
    }

    bool colors(Colors& cs)
    {
        return record(cs, colors_info, [this](Colors& e, unsigned i) {
            Color* all[] = {&e.background, &e.text, &e.selected, &e.available, &e.missing};
            return color(*all[i]);
        });
    }

    bool sizes(Sizes& ss)
    {
        return record(ss, sizes_info, [this](Sizes& e, unsigned i) {
            float* all[] = {&e.window_width, &e.window_height, &e.heading_font_size,
                            &e.item_font_size, &e.spacing, &e.padding};
            return size(*all[i]);
        });
    }

    bool settings(Settings& s)
    {
        return record(s, settings_info, [this](Settings& e, unsigned i) {
            if (i == 0)
                return record(e.visuals, visuals_info, [this](Visuals& v, unsigned k) {
                    return k == 0 ? colors(v.colors) : sizes(v.sizes);
                });
            return record(e.paths, paths_info, [this](Paths& p, unsigned) { return text(p.steam); });
        });
    }

    bool config(Config& c)
    {
        if (!record(c, config_info, [this](Config& e, unsigned i) {
                return i == 0 ? run_items(e.run_items) : settings(e.settings);
            }))
            return false;
        // Only whitespace may follow the one value.
        return r.skip_ws() < 0 || r.fail_peek(JsonCode::TrailingCharacters);
    }
};

}  // namespace

ConfigResult parse_config(std::string_view bytes)
{
    ConfigResult result;
    if (!json_valid_utf8(bytes)) {
        result.error.kind = ConfigError::Kind::Utf8;
        result.error.message = "stream did not contain valid UTF-8";
        return result;
    }
    JsonError err;
    Mapper m(bytes, err);
    Config config;
    if (m.config(config)) {
        result.config = std::move(config);
        return result;
    }
    json_locate(bytes, err);
    result.error.kind = ConfigError::Kind::Json;
    result.error.message = std::move(err.message);
    result.error.line = err.line;
    result.error.column = err.column;
    return result;
}
