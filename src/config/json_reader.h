// A strict JSON reader (RFC 8259) over a byte buffer, built to map text onto
// records in one pass: no document tree, first error wins.
//
// Messages and positions are the ones users of this file format already know
// from its earlier readers, word for word. An error's position is the number of bytes the
// reader had examined when it gave up; line and column are worked out from it
// only when an error is reported, so the fast path counts nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct JsonError {
    std::string message;
    size_t offset = 0;  // bytes examined
    size_t line = 0;    // from 1
    size_t column = 0;  // bytes from 1; 0 = the last byte examined ended the previous line
};

// Syntax errors. Custom (mapping) errors carry their own text.
enum class JsonCode : uint8_t {
    EofWhileParsingList,
    EofWhileParsingObject,
    EofWhileParsingString,
    EofWhileParsingValue,
    ExpectedColon,
    ExpectedListCommaOrEnd,
    ExpectedObjectCommaOrEnd,
    ExpectedSomeIdent,
    ExpectedSomeValue,
    InvalidEscape,
    InvalidNumber,
    NumberOutOfRange,
    InvalidUnicodeCodePoint,
    ControlCharacterWhileParsingString,
    KeyMustBeAString,
    LoneLeadingSurrogateInHexEscape,
    TrailingComma,
    TrailingCharacters,
    UnexpectedEndOfHexEscape,
};

const char* json_code_message(JsonCode code);

// Whole-buffer UTF-8 check (no overlong forms, no surrogates, nothing above U+10FFFF).
bool json_valid_utf8(std::string_view text);

// Fills line and column from offset.
void json_locate(std::string_view text, JsonError& err);

// Is the text exactly one well-formed JSON value (with surrounding
// whitespace)? The same code that skips unknown values; fills err (with line
// and column) when not. The caller checks UTF-8 first.
bool json_check_syntax(std::string_view text, JsonError& err);

struct JsonNumber {
    enum class Kind : uint8_t { U64, I64, F64 };
    Kind kind = Kind::U64;
    uint64_t u = 0;
    int64_t i = 0;
    double f = 0;
};

// "{found}" texts: `integer `5``, `floating point `1.5``, `string "a\"b"`.
std::string json_describe_number(const JsonNumber& n);
std::string json_describe_string(std::string_view s);

// Shortest decimal text that reads back as the same double, without exponent.
std::string json_plain_double(double v);

// The shortest decimal digits that read back as the same finite, positive
// value, and where its decimal point goes: v = 0.DIGITS x 10^point.
void shortest_digits(double v, std::string& digits, long& point);
void shortest_digits(float v, std::string& digits, long& point);

struct JsonReader {
    const char* begin = nullptr;
    const char* p = nullptr;
    const char* end = nullptr;
    JsonError* err = nullptr;
    std::string scratch;    // unescaped keys
    std::string unescaped;  // strings with escapes, before they are stored
    std::string stack;    // open brackets while skipping a value

    JsonReader(std::string_view text, JsonError& e)
        : begin(text.data()), p(text.data()), end(text.data() + text.size()), err(&e) {}

    int peek() const { return p < end ? static_cast<unsigned char>(*p) : -1; }

    // Skips whitespace; returns the next byte, not consumed, or -1 at the end.
    int skip_ws()
    {
        while (p < end) {
            char c = *p;
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
                ++p;
            else
                return static_cast<unsigned char>(c);
        }
        return -1;
    }

    // Error at the last byte consumed.
    bool fail(JsonCode code);
    // Error that includes the byte being looked at, if any.
    bool fail_peek(JsonCode code);
    // Mapping error at the last byte consumed.
    bool fail_custom(std::string message);

    // The rest of `null`, `true` or `false` after its first byte.
    bool parse_ident(const char* rest);
    // A string after its opening quote, unescaped into out (appended).
    bool parse_str(std::string& out);
    // A key after its opening quote: a view of the raw bytes, or of scratch
    // when it has escapes.
    bool parse_key(std::string_view& key);
    // A number; the minus sign, if any, already consumed.
    bool parse_number(bool positive, JsonNumber& out);
    // Skips one value of any shape and depth, without recursion.
    bool ignore_value();
    // The value at the cursor is not what `expected` wants: describe it, or
    // report the syntax error met while reading it.
    bool invalid_type(const char* expected);

private:
    bool ignore_str();
    bool ignore_number();
    bool parse_escape(std::string& out);
    bool decode_hex(uint16_t& v);
    bool number_tail(bool positive, const char* start, uint64_t sig, bool sig_nonzero, bool is_float,
                     JsonNumber& out);
};
