/*
 * Reads JSON text with a cursor `p` that moves towards `end`, either building values (the parse
 * methods) or only checking their syntax (the ignore methods). Most of these methods start after
 * the byte that selected them, such as an opening quote or a minus sign, has been consumed. At the
 * first failure a fail method stores a message and a byte offset in `err` and returns false, which
 * callers pass straight up. json_locate later turns that offset into a line and a column, so the
 * reader never counts lines as it goes.
 */
#include "config/json_reader.h"
#include "text/utf8.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


const char* json_code_message(JsonCode code)
{
    // There is no default label, so a compiler can warn when a new code has no text; the return
    // after the switch serves values outside the enum.
    switch (code) {
    case JsonCode::EofWhileParsingList: return "EOF while parsing a list";
    case JsonCode::EofWhileParsingObject: return "EOF while parsing an object";
    case JsonCode::EofWhileParsingString: return "EOF while parsing a string";
    case JsonCode::EofWhileParsingValue: return "EOF while parsing a value";
    case JsonCode::ExpectedColon: return "expected `:`";
    case JsonCode::ExpectedListCommaOrEnd: return "expected `,` or `]`";
    case JsonCode::ExpectedObjectCommaOrEnd: return "expected `,` or `}`";
    case JsonCode::ExpectedSomeIdent: return "expected ident";
    case JsonCode::ExpectedSomeValue: return "expected value";
    case JsonCode::InvalidEscape: return "invalid escape";
    case JsonCode::InvalidNumber: return "invalid number";
    case JsonCode::NumberOutOfRange: return "number out of range";
    case JsonCode::InvalidUnicodeCodePoint: return "invalid unicode code point";
    case JsonCode::ControlCharacterWhileParsingString:
        return "control character (\\u0000-\\u001F) found while parsing a string";
    case JsonCode::KeyMustBeAString: return "key must be a string";
    case JsonCode::LoneLeadingSurrogateInHexEscape: return "lone leading surrogate in hex escape";
    case JsonCode::TrailingComma: return "trailing comma";
    case JsonCode::TrailingCharacters: return "trailing characters";
    case JsonCode::UnexpectedEndOfHexEscape: return "unexpected end of hex escape";
    }
    return "invalid JSON";
}

// ---------------------------------------------------------------------------
// UTF-8

bool json_valid_utf8(std::string_view text)
{
    return utf8_valid(text);
}

// ---------------------------------------------------------------------------
// Positions

void json_locate(std::string_view text, JsonError& err)
{
    size_t off = err.offset < text.size() ? err.offset : text.size();
    size_t line_start = 0;
    size_t line = 1;
    const char* d = text.data();
    for (const void* nl; (nl = std::memchr(d + line_start, '\n', off - line_start)) != nullptr;) {
        line_start = static_cast<size_t>(static_cast<const char*>(nl) - d) + 1;
        ++line;
    }
    err.line = line;
    err.column = off - line_start;
}

// ---------------------------------------------------------------------------
// Descriptions of values met

template <class T>
static void shortest_digits_of(T v, std::string& digits, long& point)
{
    // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so
    // to_chars cannot run out of room and its error code is not tested.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(r.ptr - buf));
    size_t epos = sci.find('e');
    digits.clear();
    for (char c : sci.substr(0, epos))
        if (c != '.')
            digits += c;
    int exp = 0;
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over first.
    std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+'), sci.data() + sci.size(), exp);
    // `point` is where the decimal point falls, counted from the first digit: 420 is written
    // 4.2e+02, which gives digits "42" and point 3.
    point = static_cast<long>(exp) + 1;
}

// The two overloads must stay apart: a float widened to double would get the digits of the double,
// 0.10000000149011612 instead of 0.1.
void shortest_digits(double v, std::string& digits, long& point) { shortest_digits_of(v, digits, point); }
void shortest_digits(float v, std::string& digits, long& point) { shortest_digits_of(v, digits, point); }

std::string json_plain_double(double v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    std::string out;
    if (std::signbit(v))
        out += '-';
    std::string digits;
    long point = 0;
    shortest_digits(std::fabs(v), digits, point);
    long n = static_cast<long>(digits.size());
    // 0.05 has digits "5" and point -1, so one zero goes between "0." and the digits.
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else if (point >= n) {
        out += digits;
        out.append(static_cast<size_t>(point - n), '0');
    } else {
        out.append(digits, 0, static_cast<size_t>(point));
        out += '.';
        out.append(digits, static_cast<size_t>(point));
    }
    return out;
}

