/*
 * Turns a text into runs of positioned glyphs, in the order they stand on the line from left to
 * right, with HarfBuzz doing the shaping. shape_text decodes the text into items, then gives them
 * a bidi level, a script and a face in three passes; neighbours that agree in all three form a
 * run, which is shaped in one go. Places in the text are byte offsets throughout, so clusters can
 * be traced back to the caller's string. The closure function finds which glyphs substitution can
 * produce, and the last functions render a run as text.
 */
#include "look/shaping.h"

#include <hb-ot.h>
#include <hb.h>

#include "text/bidi.h"
#include "text/utf8.h"

namespace {

// One character of the text with what itemisation decides for it.
struct Item {
    uint32_t start;  // byte offset
    char32_t code_point;
    // Odd for right to left, even for left to right.
    uint8_t level;
    hb_script_t script;
    // Index into the fonts given to shape_text.
    int face;
};

// The emoji modifiers are symbols by category, not marks, so only the range test in the default
// branch catches them.
bool attaches_to_previous(hb_unicode_funcs_t* unicode, char32_t cp)
{
    switch (hb_unicode_general_category(unicode, cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:  // joiners, and the tag characters of emoji flags
        return true;
    default:
        // Variation selectors and the emoji modifiers stay with their base.
        return (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF) || (cp >= 0x1F3FB && cp <= 0x1F3FF);
    }
}

std::vector<Item> decode(std::string_view text)
{
    std::vector<Item> items;
    // A character takes at least one byte, so the byte count is enough room.
    items.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = utf8_decode(text, i, cp);
        items.push_back({static_cast<uint32_t>(i), len ? cp : char32_t{0xFFFD}, 0, HB_SCRIPT_COMMON, 0});
        // An undecodable byte becomes one U+FFFD item and is stepped over alone, so the loop moves
        // on and later offsets stay true.
        i += len ? len : 1;
    }
    return items;
}

// Bidi levels; a character the algorithm removes (a joiner) takes its neighbour's.
void assign_levels(std::vector<Item>& items)
{
    std::u32string code_points;
    code_points.reserve(items.size());
    for (const Item& item : items)
        code_points += item.code_point;
    const BidiLevels levels = bidi_levels(code_points, BidiDirection::Auto);
    // The forward pass copies the level of the last kept character onto removed ones. Removed
    // characters at the very start have none before them and wait for the backward pass.
    uint8_t previous = bidi_removed;
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].level = levels.levels[i];
        if (items[i].level != bidi_removed)
            previous = items[i].level;
        else if (previous != bidi_removed)
            items[i].level = previous;
    }
    // Going backward, the leading ones take the level of the first kept character, or the
    // paragraph's when nothing was kept. With R for removed, R 1 R 0 becomes R 1 1 0 in the first
    // pass and 1 1 1 0 here.
    uint8_t next = levels.paragraph;
    for (size_t i = items.size(); i > 0; --i) {
        if (levels.levels[i - 1] != bidi_removed)
            next = levels.levels[i - 1];
        else if (items[i - 1].level == bidi_removed)
            items[i - 1].level = next;
    }
}

// Scripts: common and inherited characters (spaces, digits, punctuation,
// marks) take the script of the text around them, the one before first.
void assign_scripts(std::vector<Item>& items, hb_unicode_funcs_t* unicode)
{
    // Stays invalid until a character with a script of its own turns up.
    hb_script_t current = HB_SCRIPT_INVALID;
    std::vector<size_t> pending;  // common characters before the first real script
    for (size_t i = 0; i < items.size(); ++i) {
        hb_script_t script = hb_unicode_script(unicode, items[i].code_point);
        const bool vague = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
        if (vague && current == HB_SCRIPT_INVALID) {
            pending.push_back(i);
            continue;
        }
        if (!vague) {
            // In "1. Ab" the digit, the full stop and the space wait in pending and become Latin
            // when the A arrives; without this they would form a run of their own.
            if (current == HB_SCRIPT_INVALID)
                for (size_t p : pending)
                    items[p].script = script;
            current = script;
        }
        items[i].script = current;
    }
    if (current == HB_SCRIPT_INVALID)
        for (size_t p : pending)
            items[p].script = HB_SCRIPT_COMMON;
}

