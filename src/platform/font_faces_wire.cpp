/*
 * Packs font queries together with their answers into a flat run of bytes and unpacks them again.
 * Numbers are 32-bit words in the machine's own byte order, without header or padding, so both
 * ends must agree on that order. Records simply follow one another: encoding appends one, and
 * decoding reads on until the bytes run out. The encoder and decode_one must keep the same order
 * of fields.
 */
#include "platform/font_faces_wire.h"

#include <cstdint>
#include <cstring>

namespace {

void put(std::string& out, uint32_t value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// `at` never passes the end of `bytes`, so the subtractions cannot wrap round. The text is only
// viewed and must outlive the reader.
struct Reader {
    std::string_view bytes;
    size_t at = 0;

    bool get(uint32_t& value)
    {
        if (bytes.size() - at < sizeof value)
            return false;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return true;
    }
    // A count of items at least `least` bytes each: no more than the bytes left can hold.
    bool count(uint32_t& value, size_t least) { return get(value) && value <= (bytes.size() - at) / least; }
};

bool decode_one(Reader& in, FontQuery& query, FontFaces& out)
{
    uint32_t faces = 0, choices = 0, value = 0;
    if (!in.get(value) || value > 1)
        return false;
    query.bold = value == 1;
    if (!in.count(value, sizeof value))
        return false;
    query.chars.resize(value);
    for (char32_t& c : query.chars) {
        if (!in.get(value))
            return false;
        c = value;
    }
    // A face takes at least three words, for path length, index and embolden flag: with 30 bytes
    // left, 30 / 12 allows two, and a count of 3 is refused before anything is resized.
    if (!in.count(faces, 3 * sizeof value))
        return false;
    out.faces.resize(faces);
    for (FontFace& face : out.faces) {
        if (!in.count(value, 1))
            return false;
        face.path.assign(in.bytes.substr(in.at, value));
        in.at += value;
        if (!in.get(value))
            return false;
        face.index = static_cast<int>(value);
        if (!in.get(value) || value > 1)
            return false;
        face.embolden = value == 1;
    }
    if (!in.count(choices, sizeof value))
        return false;
    out.choices.resize(choices);
    for (std::vector<int>& offered : out.choices) {
        if (!in.count(value, sizeof value))
            return false;
        offered.resize(value);
        for (int& face : offered) {
            // Each choice is an index into the faces read above, so with no faces any choice is
            // refused.
            if (!in.get(value) || value >= faces)
                return false;
            face = static_cast<int>(value);
        }
    }
    return true;
}

}  // namespace

// Adds to `out` without clearing it, so several answers can share one string.
void encode_font_answer(const FontQuery& query, const FontFaces& faces, std::string& out)
{
    put(out, query.bold ? 1 : 0);
    put(out, static_cast<uint32_t>(query.chars.size()));
    for (char32_t c : query.chars)
        put(out, c);
    put(out, static_cast<uint32_t>(faces.faces.size()));
    for (const FontFace& face : faces.faces) {
        put(out, static_cast<uint32_t>(face.path.size()));
        out += face.path;
        put(out, static_cast<uint32_t>(face.index));
        put(out, face.embolden ? 1 : 0);
    }
    put(out, static_cast<uint32_t>(faces.choices.size()));
    for (const std::vector<int>& offered : faces.choices) {
        put(out, static_cast<uint32_t>(offered.size()));
        for (int face : offered)
            put(out, static_cast<uint32_t>(face));
    }
}

// Entry i of `queries` belongs to entry i of `answers`. One bad record empties both lists, and no
// bytes at all is a success with none.
bool decode_font_answers(std::string_view bytes, std::vector<FontQuery>& queries, std::vector<FontFaces>& answers)
{
    queries.clear();
    answers.clear();
    Reader in{bytes};
    while (in.at < bytes.size()) {
        FontQuery query;
        FontFaces answer;
        if (!decode_one(in, query, answer)) {
            queries.clear();
            answers.clear();
            return false;
        }
        queries.push_back(std::move(query));
        answers.push_back(std::move(answer));
    }
    return true;
}