std::string json_describe_number(const JsonNumber& n)
{
    switch (n.kind) {
    case JsonNumber::Kind::U64: return "integer `" + std::to_string(n.u) + "`";
    case JsonNumber::Kind::I64: return "integer `" + std::to_string(n.i) + "`";
    case JsonNumber::Kind::F64: break;
    }
    return "floating point `" + json_plain_double(n.f) + "`";
}

// Characters shown as \u{...}: controls, format characters and separators
// other than the plain space, which would be invisible or confusing in a
// one-line message.
static bool invisible(uint32_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD)
        return true;
    // Nothing between U+00AE and U+05FF is listed, so common letters skip the long test below.
    if (c < 0x600)
        return false;
    return (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x2064) ||
           (c >= 0x2066 && c <= 0x206F) || c == 0x3000 || (c >= 0xE000 && c <= 0xF8FF) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || c == 0x110BD || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
           (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F) || c >= 0xF0000;
}

std::string json_describe_string(std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "string \"";
    out.reserve(s.size() + 10);
    auto u = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        // `cp` starts as the raw byte and `len` is forced to at least 1 below, so the loop moves
        // forward even if decoding fails.
        char32_t cp = u[i];
        size_t len = utf8_decode(s, i, cp);
        if (len == 0)
            len = 1;  // never: the text was checked before parsing
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case 0: out += "\\0"; break;
        default:
            if (invisible(cp)) {
                out += "\\u{";
                bool started = false;
                for (int shift = 20; shift >= 0; shift -= 4) {
                    unsigned d = (cp >> shift) & 0xF;
                    if (d || started || shift == 0) {
                        out += hex[d];
                        started = true;
                    }
                }
                out += '}';
            } else {
                out.append(s.data() + i, len);
            }
        }
        i += len;
    }
    out += '"';
    return out;
}

// ---------------------------------------------------------------------------
// The reader

bool JsonReader::fail(JsonCode code)
{
    // The offset is the number of bytes consumed, so this suits callers that have already stepped
    // past the byte at fault; fail_peek is for those that have only looked at it.
    err->message = json_code_message(code);
    err->offset = static_cast<size_t>(p - begin);
    return false;
}

bool JsonReader::fail_peek(JsonCode code)
{
    err->message = json_code_message(code);
    // Counts the byte under the cursor as if it were consumed, so the column lands on it. At the
    // end of the text there is no such byte to add.
    err->offset = static_cast<size_t>(p - begin) + (p < end ? 1 : 0);
    return false;
}

bool JsonReader::fail_custom(std::string message)
{
    err->message = std::move(message);
    err->offset = static_cast<size_t>(p - begin);
    return false;
}

// Matches the rest of a literal whose first letter the caller has consumed. What follows is not
// looked at: in "nullx" this succeeds, and the x is left for the next step to refuse.
bool JsonReader::parse_ident(const char* rest)
{
    for (; *rest; ++rest) {
        if (p == end)
            return fail(JsonCode::EofWhileParsingValue);
        // The cursor moves before the comparison, so a wrong letter is counted in the error
        // offset.
        if (*p++ != *rest)
            return fail(JsonCode::ExpectedSomeIdent);
    }
    return true;
}

// First byte at or after p that ends a plain run of string bytes: a quote, a
// backslash or a control character; end when there is none.
static const char* scan_string(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i ctl = _mm_set1_epi8(0x1F);
    // At least 16 bytes must remain, so the load never reads beyond `end`.
    while (end - p >= 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // SSE2 has no unsigned "less than" for bytes. The larger of the byte and 0x1F equals 0x1F
        // just when the byte is a control character, and bytes from 0x80 up are not mistaken for
        // negative ones.
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                   _mm_cmpeq_epi8(_mm_max_epu8(v, ctl), ctl));
        int mask = _mm_movemask_epi8(hit);
        // The lowest set bit is the first matching byte. The count of trailing zeros is undefined
        // for 0, so the mask must be tested first.
        if (mask)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#else
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        // XOR turns a matching byte into zero, and subtracting 1 from a zero byte sets its high
        // bit. The borrow can also mark a byte above a real match, so a hit only says that the
        // block holds one; the byte loop below finds where.
        uint64_t q = w ^ (ones * '"'), b = w ^ (ones * '\\');
        uint64_t hit = ((q - ones) & ~q) | ((b - ones) & ~b) | ((w - ones * 0x20) & ~w);
        if (hit & highs)
            break;
        p += 8;
    }
