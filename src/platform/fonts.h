// Where the system keeps the font files the window draws with.
#pragma once

#include <string>
#include <vector>

struct FontFiles {
    std::string regular, bold;
    std::vector<std::string> symbols;  // first one that opens is used
};

// Regular and bold text faces and symbol fonts for pictographs: Segoe UI and
// Segoe's emoji/symbol fonts on Windows, DejaVu Sans and Symbola elsewhere.
FontFiles platform_font_files();
