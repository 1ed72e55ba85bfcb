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
// Moves the layout cursor down without adding an item.
void vertical_gap(float height);