#endif
    while (p < end) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20)
            return p;
        ++p;
    }
    return p;
}

static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool JsonReader::decode_hex(uint16_t& v)
{
    // Fewer than four bytes left counts as the end of the text, whatever they are: with only `12"`
    // remaining, the error is an unfinished string, not a bad escape.
    if (end - p < 4) {
        p = end;
        return fail(JsonCode::EofWhileParsingString);
    }
    unsigned n = 0;
    for (int k = 0; k < 4; ++k) {
        int h = hex_value(*p++);
        if (h < 0)
            return fail(JsonCode::InvalidEscape);
        n = (n << 4) | static_cast<unsigned>(h);
    }
    v = static_cast<uint16_t>(n);
    return true;
}

bool JsonReader::parse_escape(std::string& out)
{
    if (p == end)
        return fail(JsonCode::EofWhileParsingString);
    char c = *p++;
    switch (c) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return fail(JsonCode::InvalidEscape);
    }
    uint16_t n1;
    if (!decode_hex(n1))
        return false;
    if (n1 >= 0xDC00 && n1 <= 0xDFFF)
        return fail(JsonCode::LoneLeadingSurrogateInHexEscape);
    // Outside the surrogate range one unit is a whole code point.
    if (n1 < 0xD800 || n1 > 0xDBFF) {
        utf8_append(out, n1);
        return true;
    }
    // A leading surrogate must be followed by an escaped trailing one.
    if (p == end)
        return fail(JsonCode::EofWhileParsingString);
    if (*p++ != '\\')
        return fail(JsonCode::UnexpectedEndOfHexEscape);
    if (p == end)
        return fail(JsonCode::EofWhileParsingString);
    if (*p++ != 'u')
        return fail(JsonCode::UnexpectedEndOfHexEscape);
    uint16_t n2;
    if (!decode_hex(n2))
        return false;
    if (n2 < 0xDC00 || n2 > 0xDFFF)
        return fail(JsonCode::LoneLeadingSurrogateInHexEscape);
    utf8_append(out, ((static_cast<uint32_t>(n1 - 0xD800) << 10) | (n2 - 0xDC00u)) + 0x10000);
    return true;
}

// What each one-letter escape stands for; 0 for the others.
static constexpr auto simple_escape = [] {
    struct Table {
        // There is one entry for each value of an unsigned char, so any byte can be an index. No
        // escape here means the zero byte, which leaves 0 free to mark the rest, including u.
        char v[256] = {};
        constexpr char operator[](unsigned i) const { return v[i]; }
        constexpr void set(unsigned char letter, char meaning) { v[letter] = meaning; }
    } t;
    t.set('"', '"');
    t.set('\\', '\\');
    t.set('/', '/');
    t.set('b', '\b');
    t.set('f', '\f');
    t.set('n', '\n');
    t.set('r', '\r');
    t.set('t', '\t');
    return t;
}();

// Called after the opening quote; appends the decoded text to `out` and consumes the closing
// quote. A string without escapes is copied straight from the input. On failure `out` is left as
// it was, because escapes are decoded in `unescaped`; `out` must therefore not be that buffer
// itself.
bool JsonReader::parse_str(std::string& out)
{
    const char* start = p;
    p = scan_string(p, end);
    if (p < end && *p == '"') {
        out.append(start, p);
        ++p;
        return true;
    }
    // Escapes: unescape into a reused buffer, so the result is allocated once.
    std::string& buf = unescaped;
    buf.clear();
    for (;;) {
        if (p == end)
            return fail(JsonCode::EofWhileParsingString);
        char c = *p;
        if (c == '"') {
            buf.append(start, p);
            ++p;
            out += buf;
            return true;
        }
        if (c == '\\') {
            // The plain run before the backslash has to be saved first, since `start` is moved
            // past the escape afterwards.
            buf.append(start, p);
            ++p;
            // The one-letter escapes inline; \u and errors in parse_escape.
            char simple = p < end ? simple_escape[static_cast<unsigned char>(*p)] : 0;
            if (simple) {
                buf += simple;
                ++p;
            } else if (!parse_escape(buf)) {
                return false;
            }
            start = p;
            p = scan_string(p, end);
            continue;
        }
        // scan_string stops only at a quote, a backslash, a control character or the end, so this
        // is a control character. It is consumed to put the error on it.
        ++p;
        return fail(JsonCode::ControlCharacterWhileParsingString);
    }
}

