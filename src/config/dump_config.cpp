// The canonical one-line dump of a configuration, and error rendering.
#include "config/config.h"
#include "config/fields.h"
#include "config/json_reader.h"

#include <cmath>
#include <cstring>

// Plain runs are copied in one append each, and `start` marks the first byte not yet copied. Bytes
// from 0x80 up count as plain, so UTF-8 sequences pass through unchanged.
void json_append_string(std::string& out, std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(s.substr(start, i - start));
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
    out.append(s.substr(start));
    out += '"';
}

namespace {

// One `put` overload per kind of field; the record overload below picks among them by the member's
// type, so a field of a new type needs an overload here.
void put(std::string& out, const std::string& s) { json_append_string(out, s); }

void put(std::string& out, const std::optional<std::string>& s)
{
    // A missing value is written as null instead of leaving out its key, so a record's dump has
    // the same keys whatever was given.
    if (s)
        json_append_string(out, *s);
    else
        out += "null";
}

void put(std::string& out, float v) { out += config_float_text(v); }

void put(std::string& out, const Color& c)
{
    out += '[';
    out += std::to_string(c.r);
    out += ',';
    out += std::to_string(c.g);
    out += ',';
    out += std::to_string(c.b);
    out += ']';
}

// Declared before the list template, which calls it for lists of records. Argument-dependent
// lookup does not search the unnamed namespace, so the later definition alone would not be found.
template <ConfigRecord R>
void put(std::string& out, const R& record);

template <class T>
void put(std::string& out, const std::vector<T>& list)
{
    out += '[';
    for (size_t i = 0; i < list.size(); ++i) {
        if (i)
            out += ',';
        put(out, list[i]);
    }
    out += ']';
}

template <ConfigRecord R>
void put(std::string& out, const R& record)
{
    // The opening brace serves as the first separator, so the braces only balance for a record
    // with at least one field.
    char separator = '{';
    RecordFields<R>::each(record, [&](const char* key, const auto& member, bool) {
        out += separator;
        out += '"';
        out += key;
        out += "\":";
        put(out, member);
        separator = ',';
    });
    out += '}';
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
    // Tests the sign bit, not `v < 0`, so that -0.0 keeps its sign. The digits are then taken from
    // a value without a sign.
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
    // Whole numbers: 420 has digits "42" and kk = 3, so one zero is added before ".0".
    if (kk >= len && kk <= 13) {
        out += digits;
        out.append(static_cast<size_t>(kk - len), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 13) {
        // The point falls inside the digits: 12.5 has digits "125" and kk = 2.
        out.append(digits, 0, static_cast<size_t>(kk));
        out += '.';
        out.append(digits, static_cast<size_t>(kk));
    } else if (kk > -6 && kk <= 0) {
        // Small fractions down to kk = -5: 0.000001 gets five zeros after the point, while 1e-7
        // has kk = -6 and takes the exponent form.
        out += "0.";
        out.append(static_cast<size_t>(-kk), '0');
        out += digits;
    } else {
        // The first digit stands before the point, so the exponent is kk - 1: kk = 20 ends in e19.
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
    put(out, config);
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
    if (error.os_code == 0)
        return error.message;  // refused by the launcher, not by the system
    return error.message + " (os error " + std::to_string(error.os_code) + ")";
}
