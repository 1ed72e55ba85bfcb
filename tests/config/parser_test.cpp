// The loader on texts the case corpus does not show: extreme nesting, number
// limits, surrogates in skipped text, the texts of values met, dump forms.
#include "config/config.h"
#include "config/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A complete configuration; `sizes_tail` lands after the last size (inside
// the Sizes object) and `extra` after the last key of the root object.
std::string config_text(const std::string& padding = "12", const std::string& extra = "")
{
    return R"({"run_items":{"tools":[{"name":"T","validate_path":"/bin/sh","cmd":"sh"}],"games":[{"name":"G"}]},)"
           R"("settings":{"visuals":{"colors":{"background":[1,2,3],"text":[4,5,6],"selected":[7,8,9],)"
           R"("available":[10,11,12],"missing":[13,14,15]},"sizes":{"window_width":420,"window_height":320,)"
           R"("heading_font_size":28,"item_font_size":18,"spacing":8,"padding":)" +
           padding + R"(}},"paths":{"steam":"/usr/bin/steam"}})" + extra + "}";
}

// Folds both outcomes into one string, so a single comparison covers success and the exact error
// text.
std::string error_of(const std::string& text)
{
    ConfigResult r = parse_config(text);
    return r.config ? std::string("loaded") : render_config_error(r.error);
}

TEST(Parser, UnknownValuesOfAMillionLevelsAreSkippedWithoutRecursion)
{
    // Deep enough that a parser using one call per level would be expected to run out of stack.
    const size_t depth = 1000000;
    std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    // "deep" is not a key of the root record, so its value takes the skipping path.
    EXPECT_EQ(error_of(config_text("12", ",\"deep\":" + arrays)), "loaded");

    std::string objects;
    for (size_t i = 0; i < depth; ++i)
        objects += "{\"k\":";
    // The innermost key needs a value; after it, one brace closes each of the opened objects.
    objects += "null";
    objects.append(depth, '}');
    EXPECT_EQ(error_of(config_text("12", ",\"deep\":" + objects)), "loaded");

    JsonError err;
    EXPECT_TRUE(json_check_syntax(arrays, err)) << err.message;

    // Left open: the end of the text is reached inside the innermost list.
    std::string open = "{\"x\":" + std::string(depth, '[');
    // The reported column equals the text's length, which is the position of the last byte read.
    EXPECT_EQ(error_of(open), "EOF while parsing a list at line 1 column " + std::to_string(open.size()));
    EXPECT_FALSE(json_check_syntax(std::string(depth, '['), err));
    EXPECT_EQ(err.message, "EOF while parsing a list");
}

// One text for the padding value and what must come of it. A null error means that it loads as
// value; otherwise value is ignored and the error and column count.
struct SizeCase {
    const char* text;
    float value;  // when loaded
    const char* error;  // otherwise: message, column counted from the value's first byte (1-based)
    size_t column;
};

class SizeNumbers : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeNumbers, LoadOrFailAtTheRightByte)
{
    const SizeCase& c = GetParam();
    std::string text = config_text(c.text);
    ConfigResult r = parse_config(text);
    if (!c.error) {
        ASSERT_TRUE(r.config) << render_config_error(r.error);
        float got = r.config->settings.visuals.sizes.padding;
        // Negative and positive zero compare equal, so the sign bit is checked as well; without it
        // "-1e-400" could lose its sign unnoticed.
        if (std::isinf(c.value) || c.value == 0)
            EXPECT_TRUE(got == c.value && std::signbit(got) == std::signbit(c.value)) << got;
        else
            EXPECT_EQ(got, c.value);
        return;
    }
    ASSERT_FALSE(r.config) << c.text;
    // The 10 is the length of "padding": with its quotes and colon, so start is the zero-based
    // index of the value. Adding a column counted from 1 gives the column in the line, and column
    // 0 means the colon just before the value.
    size_t start = text.find("\"padding\":") + 10;
    EXPECT_EQ(render_config_error(r.error),
              std::string(c.error) + " at line 1 column " + std::to_string(start + c.column));
}