bool JsonReader::parse_key(std::string_view& key)
{
    const char* start = p;
    const char* q = scan_string(p, end);
    if (q < end && *q == '"') {
        // Without escapes the key is a view into the input and nothing is copied.
        key = std::string_view(start, static_cast<size_t>(q - start));
        p = q + 1;
        return true;
    }
    // `p` has not moved, so parse_str reads the key again from its start. The resulting view
    // points into `scratch` and lasts only until the next key with an escape overwrites it, so a
    // caller must be done with it by then.
    scratch.clear();
    if (!parse_str(scratch))
        return false;
    key = scratch;
    return true;
}

// Skipped strings are not checked for paired surrogates: only their syntax counts.
bool JsonReader::ignore_str()
{
    for (;;) {
        p = scan_string(p, end);
        if (p == end)
            return fail(JsonCode::EofWhileParsingString);
        char c = *p;
        if (c == '"') {
            ++p;
            return true;
        }
        if (c != '\\')
            return fail(JsonCode::ControlCharacterWhileParsingString);
        ++p;
        if (p == end)
            return fail(JsonCode::EofWhileParsingString);
        switch (*p++) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
        case 'u': {
            uint16_t ignored;
            if (!decode_hex(ignored))
                return false;
            break;
        }
        default: return fail(JsonCode::InvalidEscape);
        }
    }
}

// Includes the bounds check, so the digit loops below can stop at the end of the text without
// testing for it.
static bool is_digit(const char* p, const char* end) { return p < end && *p >= '0' && *p <= '9'; }

// A skipped number is only checked for syntax: it is never out of range.
bool JsonReader::ignore_number()
{
    if (p == end)
        return fail(JsonCode::InvalidNumber);
    char c = *p++;
    if (c == '0') {
        // A leading zero must stand alone: 01 is refused, with the error on the 1.
        if (is_digit(p, end))
            return fail_peek(JsonCode::InvalidNumber);
    } else if (c >= '1' && c <= '9') {
        while (is_digit(p, end))
            ++p;
    } else {
        return fail(JsonCode::InvalidNumber);
    }
    if (p < end && *p == '.') {
        ++p;
        if (!is_digit(p, end))
            return fail_peek(JsonCode::InvalidNumber);
        while (is_digit(p, end))
            ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (p == end)
            return fail(JsonCode::InvalidNumber);
        // The cursor moves even when the test fails, so the error falls on the byte that should
        // have been a digit; the check above ensures there is one.
        if (!is_digit(p++, end))
            return fail(JsonCode::InvalidNumber);
        while (is_digit(p, end))
            ++p;
    }
    return true;
}

bool JsonReader::parse_number(bool positive, JsonNumber& out)
{
    // With a minus sign already consumed, the number's text starts one byte back, so that the
    // conversion in number_tail sees the sign.
    const char* start = positive ? p : p - 1;
    if (p == end)
        return fail(JsonCode::EofWhileParsingValue);
    char c = *p++;
    uint64_t sig = 0;
    if (c == '0') {
        if (is_digit(p, end))
            return fail_peek(JsonCode::InvalidNumber);
    } else if (c >= '1' && c <= '9') {
        sig = static_cast<uint64_t>(c - '0');
        while (is_digit(p, end)) {
            unsigned d = static_cast<unsigned>(*p - '0');
            // Tests for overflow before multiplying. 18446744073709551615 still fits, but with a
            // last digit of 6 the limit is (UINT64_MAX - 6) / 10 = 1844674407370955160, one less
            // than `sig`, so the number becomes a double.
            if (sig > (UINT64_MAX - d) / 10) {
                // Beyond 64 bits: the integer becomes a double.
                while (is_digit(p, end))
                    ++p;
                return number_tail(positive, start, sig, true, true, out);
            }
            sig = sig * 10 + d;
            ++p;
        }
    } else {
        return fail(JsonCode::InvalidNumber);
    }
    return number_tail(positive, start, sig, sig != 0, false, out);
}

