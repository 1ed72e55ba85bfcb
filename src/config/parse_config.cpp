// Bytes -> Config in one pass over the text, with no platform calls, so a
// fuzzer can link this alone.
//
// Every record may be written as an object (keys in any order, unknown keys
// skipped) or as an array of its field values in declared order. Errors use
// the JSON reader's wording; see json_reader.h.
#include "config/config.h"
#include "config/fields.h"
#include "config/json_reader.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Keys and whether each must be given, in declared order, taken once from
// the record's field table.
struct FieldInfo {
    // A view of the text that the field table passes to its callback. Nothing is copied, so that
    // text must outlive the static table built below, as a string literal does.
    std::string_view key;
    bool required;
};

// The table is built on the first call for each record type by walking a default-constructed
// record, and later calls share it. An index into it means the same field as in field(), because
// both count along RecordFields<R>::each.
template <ConfigRecord R>
const std::vector<FieldInfo>& field_info()
{
    static const std::vector<FieldInfo> info = [] {
        std::vector<FieldInfo> fields;
        R record{};
        RecordFields<R>::each(record, [&](const char* key, auto&, bool required) { fields.push_back({key, required}); });
        return fields;
    }();
    return info;
}

float to_f32(const JsonNumber& n)
{
    switch (n.kind) {
    // Integers convert straight from 64 bits, so they round once and not a second time by way of
    // double.
    case JsonNumber::Kind::U64: return static_cast<float>(n.u);
    case JsonNumber::Kind::I64: return static_cast<float>(n.i);
    case JsonNumber::Kind::F64: break;
    }
    // Round to nearest; beyond the largest float's rounding range is infinite.
    // (A plain cast of such a double is undefined behaviour in C++.)
    if (std::fabs(n.f) >= 0x1.ffffffp127)
        return n.f > 0 ? HUGE_VALF : -HUGE_VALF;
    // The limit tested above is the midpoint between the largest float, 0x1.fffffep127, and 2^128.
    // A tie there rounds to even, which is upward, so equality already counts as infinite.
    return static_cast<float>(n.f);
}

// Maps text onto C++ types by overload: value() picks the reader for a member's type, and record()
// comes back to value() through field(). Nesting thus follows the C++ types, while unknown values
// go to ignore_value, which does not recurse. A method that returns false has left the output
// possibly half filled, and callers must stop at once so that the first error stands.
struct Mapper {
    JsonReader r;