// 16777217 is 2^24 + 1, which a float cannot hold, so it rounds to 16777216. 1e39 fits a double
// but not a float and loads as infinity, while 1.8e308 exceeds even a double and is refused. In
// 1e99999999999 the tenth digit of the exponent takes it past 32 bits, and that digit is byte 12.
// For "1." the error is at byte 3, the brace that follows the value, and for "nan" at byte 2,
// where "null" would need a u.
INSTANTIATE_TEST_SUITE_P(
    Limits, SizeNumbers,
    ::testing::Values(
        SizeCase{"16777217", 16777216.0f, nullptr, 0},
        SizeCase{"0.1", 0.1f, nullptr, 0},
        SizeCase{"1e-50", 0.0f, nullptr, 0},
        SizeCase{"-1e-400", -0.0f, nullptr, 0},
        SizeCase{"1e39", HUGE_VALF, nullptr, 0},
        SizeCase{"1.7976931348623157e308", HUGE_VALF, nullptr, 0},
        SizeCase{"99999999999999999999999", 1e23f, nullptr, 0},
        // An exponent past 32 bits is zero for a zero or tiny value ...
        SizeCase{"0e99999999999", 0.0f, nullptr, 0},
        SizeCase{"0.000e99999999999", 0.0f, nullptr, 0},
        SizeCase{"5e-99999999999", 0.0f, nullptr, 0},
        // ... and out of range at the digit that overflowed otherwise.
        SizeCase{"1e99999999999", 0, "number out of range", 12},
        SizeCase{"1.8e308", 0, "number out of range", 7},
        SizeCase{"-1e400", 0, "number out of range", 6},
        SizeCase{"1.", 0, "invalid number", 3},
        SizeCase{"1.e5", 0, "invalid number", 3},
        SizeCase{"1e+}", 0, "invalid number", 4},
        SizeCase{"-", 0, "invalid number", 2},
        SizeCase{"012", 0, "invalid number", 2},
        SizeCase{"+1", 0, "expected value", 1},
        SizeCase{".5", 0, "expected value", 1},
        SizeCase{"nan", 0, "expected ident", 2},
        SizeCase{"Infinity", 0, "expected value", 1},
        SizeCase{"\"1\"", 0, "invalid type: string \"1\", expected f32", 3},
        SizeCase{"[1]", 0, "invalid type: sequence, expected f32", 0}));

TEST(Parser, TruncatedNumbersInReadAndSkippedValues)
{
    // A number cut by the end of the text: read ones miss a value, skipped
    // ones are malformed.
    const char* prefix = R"({"run_items":{"tools":[],"games":[)";
    // The prefix has 34 bytes and the added text 10, so column 44 is the final point. "x" is
    // unknown inside run_items, so its number is skipped, not read.
    EXPECT_EQ(error_of(std::string(prefix) + "], \"x\": 1."), "invalid number at line 1 column 44");
    for (const char* cut : {"1.", "1e", "1e-", "-"}) {
        // padding is a known field, so here the same kind of cut goes through the number reader
        // and gives the other message.
        std::string text = std::string(R"({"settings":{"visuals":{"sizes":{"padding":)") + cut;
        EXPECT_EQ(error_of(text), "EOF while parsing a value at line 1 column " + std::to_string(text.size()));
    }
    JsonError err;
    EXPECT_FALSE(json_check_syntax("-", err));
    EXPECT_EQ(err.message, "invalid number");
    EXPECT_FALSE(json_check_syntax("1e", err));
    EXPECT_EQ(err.message, "invalid number");
    // The syntax check does not compute the value, so an exponent of any size passes, as do spaces
    // on both sides.
    EXPECT_TRUE(json_check_syntax(" 1e999999999999999999 ", err)) << err.message;
}

