/*
 * Reads a shortcut front to back with one running offset: the fixed header, then the optional
 * sections its flags announce, then the trailing blocks. Sections have no index, so each one must
 * be measured and stepped over to find the next, even when its content is not wanted. Offsets
 * inside LinkInfo count from its own start and are held to its own size. Damage in the sections
 * before the trailing blocks refuses the file, while damage in those blocks only ends the reading.
 * All text leaves as UTF-8.
 */
#include "import/shell_link.h"

#include "text/utf8.h"

#include <cstdint>

namespace {

// Bits of the header's flags word. A section whose bit is clear takes up no bytes at all, so a bit
// must be tested before its section is read.
constexpr uint32_t has_id_list = 0x1;
constexpr uint32_t has_link_info = 0x2;
constexpr uint32_t has_name = 0x4;
constexpr uint32_t has_relative_path = 0x8;
constexpr uint32_t has_working_dir = 0x10;
constexpr uint32_t has_arguments = 0x20;
constexpr uint32_t has_icon_location = 0x40;
constexpr uint32_t is_unicode = 0x80;
constexpr uint32_t has_darwin_id = 0x1000;

constexpr uint32_t environment_block = 0xA0000001;
// 0x314 is 788 bytes: 8 for size and signature, 260 for the ANSI path and 520 for the same path as
// 260 UTF-16 units.
constexpr uint32_t environment_block_size = 0x314;

// The shell link class id, 00021401-0000-0000-C000-000000000046, as stored.
constexpr unsigned char link_clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Windows-1252 code points for 0x80..0x9F; the rest of the page is Latin-1.
constexpr char16_t cp1252_high[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Bounds-checked little-endian reads over the file.
struct Bytes {
    std::string_view data;

    // Written with a subtraction because at + n could wrap around for a large n and pass the test.
    // The readers below do not check anything themselves, so callers must ask this first.
    bool has(size_t at, size_t n) const { return at <= data.size() && n <= data.size() - at; }
    unsigned char byte(size_t at) const { return static_cast<unsigned char>(data[at]); }
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(byte(at) | (byte(at + 1) << 8)); }
    uint32_t u32(size_t at) const
    {
        return static_cast<uint32_t>(u16(at)) | (static_cast<uint32_t>(u16(at + 2)) << 16);
    }
};

std::string from_ansi(std::string_view s)
{
    std::string out;
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        // Byte 0x80 takes entry 0 of the table and becomes U+20AC, while 0xE9 lies above the table
        // and stays U+00E9.
        utf8_append(out, b < 0x80 ? b : b < 0xA0 ? char32_t{cp1252_high[b - 0x80]} : char32_t{b});
    }
    return out;
}

// UTF-16LE code units -> UTF-8; an unpaired surrogate becomes U+FFFD.
std::string from_utf16(const Bytes& b, size_t at, size_t units)
{
    std::string out;
    for (size_t k = 0; k < units; ++k) {
        char32_t u = b.u16(at + 2 * k);
        // A high surrogate counts only with a low one right after it: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600. The low half is then skipped, or it would be read again
        // as unpaired.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const char32_t low = b.u16(at + 2 * (k + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                utf8_append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        utf8_append(out, (u >= 0xD800 && u <= 0xDFFF) ? char32_t{0xFFFD} : u);
    }
    return out;
}

// A NUL-terminated ANSI string at [at, limit): false when it does not end in time.
bool ansi_z(const Bytes& b, size_t at, size_t limit, std::string& out)
{
    for (size_t i = at; i < limit; ++i) {
        if (b.byte(i) == 0) {
            out = from_ansi(b.data.substr(at, i - at));
            return true;
        }
    }
    return false;
}

// The UTF-16 counterpart of ansi_z, stepping two bytes at a time from `at`; a single odd byte
// before the limit is not read. As there, `limit` must lie within the data, and `out` is untouched
// when no terminator is found.
bool utf16_z(const Bytes& b, size_t at, size_t limit, std::string& out)
{
    for (size_t i = at; i + 1 < limit; i += 2) {
        if (b.u16(i) == 0) {
            out = from_utf16(b, at, (i - at) / 2);
            return true;
        }
    }
    return false;
}

// Starts from a fresh result, so nothing parsed before the failure reaches the caller.
ShellLinkResult refuse(std::string why)
{
    ShellLinkResult r;
    r.error = std::move(why);
    return r;
}

