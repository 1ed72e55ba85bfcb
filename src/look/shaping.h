// Text laid out as its scripts are written: the bidi algorithm orders it
// (text/bidi.h), it is split into runs of one level, script and face, and
// HarfBuzz shapes each run from the font bytes the atlas reads. Positions are
// in font units (HarfBuzz at the face's units per em), so a text is shaped
// once whatever size or display scale it is drawn at.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "look/glyph_raster.h"

struct hb_font_t;

// HarfBuzz's font for one face; it reads, never copies, the face's bytes.
class ShapingFont {
public:
    explicit ShapingFont(TtfFace face);
    ~ShapingFont();
    ShapingFont(const ShapingFont&) = delete;
    ShapingFont& operator=(const ShapingFont&) = delete;
    hb_font_t* font() const { return font_; }
    uint32_t glyph(char32_t code_point) const;  // the character's own glyph; 0 if none
    int units_per_em() const { return units_per_em_; }

private:
    hb_font_t* font_ = nullptr;
    int units_per_em_ = 1000;
};

// The glyphs the face's default substitutions (ligatures, contextual and
// localised forms; with joining_forms also the forms of joined letters) can
// make from the given ones, those included.
std::vector<uint32_t> substitution_closure(const ShapingFont& font, const std::vector<uint32_t>& glyphs,
                                           bool joining_forms);

struct ShapedGlyph {
    uint32_t glyph;    // index in its face
    uint32_t cluster;  // byte offset, in the whole text, of the character it comes from
    int32_t x_advance, x_offset, y_offset;  // font units, y up
};

struct GlyphRun {
    uint32_t face = 0;            // into the fonts the text was laid out with
    uint32_t start = 0, end = 0;  // bytes of the text
    uint32_t script = 0;          // HarfBuzz's script (an ISO 15924 tag)
    uint8_t level = 0;            // bidi level: odd runs go right to left
    std::vector<ShapedGlyph> glyphs;  // left to right
};

// A text's runs, left to right as drawn.
struct ShapedText {
    std::vector<GlyphRun> runs;
};

// The face that draws a character: an index into the fonts, or -1 when none
// does (the first face's missing-glyph box is drawn).
using FaceOf = std::function<int(char32_t)>;

// Lays out one line. The paragraph direction comes from its first strong
// character.
ShapedText shape_text(std::string_view utf8, const std::vector<const ShapingFont*>& fonts, const FaceOf& face_of);

// A run in HarfBuzz's own text serialisation (as hb-shape --no-glyph-names
// --utf8-clusters prints it), clusters counted from the run's first byte.
std::string serialise_run(const GlyphRun& run);
// The run's direction and script as hb-shape's options name them ("rtl", "Arab").
std::string run_direction(const GlyphRun& run);
std::string run_script(const GlyphRun& run);