// Finishes a number whose integer digits are read. `sig` is used only while the number stays an
// integer; a double is converted again from the text between `start` and `p`. `sig_nonzero`
// matters only when the exponent itself overflows.
bool JsonReader::number_tail(bool positive, const char* start, uint64_t sig, bool sig_nonzero, bool is_float,
                             JsonNumber& out)
{
    if (p < end && *p == '.') {
        ++p;
        const char* digits = p;
        while (is_digit(p, end)) {
            if (*p != '0')
                sig_nonzero = true;
            ++p;
        }
        if (p == digits)
            return fail_peek(p == end ? JsonCode::EofWhileParsingValue : JsonCode::InvalidNumber);
        is_float = true;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool positive_exp = true;
        if (p < end && (*p == '+' || *p == '-'))
            positive_exp = *p++ == '+';
        if (p == end)
            return fail(JsonCode::EofWhileParsingValue);
        char d = *p++;
        if (d < '0' || d > '9')
            return fail(JsonCode::InvalidNumber);
        int32_t exp = d - '0';
        while (is_digit(p, end)) {
            int digit = *p++ - '0';
            // 1e99999999999 is refused, while 0e99999999999 and 1e-99999999999 become zero with
            // the number's sign. The remaining digits are still consumed, so the cursor ends after
            // the number.
            if (exp > (INT32_MAX - digit) / 10) {
                // An exponent beyond 32 bits: infinite unless the value is zero or tiny.
                if (sig_nonzero && positive_exp)
                    return fail(JsonCode::NumberOutOfRange);
                while (is_digit(p, end))
                    ++p;
                out.kind = JsonNumber::Kind::F64;
                out.f = positive ? 0.0 : -0.0;
                return true;
            }
            exp = exp * 10 + digit;
        }
        is_float = true;
    }

    if (!is_float) {
        if (positive) {
            out.kind = JsonNumber::Kind::U64;
            out.u = sig;
        } else {
            // -0 and integers below the 64-bit range are floating point.
            int64_t neg = static_cast<int64_t>(0 - sig);
            // The negation is done in unsigned arithmetic, then read as signed. 2^63 gives the
            // lowest 64-bit integer and stays one; 2^63 + 1 wraps to a positive value and so
            // becomes a double, as does 0, which keeps its sign as -0.0.
            if (neg >= 0) {
                out.kind = JsonNumber::Kind::F64;
                out.f = -static_cast<double>(sig);
            } else {
                out.kind = JsonNumber::Kind::I64;
                out.i = neg;
            }
        }
        return true;
    }

    double v = 0;
    // from_chars ignores the locale. It reports overflow and underflow with the same error and
    // leaves `v` unchanged, so the code below has to tell them apart.
    auto r = std::from_chars(start, p, v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: find the decimal magnitude.
        const char* s = start + (positive ? 0 : 1);
        // `magnitude` is the position of the decimal point relative to the first nonzero digit.
        // 1e400 gives 1 + 400 = 401 and is refused; 0.001e-400 gives -2 - 400 = -402 and becomes
        // zero.
        long magnitude = 0;
        bool seen = false;
        for (; s < p && *s != '.' && *s != 'e' && *s != 'E'; ++s)
            if (seen || *s != '0')
                seen = true, ++magnitude;
        if (!seen && s < p && *s == '.')
            for (++s; s < p && *s == '0'; ++s)
                --magnitude;
        while (s < p && *s != 'e' && *s != 'E')
            ++s;
        if (s < p) {
            long e = 0;
            // The exponent was already held to 32 bits above, so it fits a long.
            std::from_chars(s + 1 + (s[1] == '+'), p, e);
            magnitude += e;
        }
        if (magnitude > 0)
            return fail(JsonCode::NumberOutOfRange);
        v = positive ? 0.0 : -0.0;
    } else if (r.ec != std::errc() || r.ptr != p) {
        return fail(JsonCode::InvalidNumber);
    }
    out.kind = JsonNumber::Kind::F64;
    out.f = v;
    return true;
}

