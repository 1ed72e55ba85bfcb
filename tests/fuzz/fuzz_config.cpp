// libFuzzer target over the configuration loader.
//
// Besides "no crash, no leak, no undefined behaviour" it checks what must
// hold for every input:
//   - a loaded configuration dumps to a line that loads again to the same dump;
//   - the UTF-8 verdict matches a plain byte-by-byte reference check;
//   - a JSON error points inside the input: a real line, a column within it;
//   - the syntax-only check agrees with the loader where it must.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/config.h"
#include "config/json_reader.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_config check failed: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Slow and obvious on purpose: the loader's own check takes shortcuts.
bool reference_utf8(std::string_view s) {
    size_t i = 0, n = s.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(s[i]);
        size_t len;
        uint32_t cp;
        if (b < 0x80) { ++i; continue; }
        else if (b >= 0xC2 && b <= 0xDF) { len = 2; cp = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { len = 3; cp = b & 0x0F; }
        else if (b >= 0xF0 && b <= 0xF4) { len = 4; cp = b & 0x07; }
        else return false;
        if (n - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Byte length of line `line` (from 1), without its line feed; npos when the
// input has no such line.
size_t line_length(std::string_view s, size_t line) {
    size_t start = 0;
    for (size_t l = 1; l < line; ++l) {
        size_t nl = s.find('\n', start);
        if (nl == std::string_view::npos) return std::string_view::npos;
        start = nl + 1;
    }
    size_t end = s.find('\n', start);
    return (end == std::string_view::npos ? s.size() : end) - start;
}

void check_position(std::string_view bytes, size_t line, size_t column, const std::string& what) {
    if (line < 1) fail("JSON error on line 0", what);
    size_t len = line_length(bytes, line);
    if (len == std::string_view::npos) fail("JSON error past the last line", what);
    if (column > len) fail("JSON error column beyond its line", what);
}

bool is_syntax_message(const std::string& m) {
    for (int c = 0; c <= static_cast<int>(JsonCode::UnexpectedEndOfHexEscape); ++c)
        if (m == json_code_message(static_cast<JsonCode>(c))) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool utf8 = reference_utf8(bytes);
    if (json_valid_utf8(bytes) != utf8)
        fail("UTF-8 check disagrees with the reference", utf8 ? "valid" : "invalid");

    ConfigResult result = parse_config(bytes);
    JsonError syntax_error;
    bool syntax_ok = utf8 && json_check_syntax(bytes, syntax_error);

    if (result.config) {
        if (!utf8) fail("loaded bytes that are not UTF-8", std::string(bytes));
        if (!syntax_ok) fail("loaded a file the syntax check refuses", std::string(bytes));
        std::string dump = dump_config(*result.config);
        // An infinite size dumps as 1e999, which no JSON reader takes back.
        const Sizes& z = result.config->settings.visuals.sizes;
        for (float v : {z.window_width, z.window_height, z.heading_font_size, z.item_font_size,
                        z.spacing, z.padding})
            if (std::isinf(v)) return 0;
        ConfigResult again = parse_config(dump);
        if (!again.config) fail("dump does not load again", dump + " -> " + render_config_error(again.error));
        std::string dump2 = dump_config(*again.config);
        if (dump2 != dump) fail("dump changes on reload", dump + " -> " + dump2);
        return 0;
    }

    const ConfigError& e = result.error;
    std::string line = render_config_error(e);
    if (line.empty() || line.find('\n') != std::string::npos)
        fail("error is not one line", line);
    switch (e.kind) {
    case ConfigError::Kind::Utf8:
        if (utf8) fail("valid UTF-8 refused as not UTF-8", line);
        break;
    case ConfigError::Kind::Json:
        if (!utf8) fail("bytes that are not UTF-8 reached the JSON reader", line);
        check_position(bytes, e.line, e.column, line);
        break;
    case ConfigError::Kind::Os:
        fail("parsing bytes gave an operating-system error", line);
    }
    if (utf8 && !syntax_ok)
        check_position(bytes, syntax_error.line, syntax_error.column, "syntax: " + syntax_error.message);

    // A syntax error the loader meets lies in text that the syntax check
    // reads too, so that check must refuse the file as well (not always with
    // the same message: a trailing comma in a skipped object reads as a key
    // error). Exceptions: a skipped number is not range-checked, skipped
    // strings do not pair surrogate escapes ("\uD800\n" is fine there), and
    // "trailing characters" is also a mapping error (a fourth colour
    // component, a record array too long).
    static const std::string_view unchecked_when_skipped[] = {
        "number out of range", "trailing characters", "lone leading surrogate in hex escape",
        "invalid unicode code point", "unexpected end of hex escape"};
    if (e.kind == ConfigError::Kind::Json && is_syntax_message(e.message) && syntax_ok) {
        bool exempt = false;
        for (std::string_view m : unchecked_when_skipped) exempt = exempt || e.message == m;
        if (!exempt) fail("loader reports a syntax error the syntax check does not see", line);
    }
    return 0;
}
