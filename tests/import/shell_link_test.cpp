// The shortcut reader against the example of the public format description,
// against files built field by field, and against files cut short or lying.
#include "import/shell_link.h"

#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

std::string hex_bytes(const char* hex)
{
    std::string out;
    int nibble = -1;
    for (const char* p = hex; *p; ++p) {
        int v = (*p >= '0' && *p <= '9') ? *p - '0' : (*p >= 'A' && *p <= 'F') ? *p - 'A' + 10 : -1;
        if (v < 0)
            continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out += static_cast<char>(nibble * 16 + v);
            nibble = -1;
        }
    }
    return out;
}

// The sample of the format's public description ("[MS-SHLLINK]" section 3):
// a shortcut to C:\test\a.txt. Its bytes up to offset 0xB0 (the header and
// the start of the ID list) are the published hex dump; the ID list's other
// bytes are zeros up to its published size (0xBD: the reader skips the list
// by its size); the
// LinkInfo, the two strings (RelativePath ".\a.txt", WorkingDir "C:\test")
// and the tracker block follow the values the description gives for them.
std::string format_sample()
{
    std::string b = hex_bytes(
        "4C 00 00 00 01 14 02 00 00 00 00 00 C0 00 00 00"   // 0x00
        "00 00 00 46 9B 00 08 00 20 00 00 00 D0 E9 EE F2"   // 0x10
        "15 15 C9 01 D0 E9 EE F2 15 15 C9 01 D0 E9 EE F2"   // 0x20
        "15 15 C9 01 00 00 00 00 00 00 00 00 01 00 00 00"   // 0x30
        "00 00 00 00 00 00 00 00 00 00 00 00 BD 00 14 00"   // 0x40
        "1F 50 E0 4F D0 20 EA 3A 69 10 A2 D8 08 00 2B 30"   // 0x50
        "30 9D 19 00 2F 43 3A 5C 00 00 00 00 00 00 00 00"   // 0x60
        "00 00 00 00 00 00 00 00 00 00 00 46 00 31 00 00"   // 0x70
        "00 00 00 2C 39 69 A3 10 00 74 65 73 74 00 00 32"   // 0x80
        "00 07 00 04 00 EF BE 2C 39 65 A3 2C 39 69 A3 26"   // 0x90
        "00 00 00 03 1E 00 00 00 00 F5 1E 00 00 00 00 00"); // 0xA0
    b.resize(0x4C + 2 + 0xBD, '\0');  // the rest of the ID list
    b += hex_bytes(
        "3C000000 1C000000 01000000 1C000000 2D000000 00000000 3B000000"  // LinkInfo header
        "11000000 03000000 818A7A30 10000000 00"                           // VolumeID
        "433A5C74 6573745C 612E7478 7400"                                   // C:\test\a.txt
        "00");                                                             // common suffix ""
    b += hex_bytes("0700 2E005C00 61002E00 74007800 7400");   // .\a.txt
    b += hex_bytes("0700 43003A00 5C007400 65007300 7400");   // C:\test
    std::string tracker = hex_bytes("60000000 030000A0 58000000 00000000");
    tracker += std::string("chris-xps", 9) + std::string(7, '\0');
    tracker.resize(0x60, '\0');
    b += tracker;
    b += hex_bytes("00000000");
    return b;
}

TEST(ShellLink, ReadsThePublishedSample)
{
    const ShellLinkResult r = parse_shell_link(format_sample());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.link.target, "C:\\test\\a.txt");
    EXPECT_EQ(r.link.working_dir, "C:\\test");
    EXPECT_EQ(r.link.arguments, "");
    EXPECT_FALSE(r.link.advertised);
}

