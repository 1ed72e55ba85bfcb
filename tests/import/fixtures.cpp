/*
 * Builds the files, environment and expected values that the import tests work with. A TempTree
 * owns a new folder for as long as it lives, and the script writers put runnable sh files into it;
 * ScopedEnv changes variables and puts them back. Expected launch files come from the import code
 * itself, and a search result is reduced to counts by reason. The rest assembles binary input in
 * little-endian order: a shortcut file in one call, and binary KeyValues from pieces that nest
 * when joined pairs are handed to bkv_map.
 */
#include "fixtures.h"

#include "import/found.h"
#include "platform/files.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

// Two random numbers in the name keep tests that run at the same time out of each other's folders.
TempTree::TempTree()
{
    std::random_device rd;
    root = fs::temp_directory_path() / ("zyl_import_test_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(root);
}

TempTree::~TempTree()
{
    // With an error code, a file that cannot be removed is left behind instead of throwing out of
    // the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
}

// Names are taken and returned as UTF-8 whatever the system's own encoding, with the platform's
// separators, so results can be compared as strings. An empty name gives the root itself, since
// joining an empty path would add a separator at the end.
std::string TempTree::path(const std::string& relative) const
{
    fs::path p = relative.empty() ? root : root / fs::path(std::u8string(relative.begin(), relative.end()));
    const std::u8string u = p.make_preferred().u8string();
    return std::string(u.begin(), u.end());
}

std::string TempTree::write(const std::string& relative, const std::string& bytes) const
{
    const std::string p = path(relative);
    const fs::path fp(std::u8string(p.begin(), p.end()));
    fs::create_directories(fp.parent_path());
    // Binary mode keeps line ends as given on Windows. The stream is a temporary, so the file is
    // flushed and closed by the end of this statement and can be read or run at once.
    std::ofstream(fp, std::ios::binary) << bytes;
    return p;
}

std::string TempTree::mkdir(const std::string& relative) const
{
    const std::string p = path(relative);
    fs::create_directories(fs::path(std::u8string(p.begin(), p.end())));
    return p;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_whole(const std::string& path)
{
    std::ifstream in(fs::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

#ifndef _WIN32
// A null value unsets the variable. Each old value is saved just before its change, with nullopt
// for a variable that was not set.
ScopedEnv::ScopedEnv(std::vector<std::pair<std::string, const char*>> values)
{
    for (const auto& [name, value] : values) {
        const char* old = std::getenv(name.c_str());
        // Copied into a string, because the pointer from getenv may not outlive the setenv below.
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str());
    }
}

ScopedEnv::~ScopedEnv()
{
    // Goes backwards so that a name given twice ends with its first saved value, the one from
    // before this object.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        it->second ? setenv(it->first.c_str(), it->second->c_str(), 1) : unsetenv(it->first.c_str());
}

// Puts the shebang before the body and makes the file executable for its owner, without which it
// would not count as a program.
std::string write_script(const TempTree& tree, const std::string& relative, const std::string& body)
{
    const std::string p = tree.write(relative, "#!/bin/sh\n" + body);
    fs::permissions(p, fs::perms::owner_all);
    return p;
}

// Each script writes its own name and then its arguments, one a line, to note.part and renames it
// to note, so whoever waits for note never sees half of it. All clients share that one file, and
// the last to run wins. The note path stands in single quotes and must hold none. The scripts call
// basename and mv, so PATH needs the system's folders besides the one returned.
std::string write_recorders(const TempTree& tree, const std::vector<std::string>& clients, const std::string& note)
{
    for (const std::string& client : clients)
        write_script(tree, "bin/" + client,
                     "printf '%s\\n' \"$(basename \"$0\")\" > '" + note + ".part'\n" + "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                         note + ".part'; done\nmv '" + note + ".part' '" + note + "'\n");
    return tree.path("bin");
}

#endif

// Escapes only; the surrounding quotes are left to the caller.
std::string quote_escaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

LaunchFile launch_file_of(const std::string& launch_dir, const std::string& store, const std::string& id,
                          const std::string& name, const LaunchCommand& command)
{
    std::string file_name, text, error;
    // A refusal is returned as a path that carries the error, so a comparison in a test fails with
    // the reason in its message.
    if (!launch_file_for(launch_file_stem(store, id), name, command, file_name, text, error))
        return {"(refused: " + error + ")", ""};
    return {platform_join(launch_dir, file_name), text};
}

LaunchCommand opening(const std::string& address)
{
    LaunchCommand c;
    c.address = address;
    return c;
}

LaunchCommand running(const std::string& program, const std::string& arguments, const std::string& working_dir)
{
    LaunchCommand c;
    c.program = program;
    c.arguments = arguments;
    c.working_dir = working_dir;
    return c;
}

std::map<std::string, int> reason_counts(const Found& found)
{
    std::map<std::string, int> counts;
    for (const SkippedItem& s : found.skipped)
        ++counts[s.reason.substr(0, s.reason.find(" ("))];
    return counts;
}

namespace {

// Low byte first: 0x1234 is written as 34 12. Bits above the sixteenth are dropped.
void u16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void u32(std::string& out, uint32_t v)
{
    u16(out, v & 0xFFFF);
    u16(out, v >> 16);
}

// Writes code units as they are, so a surrogate pair takes four bytes. No terminator is added.
std::string utf16le(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        u16(out, c);
    return out;
}

// Overwrites four bytes that must already be there; used for sizes and offsets known only once the
// rest is laid out.
void put_at(std::string& out, size_t at, uint32_t v)
{
    std::string b;
    u32(b, v);
    out.replace(at, 4, b);
}

}  // namespace

// The parts have to follow in this order: header, ID list, link info, strings, extra data. A
// reader finds them by the flags, so a flag and the part it announces must change together.
std::string build_link(const LinkParts& s)
{
    uint32_t flags = 0;
    const bool link_info = s.local_base_ansi || s.local_base_unicode || s.network_share;
    if (s.id_list) flags |= 0x1;
    if (link_info) flags |= 0x2;
    if (s.name) flags |= 0x4;
    if (s.working_dir) flags |= 0x10;
    if (s.arguments) flags |= 0x20;
    if (s.unicode_strings) flags |= 0x80;
    if (s.env_ansi || s.env_unicode) flags |= 0x200;
    if (s.darwin) flags |= 0x1000;

    std::string out;
    u32(out, 0x4C);
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    out.append(reinterpret_cast<const char*>(clsid), 16);
    u32(out, flags);
    // Fills the header up to its fixed 76 bytes; 24 are written so far, so 52 zeros follow.
    out.append(0x4C - out.size(), '\0');
    if (s.id_list) {
        // The size counts the two bytes of the terminal item but not itself: a list of 5 bytes is
        // announced as 7.
        u16(out, static_cast<uint32_t>(s.id_list->size() + 2));
        out += *s.id_list;
        u16(out, 0);  // the terminal item
    }
    // A network share takes precedence: local base paths given along with it are not written.
    if (s.network_share) {
        std::string li(0x1C, '\0');
        std::string network;
        // Fixed fields, the name and its null: a share of 10 characters gives 20 + 10 + 1 = 31.
        u32(network, static_cast<uint32_t>(0x14 + s.network_share->size() + 1));
        u32(network, 0);     // flags
        u32(network, 0x14);  // NetNameOffset
        u32(network, 0);     // DeviceNameOffset
        u32(network, 0);     // NetworkProviderType
        network += *s.network_share + '\0';
        li += network + s.common_suffix + '\0';
        put_at(li, 0, static_cast<uint32_t>(li.size()));
        put_at(li, 4, 0x1C);
        put_at(li, 8, 2);  // CommonNetworkRelativeLinkAndPathSuffix
        put_at(li, 20, 0x1C);
        put_at(li, 24, static_cast<uint32_t>(0x1C + network.size()));
        out += li;
    } else if (link_info) {
        const bool unicode = s.local_base_unicode.has_value();
        // The longer header has room for two more offsets, at 28 and 32, which lead to the Unicode
        // base and suffix.
        const uint32_t header = unicode ? 0x24 : 0x1C;
        std::string li(header, '\0');
        // The length is given because the literal holds null bytes and would otherwise end at the
        // first. With the null added it is 17 bytes, so after a 28-byte header the base path
        // starts at 45.
        const std::string volume = std::string("\x10\0\0\0\x03\0\0\0\x78\x56\x34\x12\x10\0\0\0", 16) + '\0';
        const uint32_t volume_off = header;
        const uint32_t base_off = volume_off + static_cast<uint32_t>(volume.size());
        // When a Unicode path is given, the ANSI one becomes "?", so a reader that takes the wrong
        // one is noticed.
        const std::string base = (unicode ? std::string("?") : *s.local_base_ansi) + '\0';
        const uint32_t suffix_off = base_off + static_cast<uint32_t>(base.size());
        const std::string suffix = s.common_suffix + '\0';
        li += volume + base + suffix;
        put_at(li, 4, header);
        put_at(li, 8, 1);  // VolumeIDAndLocalBasePath
        put_at(li, 12, volume_off);
        put_at(li, 16, base_off);
        put_at(li, 20, 0);
        put_at(li, 24, suffix_off);
        if (unicode) {
            // Taken before the text is appended, so the current size is the offset where that text
            // will start.
            put_at(li, 28, static_cast<uint32_t>(li.size()));
            li += utf16le(*s.local_base_unicode) + std::string(2, '\0');
            std::u16string wide_suffix(s.common_suffix.begin(), s.common_suffix.end());
            put_at(li, 32, static_cast<uint32_t>(li.size()));
            li += utf16le(wide_suffix) + std::string(2, '\0');
        }
        put_at(li, 0, static_cast<uint32_t>(li.size()));
        out += li;
    }
    for (const std::optional<std::u16string>* str : {&s.name, &s.working_dir, &s.arguments}) {
        if (!*str)
            continue;
        // The count is in characters, not bytes, and no terminator follows.
        u16(out, static_cast<uint32_t>((*str)->size()));
        // Without the Unicode flag just the low byte of each character is written, so the text
        // should fit one byte per character.
        if (s.unicode_strings)
            out += utf16le(**str);
        else
            for (char16_t c : **str)
                out += static_cast<char>(c);
    }
    if (s.env_ansi || s.env_unicode) {
        std::string block;
        // The block's whole size: 4 + 4 + 260 + 520 = 788, or 0x314. The two resizes below keep to
        // it by padding short text with zeros and cutting long text.
        u32(block, 0x314);
        u32(block, 0xA0000001);
        std::string ansi = s.env_ansi.value_or("");
        ansi.resize(260, '\0');
        std::string wide = utf16le(s.env_unicode.value_or(u""));
        wide.resize(520, '\0');
        out += block + ansi + wide;
    }
    u32(out, 0);  // the terminal block
    return out;
}

// A type byte of 0, the key with its null, the pairs, then 8 as the end mark. The first byte is
// built by count because a literal of one null byte would add nothing.
std::string bkv_map(const std::string& key, const std::string& pairs)
{
    return std::string(1, '\x00') + key + '\0' + pairs + '\x08';
}

std::string bkv_string(const std::string& key, const std::string& value)
{
    return '\x01' + key + '\0' + value + '\0';
}

// Negative values are written as two's complement: -1 gives four FF bytes.
std::string bkv_int32(const std::string& key, int32_t value)
{
    std::string out = '\x02' + key + '\0';
    u32(out, static_cast<uint32_t>(value));
    return out;
}

std::string bkv_uint64(const std::string& key, uint64_t value)
{
    std::string out = '\x07' + key + '\0';
    // The low half goes first, which makes all eight bytes little-endian.
    u32(out, static_cast<uint32_t>(value));
    u32(out, static_cast<uint32_t>(value >> 32));
    return out;
}

std::string bkv_float(const std::string& key, float value)
{
    uint32_t bits = 0;
    // Copies the bit pattern instead of converting the number: 1.0 becomes 0x3F800000, written as
    // 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    std::string out = '\x03' + key + '\0';
    u32(out, bits);
    return out;
}