// Checks one value of any depth without recursion: `stack` holds the open brackets, so deep
// nesting costs heap memory, not call stack. Each turn of the outer loop reads one value, then the
// closing brackets and the comma after it, and in an object also the next key and colon.
bool JsonReader::ignore_value()
{
    stack.clear();
    for (;;) {
        int c = skip_ws();
        int frame = 0;
        switch (c) {
        case -1: return fail_peek(JsonCode::EofWhileParsingValue);
        case 'n': ++p; if (!parse_ident("ull")) return false; break;
        case 't': ++p; if (!parse_ident("rue")) return false; break;
        case 'f': ++p; if (!parse_ident("alse")) return false; break;
        case '-': ++p; if (!ignore_number()) return false; break;
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
            if (!ignore_number())
                return false;
            break;
        case '"': ++p; if (!ignore_str()) return false; break;
        case '[': case '{':
            ++p;
            stack += static_cast<char>(c);
            frame = c;
            break;
        default: return fail_peek(JsonCode::ExpectedSomeValue);
        }

        // `frame` is nonzero here only if a bracket was just opened. No comma may follow directly
        // then, so "[,1]" fails when the next turn looks for a value.
        bool accept_comma = frame == 0;
        if (frame == 0) {
            if (stack.empty())
                return true;
            frame = stack.back();
        }
        // After a value: a comma, or closing brackets.
        for (;;) {
            c = skip_ws();
            if (c == ',' && accept_comma) {
                ++p;
                break;
            }
            if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
                ++p;
                stack.pop_back();
                if (stack.empty())
                    return true;
                // A closed container is itself a finished value of the one around it, so a comma
                // or another closing bracket may follow.
                frame = stack.back();
                accept_comma = true;
                continue;
            }
            if (c < 0)
                return fail_peek(frame == '[' ? JsonCode::EofWhileParsingList : JsonCode::EofWhileParsingObject);
            if (accept_comma)
                return fail_peek(frame == '[' ? JsonCode::ExpectedListCommaOrEnd : JsonCode::ExpectedObjectCommaOrEnd);
            // Reached only right after an opening bracket, when the next byte does not close it:
            // the first element or key starts here.
            break;
        }
        // After "{" or a comma in an object a key must follow, so `{"a":1,}` fails here on the
        // closing brace; in a list, "[1,]" fails at the top of the loop instead.
        if (frame == '{') {
            c = skip_ws();
            if (c == '"')
                ++p;
            else
                return fail_peek(c < 0 ? JsonCode::EofWhileParsingObject : JsonCode::KeyMustBeAString);
            if (!ignore_str())
                return false;
            c = skip_ws();
            if (c == ':')
                ++p;
            else
                return fail_peek(c < 0 ? JsonCode::EofWhileParsingObject : JsonCode::ExpectedColon);
        }
    }
}

// Reads the value that was found so that the message can describe it, such as "invalid type:
// integer `5`, expected ..." with the caller's words at the end. If that value is itself
// malformed, its syntax error is reported instead. Always returns false.
bool JsonReader::invalid_type(const char* expected)
{
    std::string found;
    switch (peek()) {
    case 'n':
        ++p;
        if (!parse_ident("ull"))
            return false;
        found = "null";
        break;
    case 't':
        ++p;
        if (!parse_ident("rue"))
            return false;
        found = "boolean `true`";
        break;
    case 'f':
        ++p;
        if (!parse_ident("alse"))
            return false;
        found = "boolean `false`";
        break;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
        bool positive = *p != '-';
        if (!positive)
            ++p;
        JsonNumber n;
        if (!parse_number(positive, n))
            return false;
        found = json_describe_number(n);
        break;
    }
    case '"': {
        ++p;
        std::string s;
        if (!parse_str(s))
            return false;
        found = json_describe_string(s);
        break;
    }
    // A bracket is described before it is consumed.
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: return fail_peek(JsonCode::ExpectedSomeValue);
    }
    return fail_custom("invalid type: " + found + ", expected " + expected);
}

// Checks that the text is one JSON value with nothing but whitespace after it. Numbers too large
// for a double pass, as only their syntax is checked. `err` gets its line and column only on
// failure, once the offset is final.
bool json_check_syntax(std::string_view text, JsonError& err)
{
    JsonReader r(text, err);
    bool ok = r.ignore_value();
    if (ok && r.skip_ws() >= 0)
        ok = r.fail_peek(JsonCode::TrailingCharacters);
    if (!ok)
        json_locate(text, err);
    return ok;
}