TEST(ShellLink, TargetArgumentsAndFolderFromEachPlace)
{
    struct Case {
        const char* what;
        LinkParts parts;
        std::string target, arguments, working_dir;
    };
    LinkParts ansi;
    ansi.id_list = std::string("\x04\0", 2) + "ab";  // a made-up item: skipped by size
    ansi.local_base_ansi = "C:\\Program Files\\App\\";
    ansi.common_suffix = "app.exe";
    ansi.arguments = u"--fast \"two words\"";
    ansi.working_dir = u"C:\\Work";
    LinkParts wide;
    wide.local_base_unicode = u"C:\\Spiele\\\u00dcber\\\U0001F3AE.exe";
    wide.name = u"a comment";
    LinkParts env = ansi;
    env.env_unicode = u"%ProgramFiles%\\App\\app.exe";
    env.env_ansi = "%ProgramFiles(x86)%\\Old\\app.exe";
    LinkParts env_ansi_only = ansi;
    env_ansi_only.env_ansi = "%SystemRoot%\\notepad.exe";
    LinkParts narrow_strings = ansi;
    narrow_strings.unicode_strings = false;
    narrow_strings.arguments = u"-x \x80";  // Windows-1252: the euro sign
    LinkParts share;
    share.network_share = "\\\\server\\games";
    share.common_suffix = "Tool\\tool.exe";
    LinkParts advertised;
    advertised.darwin = true;
    advertised.arguments = u"/run";
    const Case cases[] = {
        {"LinkInfo, system code page", ansi, "C:\\Program Files\\App\\app.exe", "--fast \"two words\"", "C:\\Work"},
        {"LinkInfo, Unicode forms", wide, "C:\\Spiele\\\u00dcber\\\U0001F3AE.exe", "", ""},
        {"environment block first, its Unicode text", env, "%ProgramFiles%\\App\\app.exe", "--fast \"two words\"",
         "C:\\Work"},
        {"environment block with only its ANSI text", env_ansi_only, "%SystemRoot%\\notepad.exe",
         "--fast \"two words\"", "C:\\Work"},
        {"strings in the system code page", narrow_strings, "C:\\Program Files\\App\\app.exe", "-x \u20ac", "C:\\Work"},
        {"LinkInfo naming a share", share, "\\\\server\\games\\Tool\\tool.exe", "", ""},
        {"advertised: no target at all", advertised, "", "/run", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShellLinkResult r = parse_shell_link(build_link(c.parts));
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.link.target, c.target);
        EXPECT_EQ(r.link.arguments, c.arguments);
        EXPECT_EQ(r.link.working_dir, c.working_dir);
        EXPECT_EQ(r.link.advertised, c.parts.darwin);
    }
}

// Every file cut short is refused up to the end of its strings; cut inside
// the extra data it keeps what came before (a damaged tail adds nothing).
TEST(ShellLink, FilesCutShort)
{
    LinkParts parts;
    parts.id_list = std::string(30, 'i');
    parts.local_base_unicode = u"C:\\A\\b.exe";
    parts.arguments = u"-a";
    parts.env_unicode = u"%X%\\b.exe";
    const std::string whole = build_link(parts);
    const size_t strings_end = whole.size() - 4 - 0x314;
    for (size_t n = 0; n < whole.size(); ++n) {
        const ShellLinkResult r = parse_shell_link(whole.substr(0, n));
        if (n < strings_end) {
            EXPECT_FALSE(r.ok) << "cut at " << n;
        } else {
            ASSERT_TRUE(r.ok) << "cut at " << n << ": " << r.error;
            EXPECT_EQ(r.link.target, n >= whole.size() - 4 ? "%X%\\b.exe" : "C:\\A\\b.exe") << "cut at " << n;
        }
    }
}

TEST(ShellLink, LyingLengthsAndOffsets)
{
    LinkParts parts;
    parts.local_base_ansi = "C:\\x.exe";
    parts.arguments = u"a";
    const std::string good = build_link(parts);
    const size_t li = 0x4C;  // no ID list: LinkInfo follows the header
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
    };
    const Case cases[] = {
        {"header size", 0, 0x4D, 4},
        {"class id", 4, 0x02, 1},
        {"LinkInfo size past the end", li, 0x7FFFFFFF, 4},
        {"LinkInfo header size beyond LinkInfo", li + 4, 0x400, 4},
        {"local base path offset past LinkInfo", li + 16, 0x1000, 4},
        {"common suffix offset past LinkInfo", li + 24, 0xFFFFFFFF, 4},
        {"string length past the end", good.size() - 4 - 2 - 2, 0xFFFF, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        for (int k = 0; k < c.width; ++k)
            bad[c.at + k] = static_cast<char>((c.value >> (8 * k)) & 0xFF);
        EXPECT_FALSE(parse_shell_link(bad).ok);
    }
    // A path with no terminating NUL inside LinkInfo.
    std::string unterminated = good;
    const size_t nul = unterminated.find(std::string("C:\\x.exe\0", 9));
    ASSERT_NE(nul, std::string::npos);
    unterminated.replace(nul, 9, "C:\\x.exeZ");
    unterminated[nul + 9] = 'Z';  // the empty suffix's NUL too
    EXPECT_FALSE(parse_shell_link(unterminated).ok);
}

}  // namespace