    // Both arguments are borrowed: the reader keeps pointers into the text and to err, so both
    // must outlive the Mapper.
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
        // parse_str appends, so whatever out already holds stays in front of the new text.
        return r.parse_str(out);
    }

    bool optional_text(std::optional<std::string>& out)
    {
        // One byte decides: after an n only null is possible, so a misspelling such as `nope` is
        // reported by parse_ident and not as a wrong type.
        if (r.skip_ws() == 'n') {
            ++r.p;
            out.reset();
            return r.parse_ident("ull");
        }
        // Starts from an empty string, dropping any earlier value that parse_str would otherwise
        // append to.
        out.emplace();
        return text(*out);
    }

    bool number(JsonNumber& n, const char* expected)
    {
        int c = r.skip_ws();
        if (c < 0)
            return eof_value();
        // parse_number wants the sign already consumed and learns of it through its first
        // argument.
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
            // 255 is stored; 256 gives "invalid value: integer `256`, expected u8".
            if (n.u > 255)
                return r.fail_custom("invalid value: integer `" + std::to_string(n.u) + "`, expected u8");
            out = static_cast<uint8_t>(n.u);
            return true;
        case JsonNumber::Kind::I64:
            return r.fail_custom("invalid value: integer `" + std::to_string(n.i) + "`, expected u8");
        case JsonNumber::Kind::F64: break;
        }
        // A floating-point number is refused whatever its value, as a wrong type and not as a
        // value out of range.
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
        // No comma is due before the first element. For `[4,5]` the calls return 1 at the 4, 1
        // after consuming the comma, then 0 at the bracket. In `[,4]` the first call returns 1 at
        // the comma, and the element's own reader refuses it.
        if (first) {
            first = false;
            return 1;
        }
        if (c != ',')
            return r.fail_peek(JsonCode::ExpectedListCommaOrEnd), -1;
        ++r.p;
        // Looks past the comma so that `[4,]` is reported as a trailing comma and not as a bad
        // element.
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
            // After three colour components, `,]` is a trailing comma, while `,9]` or a comma at
            // the end of input is trailing characters.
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
                // Consumes the bracket so that the error position includes it. `[1,2]` fails here
                // with i = 2, giving "invalid length 2".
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
            // The element is default-constructed in place and then filled, so optional fields it
            // leaves out keep their defaults.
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

    bool value(std::string& out) { return text(out); }
    bool value(std::optional<std::string>& out) { return optional_text(out); }
    bool value(float& out) { return size(out); }
    bool value(Color& out) { return color(out); }
    template <class T>
    bool value(std::vector<T>& out)
    {
        // The lambda defers to the overload set, so a list can hold whatever value() accepts,
        // including records and other lists.
        return list(out, [this](T& element) { return value(element); });
    }
    template <ConfigRecord R>
    bool value(R& rec)
    {
        return record(rec);
    }

    // Field i of a record, as its table says.
    template <ConfigRecord R>
    bool field(R& rec, unsigned i)
    {
        // Members differ in type, so a run-time index cannot select one directly; the walk visits
        // them all and parses only number i. An index past the last would return false with no
        // error set, so callers keep i below the field count.
        unsigned k = 0;
        bool ok = false;
        RecordFields<R>::each(rec, [&](const char*, auto& member, bool) {
            if (k++ == i)
                ok = value(member);
        });
        return ok;
    }

    template <ConfigRecord R>
    bool record(R& rec)
    {
        const std::vector<FieldInfo>& fields = field_info<R>();
        const auto count = static_cast<unsigned>(fields.size());
        const char* name = RecordFields<R>::name;
        int c = r.skip_ws();
        if (c < 0)
            return eof_value();
        if (c == '[') {
            ++r.p;
            bool first = true;
            for (unsigned i = 0; i < count; ++i) {
                int h = has_next(first);
                if (h < 0)
                    return false;
                // has_next leaves the bracket in place, so it returns 0 again for each remaining
                // field. The array may therefore stop early if only optional fields are left;
                // otherwise the first required one is reported by its index.
                if (h == 0) {
                    if (!fields[i].required)
                        continue;  // takes its default
                    ++r.p;
                    return r.fail_custom("invalid length " + std::to_string(i) + ", expected struct " + name +
                                         " with " + std::to_string(count) + (count == 1 ? " element" : " elements"));
                }
                if (!field(rec, i))
                    return false;
            }
            return end_seq();
        }
        // The temporary string lives until the end of this full expression, which covers the call
        // that uses its c_str().
        if (c != '{')
            return r.invalid_type((std::string("struct ") + name).c_str());
        ++r.p;
        unsigned seen = 0;
        bool first = true;
        for (;;) {
            c = r.skip_ws();
            if (c < 0)
                return r.fail_peek(JsonCode::EofWhileParsingObject);
            if (c == '}')
                break;
            // A comma straight after the opening brace is not consumed here; it falls through to
            // the key check and is reported as a key that is not a string.
            if (c == ',' && !first) {
                ++r.p;
                c = r.skip_ws();
            } else if (first) {
                first = false;
            } else {
                return r.fail_peek(JsonCode::ExpectedObjectCommaOrEnd);
            }
            if (c != '"') {
                // A closing brace can only be met here after a comma, since the loop has already
                // ended on one without.
                if (c == '}')
                    return r.fail_peek(JsonCode::TrailingComma);
                return r.fail_peek(c < 0 ? JsonCode::EofWhileParsingValue : JsonCode::KeyMustBeAString);
            }
            ++r.p;
            std::string_view key;
            if (!r.parse_key(key))
                return false;
            unsigned i = 0;
            while (i < count && fields[i].key != key)
                ++i;
            // The value of an unknown key must still be well formed. Such keys get no bit in seen,
            // so repeating one is accepted.
            if (i == count) {
                if (!colon() || !r.ignore_value())
                    return false;
                continue;
            }
            // One bit per field index, so a record's table must not have more fields than unsigned
            // has bits.
            unsigned bit = 1u << i;
            if (seen & bit) {
                // Refused before its value; the reader has looked past the
                // whitespace that follows the key.
                if (r.skip_ws() == '}')
                    ++r.p;
                return r.fail_custom("duplicate field `" + std::string(fields[i].key) + "`");
            }
            seen |= bit;
            if (!colon() || !field(rec, i))
                return false;
        }
        ++r.p;  // the closing brace, where a missing field is reported
        // Reports the first missing field in declared order, whatever order the keys came in. An
        // absent optional field keeps the value rec arrived with.
        for (unsigned i = 0; i < count; ++i)
            if (fields[i].required && !(seen & (1u << i)))
                return r.fail_custom("missing field `" + std::string(fields[i].key) + "`");
        return true;
    }

    bool config(Config& c)
    {
        if (!record(c))
            return false;
        // Only whitespace may follow the one value.
        return r.skip_ws() < 0 || r.fail_peek(JsonCode::TrailingCharacters);
    }
};

}  // namespace

ConfigResult parse_config(std::string_view bytes)
{
    ConfigResult result;
    // Checked before any parsing because the reader leaves UTF-8 validity to its caller. This
    // error carries no line or column.
    if (!json_valid_utf8(bytes)) {
        result.error.kind = ConfigError::Kind::Utf8;
        result.error.message = "stream did not contain valid UTF-8";
        return result;
    }
    JsonError err;
    Mapper m(bytes, err);
    // Filled locally and moved out only on success, so a half-read configuration never reaches the
    // caller.
    Config config;
    if (m.config(config)) {
        result.config = std::move(config);
        return result;
    }
    // Until now err holds only a byte offset; line and column are derived from it here, before
    // they are copied.
    json_locate(bytes, err);
    result.error.kind = ConfigError::Kind::Json;
    result.error.message = std::move(err.message);
    result.error.line = err.line;
    result.error.column = err.column;
    return result;
}
