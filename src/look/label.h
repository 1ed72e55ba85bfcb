// Labels and gaps as the screens draw them, in one place, so tests can see
// what was drawn (text, colour, size) without reading vertices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct DrawnLabel {
    std::string text;      // as given, before the invisible characters are dropped
    unsigned int colour;   // packed RGBA
    float size;            // configured size in points; 0 for the body style
    bool strong;
};

// Every label drawn from now on is appended to *log; nullptr stops it.
void observe_labels(std::vector<DrawnLabel>* log);

// Bold label in the proportional family at `size` points, shaped: laid out
// in its own reading order, after `lead` (which keeps the line's start
// whatever the text's direction).
void strong_label(std::string_view text, unsigned int colour, float size, std::string_view lead = {});
// Label in the default body style, in the given colour.
void body_label(std::string_view text, unsigned int colour);
// What an edited line shows: its text (shaped in the body style, in its own
// reading order), the caret standing before byte `caret` of it (after the
// last character when at its end), and the bytes from selection_start to
// selection_end highlighted, glyph by glyph, wherever the bidi order put them.
struct EditedLine {
    std::string_view text;
    size_t caret = 0;
    bool caret_shown = false;
    size_t selection_start = 0, selection_end = 0;
    unsigned int colour = 0, selection_colour = 0;
};
// True when the current fonts draw shaped lines (not the built-in font).
bool lines_are_shaped();
// Draws it with its line's top left at (x, y), clipped to the box from there
// to (right, bottom), moved left when longer so that the caret stays in the
// box; false when the fonts cannot shape (nothing is drawn).
bool edited_line(const EditedLine& line, float x, float y, float right, float bottom);

// Moves the layout cursor down without adding an item.
void vertical_gap(float height);
