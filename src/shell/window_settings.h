// The one window the shell opens, as its caller describes it.
#pragma once

#include <string>

struct WindowSettings {
    std::string title;
    std::string app_name;  // also the X11 class and instance name
    float width = 0, height = 0;           // initial inner size in points
    bool decorated = false;
    bool transparent = true;
    bool always_on_top = true;
    bool centred = true;
    // The shell's clear colour, premultiplied RGBA; shows where nothing is drawn.
    float clear_colour[4] = {9.0f / 255.0f, 9.0f / 255.0f, 9.0f / 255.0f, 180.0f / 255.0f};
};

// A size in points as whole screen units for the window system: finite,
// at least 1 and at most max_units (the shell passes the largest monitor's
// size), whatever was configured.
int window_units(float points, float units_per_point, int max_units = 16384);
