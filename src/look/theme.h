// The look: the toolkit-wide style (apply_theme), the frame of the central
// panel (panel_frame) and the panel itself.
#pragma once

#include "config/config.h"

struct ImGuiStyle;

// Colours as Dear ImGui packs them, always opaque.
using Rgba = unsigned int;
Rgba opaque(Color color);

// Replaces the whole style of the current context.
void apply_theme();
// The same values into a given style record (for inspection).
void build_theme(ImGuiStyle& style);

struct PanelFrame {
    float inner_margin = 0;        // each side, between border and content
    float outer_margin = 1.0f;     // each side, between window edge and border
    float corner_radius = 0;
    // No shadow: Dear ImGui draws none.
    unsigned int fill = 0;         // packed RGBA, opaque
    float stroke_width = 1.0f;
    unsigned int stroke = 0;       // packed RGBA, opaque
};

PanelFrame panel_frame(const Colors& colors, const Sizes& sizes);

// One borderless window over the whole display, framed as given. Always pair.
// Screens of different heights use different ids, so each keeps its own
// measure below.
void begin_central_panel(const PanelFrame& frame, const char* id = "##central_panel");
void end_central_panel();

// The window height, in points, that the panel `id` needed for all of its
// content when last drawn (0 before it ever was): its content, its padding,
// its border and the margin around it.
float central_panel_needed_height(const char* id = "##central_panel");