TEST(Parser, SurrogatesArePairedInReadTextButNotCheckedInSkippedText)
{
    // Three faults in skipped text: a high half alone, a low half alone as a nested key, and a
    // high half followed by an ordinary letter. The nested key goes unchecked because it is part
    // of a skipped value.
    EXPECT_EQ(error_of(config_text("12", R"(,"x":"\ud800","y":{"\udc00":"\udbff\u0041"})")), "loaded");
    // Keys are always read, so they are checked.
    std::string key = config_text("12", R"(,"\ud800":1)");
    // The text ends in a quote, a colon, 1 and a brace, so size - 3 is the key's closing quote,
    // found where the escape of the second half should begin.
    EXPECT_EQ(error_of(key), "unexpected end of hex escape at line 1 column " + std::to_string(key.size() - 3));

    // In the array form the first element stands for run_items, so the string there is what the
    // error names. The later element holds a correctly paired surrogate.
    ConfigResult r = parse_config(R"(["x", {"visuals": 1, "steam": "\ud83c\udfae"}])");
    ASSERT_FALSE(r.config);
    EXPECT_EQ(r.error.message, "invalid type: string \"x\", expected struct RunItems");
}

TEST(Parser, ArrayAndObjectFormsGiveTheSameRecords)
{
    ConfigResult objects = parse_config(config_text());
    // Values are matched to fields by position. Trailing ones may be left out: run_items lists
    // only tools and games, and the game has a name and one null.
    ConfigResult arrays = parse_config(
        R"([[[["T","/bin/sh","sh"]],[["G",null]]],[[[[1,2,3],[4,5,6],[7,8,9],[10,11,12],[13,14,15]],)"
        R"([420,320,28,18,8,12]],["/usr/bin/steam"]]])");
    ASSERT_TRUE(objects.config);
    ASSERT_TRUE(arrays.config) << render_config_error(arrays.error);
    // Comparing the dumps covers the records' fields at once and shows any difference as text.
    EXPECT_EQ(dump_config(*arrays.config), dump_config(*objects.config));
}

TEST(Parser, DumpReadsBackToTheSameConfiguration)
{
    // A raw string, so the backslashes reach the JSON parser as escapes: a quote, a backslash,
    // control characters including NUL, and a surrogate pair.
    std::string names = R"("q\"b\\ \u0001\u001f\b\f\n\r\t\u0000 caf\u00e9 \ud83c\udfae")";
    std::string text =
        R"({"run_items":{"tools":[{"name":)" + names + R"(,"validate_path":"","cmd":"x"}],"games":[)"
        R"({"name":"a","steam_appid":"1","path":null},{"name":"b","path":"/p"}],"workspaces":[{"name":"w","cmds":[]}]},)"
        R"("settings":{"visuals":{"colors":{"background":[0,0,0],"text":[255,255,255],"selected":[1,1,1],)"
        R"("available":[2,2,2],"missing":[3,3,3]},"sizes":{"window_width":1e39,"window_height":-0.0,)"
        R"("heading_font_size":1e-40,"item_font_size":0.1,"spacing":3.4028235e38,"padding":123456789}},)"
        R"("paths":{"steam":"s"}}})";
    ConfigResult first = parse_config(text);
    ASSERT_TRUE(first.config) << render_config_error(first.error);
    std::string dump = dump_config(*first.config);
    // Control characters come back escaped, NUL among them, so the name was not cut there; é and
    // the paired surrogates come back as plain UTF-8.
    EXPECT_NE(dump.find(R"("name":"q\"b\\ \u0001\u001f\b\f\n\r\t\u0000 café 🎮")"), std::string::npos) << dump;
    // 1e39 became infinity on loading. 123456789 lies between floats 8 apart and is stored as
    // 123456792; the dump writes the shortest digits that lead back to that float, hence
    // 123456790.0.
    EXPECT_NE(dump.find(R"("window_width":1e999,"window_height":-0.0,"heading_font_size":1e-40,)"
                        R"("item_font_size":0.1,"spacing":3.4028235e38,"padding":123456790.0})"),
              std::string::npos)
        << dump;

    // Infinity is written 1e999, which JSON cannot read back; with finite
    // sizes the dump is itself a configuration that loads to the same dump.
    first.config->settings.visuals.sizes.window_width = 5;
    dump = dump_config(*first.config);
    ConfigResult again = parse_config(dump);
    ASSERT_TRUE(again.config) << render_config_error(again.error);
    // A second dump equal to the first shows that no value shifts on a round trip, not even the
    // negative zero or 1e-40, which is below the normal float range.
    EXPECT_EQ(dump_config(*again.config), dump);
}

