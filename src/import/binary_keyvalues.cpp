/*
 * Turns a byte string into a tree of KvNode in one forward pass. A single cursor, shared by all
 * the reading steps, moves past each type byte, key and value in turn, and a nested map is read by
 * recursion into its node's children. The first failure records its message and ends every level
 * of the recursion, so the caller gets either the whole tree or an error with no nodes.
 */
#include "import/binary_keyvalues.h"

#include <cstdint>
#include <cstring>

namespace {

enum : unsigned char { map_type = 0x00, string_type = 0x01, int32_type = 0x02, float_type = 0x03,
                       uint64_type = 0x07, end_type = 0x08, alt_end_type = 0x0B };

struct Reader {
    std::string_view bytes;
    size_t i = 0;
    std::string error;

    bool fail(std::string why)
    {
        // The cursor moves only after a successful read, so for a cut-off text or number this is
        // where that value starts.
        error = std::move(why) + " at byte " + std::to_string(i);
        return false;
    }

    bool cstring(std::string& out)
    {
        const size_t nul = bytes.find('\0', i);
        if (nul == std::string_view::npos)
            return fail("text without its terminating NUL");
        out.assign(bytes.substr(i, nul - i));
        i = nul + 1;
        return true;
    }

    template <class T>
    bool fixed(T& out)
    {
        // The cursor never passes the end of the bytes, so this subtraction cannot wrap around.
        if (bytes.size() - i < sizeof(T))
            return fail("value cut short");
        unsigned char b[sizeof(T)];
        std::memcpy(b, bytes.data() + i, sizeof(T));
        uint64_t v = 0;
        // Starts from the highest byte: 2A 01 00 00 gives 0x12A, 298.
        for (size_t k = sizeof(T); k-- > 0;)  // little-endian on every system
            v = v << 8 | b[k];
        // Narrowed first, so that the four bytes copied are the low ones on a big-endian system
        // too; copying bits keeps negative numbers and floats intact.
        if constexpr (sizeof(T) == 4) {
            const uint32_t v32 = static_cast<uint32_t>(v);
            std::memcpy(&out, &v32, sizeof(T));
        } else {
            std::memcpy(&out, &v, sizeof(T));
        }
        i += sizeof(T);
        return true;
    }

    // A number's value as decimal text.
    template <class T>
    bool number(std::string& out)
    {
        T v{};
        if (!fixed(v))
            return false;
        out = std::to_string(v);
        return true;
    }

    // The pairs of one map, up to and including its end byte (or, at the
    // top, the end of the bytes).
    bool pairs(std::vector<KvNode>& out, size_t depth)
    {
        while (i < bytes.size()) {
            const unsigned char type = static_cast<unsigned char>(bytes[i++]);
            if (type == end_type || type == alt_end_type) {
                // At the top the end byte may be missing, but nothing may follow it: 08 08 fails
                // with the cursor at 1 of 2.
                if (depth == 0 && i != bytes.size())
                    return fail("bytes after the end");
                return true;
            }
            KvNode node;
            if (!cstring(node.key))
                return false;
            switch (type) {
            case map_type:
                // Also bounds the recursion, so that hostile nesting cannot exhaust the stack.
                if (depth + 1 > kv_max_depth)
                    return fail("maps nested too deep");
                node.is_block = true;
                if (!pairs(node.children, depth + 1))
                    return false;
                break;
            case string_type:
                if (!cstring(node.value))
                    return false;
                break;
            case int32_type:
                if (!number<int32_t>(node.value))
                    return false;
                break;
            case float_type:
                if (!number<float>(node.value))
                    return false;
                break;
            case uint64_type:
                if (!number<uint64_t>(node.value))
                    return false;
                break;
            default:
                --i;
                return fail("unknown type " + std::to_string(type));
            }
            out.push_back(std::move(node));
        }
        if (depth > 0)
            return fail("map left open");
        return true;
    }
};

}  // namespace

KvResult parse_binary_keyvalues(std::string_view bytes)
{
    KvResult result;
    Reader r;
    r.bytes = bytes;
    result.ok = r.pairs(result.nodes, 0);
    if (!result.ok) {
        // Pairs completed before the failure are already in here.
        result.nodes.clear();
        result.error = r.error;
    }
    return result;
}
