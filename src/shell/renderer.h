// Dear ImGui's frames drawn with OpenGL's fixed-function pipeline, from a
// texture of the font atlas's alpha alone. No shader is compiled: on a
// software OpenGL the first use of the GLSL compiler costs tens of
// milliseconds before the first frame, and the alpha texture is a quarter of
// an RGBA one. Every OpenGL context of the window settings (3.0, not core)
// has this pipeline.
#pragma once

struct ImDrawData;
struct ImFontAtlas;

// With the window's context current: loads the OpenGL functions, uploads the
// atlas (built) as the font texture and sets its TexID, then frees the
// atlas's pixels, which are not needed again. False when the context lacks
// a function (nothing is drawn then).
bool renderer_init(ImFontAtlas& atlas);
// Clears the framebuffer to `colour` (RGBA, 0..1) and draws the frame; only
// after renderer_init succeeded.
void renderer_draw(const ImDrawData& data, int fb_width, int fb_height, const float colour[4]);
// Frees the texture; the context must still be current.
void renderer_shutdown();