// Faces: each character's own, except that marks, joiners and selectors stay
// in their base's face when it has them, so a cluster is shaped in one face.
void assign_faces(std::vector<Item>& items, const std::vector<const ShapingFont*>& fonts, const FaceOf& face_of,
                  hb_unicode_funcs_t* unicode)
{
    // Must run in text order, since an item looks at the face already settled for the one before
    // it.
    for (size_t i = 0; i < items.size(); ++i) {
        const char32_t cp = items[i].code_point;
        // A space stays in the face of the text before it when that has it
        // (a word and the space after it are one run), as other layout
        // engines choose; any other character takes the first face that has it.
        if (i > 0 && hb_unicode_general_category(unicode, cp) == HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR) {
            hb_codepoint_t glyph = 0;
            const int previous = items[i - 1].face;
            if (hb_font_get_nominal_glyph(fonts[static_cast<size_t>(previous)]->font(), cp, &glyph)) {
                items[i].face = previous;
                continue;
            }
        }
        if (i > 0 && attaches_to_previous(unicode, cp)) {
            hb_codepoint_t glyph = 0;
            const int previous = items[i - 1].face;
            // Joiners and selectors stay even when the face has no glyph for them, because a
            // change of face would split the cluster. A mark or an emoji modifier the face lacks
            // goes on to face_of instead.
            const bool ignorable = hb_unicode_general_category(unicode, cp) == HB_UNICODE_GENERAL_CATEGORY_FORMAT
                                   || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
            if (ignorable || hb_font_get_nominal_glyph(fonts[static_cast<size_t>(previous)]->font(), cp, &glyph)) {
                items[i].face = previous;
                continue;
            }
        }
        const int face = face_of(cp);
        // When no listed face has the character, the first one takes it and shows its missing
        // glyph.
        items[i].face = face >= 0 && static_cast<size_t>(face) < fonts.size() ? face : 0;
    }
}

void shape_run(GlyphRun& run, std::string_view text, const ShapingFont& font, hb_buffer_t* buffer)
{
    // Clearing also resets direction, script and language, so they are set again for every run.
    hb_buffer_clear_contents(buffer);
    // HarfBuzz gets the whole text with the run marked within it: letters at the run's edges can
    // then join according to their neighbours outside it, and cluster values count bytes from the
    // start of the text, not of the run.
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), run.start, static_cast<int>(run.end - run.start));
    hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, static_cast<hb_script_t>(run.script));
    // This follows the process's locale, so a font with language-specific forms may give other
    // glyphs on another system.
    hb_buffer_set_language(buffer, hb_language_get_default());
    hb_shape(font.font(), buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    run.glyphs.resize(count);
    // After shaping, codepoint holds a glyph index. A right-to-left run comes back with its glyphs
    // already ordered left to right.
    for (unsigned int g = 0; g < count; ++g)
        run.glyphs[g] = {info[g].codepoint, info[g].cluster, pos[g].x_advance, pos[g].x_offset, pos[g].y_offset};
}

}  // namespace

