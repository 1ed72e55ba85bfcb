// Dear ImGui's GLFW backend as the project compiles it
// (zyl_imgui_impl_glfw.cpp): ImGui_ImplGlfw_InitForOpenGL makes no mouse
// cursors; they are made by this, later.
#pragma once

#include "backends/imgui_impl_glfw.h"

// The backend's mouse cursors (the arrow, the text beam, the hand, ...),
// once: until then GLFW shows the system's arrow. Needs the backend started.
void imgui_glfw_make_cursors();