// LinkInfo at `at`, of `size` bytes: the local target path, if it has one.
bool read_link_info(const Bytes& b, size_t at, size_t size, std::string& target, std::string& error)
{
    // The caller has checked that `size` bytes exist at `at`. With at least 0x1C of them, the
    // fixed fields read below are all in bounds.
    if (size < 0x1C) {
        error = "LinkInfo shorter than its header";
        return false;
    }
    const uint32_t header_size = b.u32(at + 4);
    const uint32_t flags = b.u32(at + 8);
    // Holding the header within `size` also covers the two optional Unicode offsets, which are
    // read only when the header reaches 0x24.
    if (header_size < 0x1C || header_size > size) {
        error = "LinkInfo header size out of range";
        return false;
    }
    const bool local = (flags & 1) != 0, network = (flags & 2) != 0;
    if (!local && !network)
        return true;  // neither a local path nor a share: no target we can check
    // The Unicode offsets, when the header has them and they are set, win.
    const bool unicode = header_size >= 0x24 && b.u32(at + 0x20) != 0;
    const size_t suffix_off = unicode ? b.u32(at + 0x20) : b.u32(at + 0x18);
    std::string base, suffix;
    // `off` counts from the start of LinkInfo, and the terminator must come before its end, so a
    // string cannot run on into the next section.
    auto text_at = [&](size_t off, bool wide, std::string& out) {
        return off < size && (wide ? utf16_z(b, at + off, at + size, out) : ansi_z(b, at + off, at + size, out));
    };
    // When both flags are set the local path is used and the share is not read.
    if (local) {
        const bool unicode_base = header_size >= 0x24 && b.u32(at + 0x1C) != 0;
        if (!text_at(unicode_base ? b.u32(at + 0x1C) : b.u32(at + 0x10), unicode_base, base)) {
            error = "LinkInfo path past its end or not terminated";
            return false;
        }
    } else {
        // A share: \\server\share from the CommonNetworkRelativeLink, then a
        // separator before the suffix.
        const size_t link = b.u32(at + 0x14);
        // `link` is compared with `size` first, so that the subtraction cannot wrap below zero.
        if (link >= size || size - link < 0x14) {
            error = "LinkInfo network link past its end";
            return false;
        }
        const size_t net_off = b.u32(at + link + 8);
        // A name offset beyond 0x14 shows that the link's header is long enough to carry the
        // Unicode offset stored at 0x14.
        const bool wide = net_off > 0x14 && size - link >= 0x1C && b.u32(at + link + 0x14) != 0;
        if (!text_at(link + (wide ? b.u32(at + link + 0x14) : net_off), wide, base)) {
            error = "LinkInfo share name past its end or not terminated";
            return false;
        }
        base += '\\';
    }
    if (!text_at(suffix_off, unicode, suffix)) {
        error = "LinkInfo path suffix past its end or not terminated";
        return false;
    }
    // The suffix is often empty, and the base is then the whole path. For a share, \\server\share
    // and dir\a.exe join to \\server\share\dir\a.exe.
    target = base + suffix;
    return true;
}

}  // namespace

ShellLinkResult parse_shell_link(std::string_view data)
{
    const Bytes b{data};
    // 0x4C serves twice: as the bytes the header needs and as the value its first field must hold.
    if (!b.has(0, 0x4C) || b.u32(0) != 0x4C)
        return refuse("not a shell link: no 76-byte header");
    for (size_t i = 0; i < 16; ++i)
        if (b.byte(4 + i) != link_clsid[i])
            return refuse("not a shell link: wrong class id");
    const uint32_t flags = b.u32(0x14);
    ShellLinkResult r;
    r.link.advertised = (flags & has_darwin_id) != 0;
    size_t at = 0x4C;

    if (flags & has_id_list) {
        // The two length bytes are checked before they are read, then the list they measure; its
        // items are stepped over undecoded.
        if (!b.has(at, 2) || !b.has(at + 2, b.u16(at)))
            return refuse("ID list past the end of the file");
        at += 2 + b.u16(at);
    }
    std::string link_info_target;
    if (flags & has_link_info) {
        if (!b.has(at, 4))
            return refuse("LinkInfo past the end of the file");
        const uint32_t size = b.u32(at);
        // read_link_info relies on this check for all of its own bounds.
        if (!b.has(at, size))
            return refuse("LinkInfo past the end of the file");
        std::string error;
        if (!read_link_info(b, at, size, link_info_target, error))
            return refuse(error);
        at += size;
    }

    // StringData: each present string is a count of characters, then them.
    const bool unicode = (flags & is_unicode) != 0;
    // This is the order in which the strings lie in the file, so the entries must not be
    // rearranged; indexes 2 and 3 are picked out below.
    const uint32_t string_flags[] = {has_name, has_relative_path, has_working_dir, has_arguments, has_icon_location};
    std::string strings[5];
    for (size_t s = 0; s < 5; ++s) {
        if ((flags & string_flags[s]) == 0)
            continue;
        if (!b.has(at, 2))
            return refuse("string data past the end of the file");
        const size_t count = b.u16(at);
        // The count is in characters: 10 of them take 20 bytes in a Unicode link and 10 otherwise.
        const size_t bytes = unicode ? 2 * count : count;
        if (!b.has(at + 2, bytes))
            return refuse("string data past the end of the file");
        strings[s] = unicode ? from_utf16(b, at + 2, count) : from_ansi(data.substr(at + 2, count));
        at += 2 + bytes;
    }
    r.link.working_dir = std::move(strings[2]);
    r.link.arguments = std::move(strings[3]);

    // ExtraData: blocks of (size, signature, ...) until one smaller than 4.
    std::string environment_target;
    while (b.has(at, 4)) {
        const uint32_t size = b.u32(at);
        if (size < 4)
            break;
        // Below 8 there is no room for a signature. Blocks that pass are at least 8 bytes long, so
        // the loop moves forward on each round.
        if (size < 8 || !b.has(at, size))
            break;  // a damaged tail loses only what it would have added
        if (b.u32(at + 4) == environment_block && size == environment_block_size) {
            std::string ansi, wide;
            // The results are ignored on purpose: a field without a terminator leaves its string
            // empty, and the other form or LinkInfo's target is used instead.
            utf16_z(b, at + 8 + 260, at + size, wide);
            ansi_z(b, at + 8, at + 8 + 260, ansi);
            environment_target = !wide.empty() ? wide : ansi;
        }
        at += size;
    }
    r.link.target = !environment_target.empty() ? environment_target : link_info_target;
    r.ok = true;
    return r;
}
