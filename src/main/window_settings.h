// The one window the program opens, as main describes it to the shell.
#pragma once

#include <string>

#include "config/config.h"

struct WindowSettings {
    std::string title = "zyl_run GUI";
    std::string app_name = "zyl_run GUI";  // also the X11 class and instance name
    float width = 0, height = 0;           // initial inner size in points
    bool decorated = false;
    bool transparent = true;
    bool always_on_top = true;
    bool centred = true;
    // Premultiplied RGBA; shows outside the panel and in frames without a screen.
    float clear_colour[4] = {9.0f / 255.0f, 9.0f / 255.0f, 9.0f / 255.0f, 180.0f / 255.0f};
};

WindowSettings launcher_window_settings(const Sizes& sizes);

// A size in points as whole screen units for the window system: finite,
// at least 1 and at most max_units (the shell passes the largest monitor's
// size), whatever was configured.
int window_units(float points, float units_per_point, int max_units = 16384);