ShapingFont::ShapingFont(TtfFace face)
{
    // The blob refers to the file's bytes without copying them, so they must outlive this object.
    hb_blob_t* blob = hb_blob_create_or_fail(face.data.data(), static_cast<unsigned int>(face.data.size()),
                                             HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    // If no blob could be made, the empty one gives a face without glyphs instead of a null
    // pointer.
    hb_face_t* hb_face = hb_face_create(blob ? blob : hb_blob_get_empty(), static_cast<unsigned int>(face.index));
    font_ = hb_font_create(hb_face);  // HarfBuzz's own OpenType functions; scale: the units per em
    units_per_em_ = static_cast<int>(hb_face_get_upem(hb_face));
    // The font holds its own reference to the face, and the face to the blob, so only this
    // function's references end here; the destructor releases the rest through the font.
    hb_face_destroy(hb_face);
    hb_blob_destroy(blob);
}

// The plain character mapping, before any substitution; 0 when the face lacks the character.
uint32_t ShapingFont::glyph(char32_t code_point) const
{
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(font_, code_point, &glyph) ? glyph : 0;
}

ShapingFont::~ShapingFont()
{
    hb_font_destroy(font_);
}

// Returns the given glyphs and those the chosen substitutions can make from them, repeated lookups
// included: from f and i, a font with that ligature also yields the fi glyph. The result is
// ascending and free of duplicates, as it is read from a set.
std::vector<uint32_t> substitution_closure(const ShapingFont& font, const std::vector<uint32_t>& glyphs,
                                           bool joining_forms)
{
    // The substitutions HarfBuzz applies to horizontal text of any script by
    // default; and those that give Arabic, Syriac and the like their forms
    // at the start, middle and end of a word.
    static const hb_tag_t common[] = {HB_TAG('c', 'c', 'm', 'p'), HB_TAG('l', 'o', 'c', 'l'),
                                      HB_TAG('r', 'l', 'i', 'g'), HB_TAG('l', 'i', 'g', 'a'),
                                      HB_TAG('c', 'l', 'i', 'g'), HB_TAG('c', 'a', 'l', 't'),
                                      HB_TAG('r', 'c', 'l', 't'), HB_TAG_NONE};
    static const hb_tag_t joining[] = {HB_TAG('c', 'c', 'm', 'p'), HB_TAG('l', 'o', 'c', 'l'),
                                       HB_TAG('r', 'l', 'i', 'g'), HB_TAG('l', 'i', 'g', 'a'),
                                       HB_TAG('c', 'l', 'i', 'g'), HB_TAG('c', 'a', 'l', 't'),
                                       HB_TAG('r', 'c', 'l', 't'), HB_TAG('i', 's', 'o', 'l'),
                                       HB_TAG('i', 'n', 'i', 't'), HB_TAG('m', 'e', 'd', 'i'),
                                       HB_TAG('f', 'i', 'n', 'a'), HB_TAG('m', 'e', 'd', '2'),
                                       HB_TAG('f', 'i', 'n', '2'), HB_TAG('f', 'i', 'n', '3'), HB_TAG_NONE};
    hb_face_t* face = hb_font_get_face(font.font());
    hb_set_t* lookups = hb_set_create();
    // The two null lists stand for all scripts and all languages.
    hb_ot_layout_collect_lookups(face, HB_OT_TAG_GSUB, nullptr, nullptr, joining_forms ? joining : common, lookups);
    hb_set_t* closure = hb_set_create();
    for (uint32_t glyph : glyphs)
        hb_set_add(closure, glyph);
    if (!hb_set_is_empty(lookups))
        hb_ot_layout_lookups_substitute_closure(face, lookups, closure);
    std::vector<uint32_t> out;
    for (hb_codepoint_t glyph = HB_SET_VALUE_INVALID; hb_set_next(closure, &glyph);)
        out.push_back(glyph);
    hb_set_destroy(closure);
    hb_set_destroy(lookups);
    return out;
}

ShapedText shape_text(std::string_view text, const std::vector<const ShapingFont*>& fonts, const FaceOf& face_of)
{
    ShapedText out;
    // The steps below rely on this: assign_faces falls back to the first font, and logical.back()
    // needs at least one run.
    if (text.empty() || fonts.empty())
        return out;
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<Item> items = decode(text);
    assign_levels(items);
    assign_scripts(items, unicode);
    assign_faces(items, fonts, face_of, unicode);

    // Runs in the order of the text; they are put in visual order only after shaping.
    std::vector<GlyphRun> logical;
    for (const Item& item : items) {
        GlyphRun* last = logical.empty() ? nullptr : &logical.back();
        if (!last || last->level != item.level || last->script != static_cast<uint32_t>(item.script)
            || last->face != static_cast<uint32_t>(item.face)) {
            logical.emplace_back();
            logical.back().face = static_cast<uint32_t>(item.face);
            logical.back().start = item.start;
            logical.back().script = static_cast<uint32_t>(item.script);
            logical.back().level = item.level;
        }
        logical.back().end = item.start;
    }
    // A run ends where the next begins, so together they cover the text without gaps. Two Latin
    // letters, a space and two Hebrew letters of two bytes each give 0 to 3 and 3 to 7.
    for (size_t r = 0; r + 1 < logical.size(); ++r)
        logical[r].end = logical[r + 1].start;
    logical.back().end = static_cast<uint32_t>(text.size());

    hb_buffer_t* buffer = hb_buffer_create();
    for (GlyphRun& run : logical)
        shape_run(run, text, *fonts[run.face], buffer);
    hb_buffer_destroy(buffer);

    std::vector<uint8_t> levels;
    for (const GlyphRun& run : logical)
        levels.push_back(run.level);
    // The glyphs within a run already go from left to right, so ordering the runs is all that
    // remains. The runs are moved out, and logical is not used after this.
    for (size_t r : bidi_visual_order(levels))
        out.runs.push_back(std::move(logical[r]));
    return out;
}

// Writes the run in HarfBuzz's text format, with clusters counted from the run's first byte, so
// the same run reads alike wherever it stands in a text.
std::string serialise_run(const GlyphRun& run)
{
    hb_buffer_t* buffer = hb_buffer_create();
    for (const ShapedGlyph& glyph : run.glyphs)
        hb_buffer_add(buffer, glyph.glyph, glyph.cluster - run.start);
    // The buffer was filled by hand, so it must be told that it holds glyphs and not characters
    // before it can be serialised as such.
    hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_GLYPHS);
    hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // The array belongs to the buffer, so writing to it sets the positions that are serialised.
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    for (size_t g = 0; g < run.glyphs.size(); ++g) {
        pos[g] = {};
        pos[g].x_advance = run.glyphs[g].x_advance;
        pos[g].x_offset = run.glyphs[g].x_offset;
        pos[g].y_offset = run.glyphs[g].y_offset;
    }
    std::string out;
    char chunk[4096];
    // Each call writes as many glyphs as fit the chunk and returns their number, so a long run
    // takes several rounds.
    for (unsigned int start = 0, count = static_cast<unsigned int>(run.glyphs.size()); start < count;) {
        unsigned int written = 0;
        start += hb_buffer_serialize_glyphs(buffer, start, count, chunk, sizeof chunk, &written, nullptr,
                                            HB_BUFFER_SERIALIZE_FORMAT_TEXT, HB_BUFFER_SERIALIZE_FLAG_NO_GLYPH_NAMES);
        out.append(chunk, written);
    }
    hb_buffer_destroy(buffer);
    // A run without glyphs never enters the loop above.
    return out.empty() ? "[]" : out;
}

std::string run_direction(const GlyphRun& run)
{
    return (run.level & 1) ? "rtl" : "ltr";
}

std::string run_script(const GlyphRun& run)
{
    // The tag is four letters written without a terminator; the fifth byte stays zero and ends the
    // string, as in "Latn".
    char tag[5] = {};
    hb_tag_to_string(hb_script_to_iso15924_tag(static_cast<hb_script_t>(run.script)), tag);
    return tag;
}
