// Which font files hold which characters, as the system's font service
// answers: fontconfig (fonts_posix.cpp), DirectWrite (fonts_win32.cpp).
#pragma once

#include <functional>
#include <string>
#include <vector>

// One face of a font file.
struct FontFace {
    std::string path;
    int index = 0;          // the face within a collection file (.ttc)
    bool embolden = false;  // bold was asked for and the face is not bold
};

struct FontFaces {
    // faces[0] is the face of the system's user-interface family, even where
    // it has none of the characters; empty when the system has no fonts.
    std::vector<FontFace> faces;
    // For each character asked, in order: indices into faces of the faces
    // that have it, best first (the family's own face when it has it, then
    // the system's fallback order); empty when no face has it.
    std::vector<std::vector<int>> choices;
};

// The faces for drawing `chars` in the user-interface family, regular or
// bold. Only scalable outline faces are offered. The first call may take a
// while (the service reads its configuration and caches): call it off the
// window's thread.
FontFaces platform_font_faces(const std::u32string& chars, bool bold);

// One question for platform_font_faces.
struct FontQuery {
    std::u32string chars;
    bool bold = false;
};

// Starts answering the questions `queries` makes apart from the window's
// start, where the system gains by it; platform_font_faces then takes the
// answer to a question asked so (once) instead of asking the service itself. On Linux, while the
// process still has one thread, a child process asks fontconfig: the library
// with FreeType, expat and the rest is then never loaded here, and neither
// its loading nor its unloading competes with the OpenGL driver's for the
// dynamic loader, nor its threads with glibc's single-thread paths. Whether
// the answers were started (`queries` is then called in the child, so the
// questions cost the launcher nothing either); when not, platform_font_faces
// asks as ever.
bool platform_font_faces_ahead(const std::function<std::vector<FontQuery>()>& queries);

// Lets go of what the service loaded to answer (fontconfig: the library and
// its own, its configuration and the font caches, a few megabytes); a later
// call of platform_font_faces loads them again.
void platform_font_faces_done();
