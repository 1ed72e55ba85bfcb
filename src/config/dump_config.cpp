// The canonical one-line dump of a configuration, and error rendering.
#include "config/config.h"
#include "config/json_reader.h"

#include <cmath>
#include <cstring>

namespace {

void put_string(std::string& out, const std::string& s)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(s, start, i - start);
        start = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(s, start, std::string::npos);
    out += '"';
}

void put_optional(std::string& out, const std::optional<std::string>& s)
{
    if (s)
        put_string(out, *s);
    else
        out += "null";
}

void put_color(std::string& out, const Color& c)
{
    out += '[';
    out += std::to_string(c.r);
    out += ',';
    out += std::to_string(c.g);
    out += ',';
    out += std::to_string(c.b);
    out += ']';
}

}  // namespace

// Shortest text that reads back to the same float, always with a fraction or
// an exponent: 420.0, 0.1, 1e-40, 1.8446744e19. Infinities as 1e999.
std::string config_float_text(float v)
{
    if (std::isinf(v))
        return v > 0 ? "1e999" : "-1e999";
    if (std::isnan(v))
        return "NaN";
    std::string out;
    if (std::signbit(v)) {
        out += '-';
        v = -v;
    }
    if (v == 0) {
        out += "0.0";
        return out;
    }
    std::string digits;
    long kk = 0;  // 10^(kk-1) <= v < 10^kk
    shortest_digits(v, digits, kk);
    long len = static_cast<long>(digits.size());
    if (kk >= len && kk <= 13) {
        out += digits;
        out.append(static_cast<size_t>(kk - len), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 13) {
        out.append(digits, 0, static_cast<size_t>(kk));
        out += '.';
        out.append(digits, static_cast<size_t>(kk));
    } else if (kk > -6 && kk <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (len > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

std::string dump_config(const Config& config)
{
    std::string out;
    out.reserve(4096);
    const RunItems& items = config.run_items;
    out += "{\"run_items\":{\"tools\":[";
    for (size_t i = 0; i < items.tools.size(); ++i) {
        const ToolEntry& t = items.tools[i];
        out += i ? ",{\"name\":" : "{\"name\":";
        put_string(out, t.name);
        out += ",\"validate_path\":";
        put_string(out, t.validate_path);
        out += ",\"cmd\":";
        put_string(out, t.cmd);
        out += '}';
    }
    out += "],\"games\":[";
    for (size_t i = 0; i < items.games.size(); ++i) {
        const GameEntry& g = items.games[i];
        out += i ? ",{\"name\":" : "{\"name\":";
        put_string(out, g.name);
        out += ",\"steam_appid\":";
        put_optional(out, g.steam_appid);
        out += ",\"path\":";
        put_optional(out, g.path);
        out += '}';
    }
    out += "],\"workspaces\":[";
    for (size_t i = 0; i < items.workspaces.size(); ++i) {
        const WorkspaceEntry& w = items.workspaces[i];
        out += i ? ",{\"name\":" : "{\"name\":";
        put_string(out, w.name);
        out += ",\"cmds\":[";
        for (size_t k = 0; k < w.cmds.size(); ++k) {
            if (k)
                out += ',';
            put_string(out, w.cmds[k]);
        }
        out += "]}";
    }
    const Colors& c = config.settings.visuals.colors;
    out += "]},\"settings\":{\"visuals\":{\"colors\":{\"background\":";
    put_color(out, c.background);
    out += ",\"text\":";
    put_color(out, c.text);
    out += ",\"selected\":";
    put_color(out, c.selected);
    out += ",\"available\":";
    put_color(out, c.available);
    out += ",\"missing\":";
    put_color(out, c.missing);
    const Sizes& s = config.settings.visuals.sizes;
    out += "},\"sizes\":{\"window_width\":" + config_float_text(s.window_width);
    out += ",\"window_height\":" + config_float_text(s.window_height);
    out += ",\"heading_font_size\":" + config_float_text(s.heading_font_size);
    out += ",\"item_font_size\":" + config_float_text(s.item_font_size);
    out += ",\"spacing\":" + config_float_text(s.spacing);
    out += ",\"padding\":" + config_float_text(s.padding);
    out += "}},\"paths\":{\"steam\":";
    put_string(out, config.settings.paths.steam);
    out += "}}}";
    return out;
}

std::string render_config_error(const ConfigError& error)
{
    switch (error.kind) {
    case ConfigError::Kind::Json:
        return error.message + " at line " + std::to_string(error.line) + " column " + std::to_string(error.column);
    case ConfigError::Kind::Utf8: return error.message;
    case ConfigError::Kind::Os: break;
    }
    return error.message + " (os error " + std::to_string(error.os_code) + ")";
}