TEST(Texts, FloatsInTheDump)
{
    // The pairs lie on both sides of the switch to exponent form: 1e12 is written out but 1e13 is
    // not, and 0.000015 is written out but 1.5e-7 is not. Whole numbers in plain form keep a ".0".
    struct {
        float v;
        const char* text;
    } cases[] = {
        {420.0f, "420.0"},  {0.1f, "0.1"},
        {-12.0f, "-12.0"},  {1e-40f, "1e-40"},
        {1.5e-7f, "1.5e-7"}, {0.000015f, "0.000015"},
        {1e12f, "1000000000000.0"}, {1e13f, "1e13"},
        {18446744073709551616.0f, "1.8446744e19"}, {-0.0f, "-0.0"},
        {123.456f, "123.456"}, {HUGE_VALF, "1e999"},
        {-HUGE_VALF, "-1e999"},
    };
    for (auto& c : cases)
        EXPECT_EQ(config_float_text(c.v), c.text);
}

TEST(Texts, ValuesMetInMessages)
{
    // These texts have no exponent, however large or small the value, and no ".0" for whole
    // numbers, unlike the dump.
    EXPECT_EQ(json_plain_double(1e300), "1" + std::string(300, '0'));
    EXPECT_EQ(json_plain_double(-0.0), "-0");
    EXPECT_EQ(json_plain_double(2e-3), "0.002");
    EXPECT_EQ(json_plain_double(1.5e-7), "0.00000015");
    // 2^64 is 18446744073709551616, but the shortest digits that identify the double are
    // 18446744073709552, and zeros fill the remaining places.
    EXPECT_EQ(json_plain_double(18446744073709551616.0), "18446744073709552000");
    EXPECT_EQ(json_plain_double(255.0), "255");
    EXPECT_EQ(json_plain_double(32.5), "32.5");

    EXPECT_EQ(json_describe_string("a\"b\\c"), R"(string "a\"b\\c")");
    // The length is given because the text holds a NUL, at which a plain literal would end.
    // Control characters without a short escape are written as hexadecimal in braces.
    EXPECT_EQ(json_describe_string(std::string("\x01\n\r\t\0\x1f\x7f", 7)), R"(string "\u{1}\n\r\t\0\u{1f}\u{7f}")");
    EXPECT_EQ(json_describe_string("caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80"), "string \"caf\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80\"");
    // No-break space and zero-width space are escaped since they cannot be told apart by eye,
    // while the visible letters in the case above stay as they are.
    EXPECT_EQ(json_describe_string("nb\xc2\xa0sp\xe2\x80\x8b"), R"(string "nb\u{a0}sp\u{200b}")");
}

TEST(Texts, ErrorRenderings)
{
    // An Os error shows its code and leaves out line and column, which are zero here.
    ConfigError os{ConfigError::Kind::Os, "No such file or directory", 2, 0, 0};
    EXPECT_EQ(render_config_error(os), "No such file or directory (os error 2)");
    // C0 AF is an overlong form. The encoding error carries no position, unlike the syntax error
    // below.
    ConfigResult utf8 = parse_config("{\"run_items\": \"\xc0\xaf\"}");
    EXPECT_EQ(render_config_error(utf8.error), "stream did not contain valid UTF-8");
    ConfigResult json = parse_config("{\n  \"x\": trux\n}");
    // Column 11 is the x of "trux", the first byte that departs from "true".
    EXPECT_EQ(render_config_error(json.error), "expected ident at line 2 column 11");
}

TEST(Utf8, RefusesWhatIsNotUtf8AnywhereInTheText)
{
    struct {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"plain", true},
        {"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", true},
        {"\xc0\x80", false},          // overlong NUL
        {"\xe0\x9f\xbf", false},      // overlong 3-byte
        {"\xed\xa0\x80", false},      // surrogate
        {"\xf4\x90\x80\x80", false},  // above U+10FFFF
        {"\xf0\x9f\x98", false},      // cut short
        {"\x80", false},
        {"\xff", false},
    };
    for (auto& c : cases) {
        // Also behind a long ASCII run, where the block-wise path starts.
        std::string behind = std::string(37, 'a') + c.bytes + "zz";
        EXPECT_EQ(json_valid_utf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(json_valid_utf8(behind), c.valid) << c.bytes;
    }
}

}  // namespace
