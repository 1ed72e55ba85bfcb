// The native window: GLFW with an OpenGL 3 context, Dear ImGui on top. The
// only code that knows GLFW.
#pragma once

#include <functional>
#include <string>

#include "frame/frame.h"
#include "look/fonts.h"
#include "shell/window_settings.h"

struct ShellResult {
    bool ok = true;
    std::string error;  // the failure's description when !ok
};

// Called once per frame, between Dear ImGui's NewFrame and Render.
using FrameUpdate = std::function<void(Frame&)>;

// Opens the window, calls `start` once (after the window and its OpenGL
// context exist), then the update it returned once per frame until the
// window is closed; drops the update before returning. The fonts are built
// from `fonts` while the window opens, and done with it before `start` is
// called.
ShellResult run_window(const WindowSettings& settings, const FontRequest& fonts,
                       const std::function<FrameUpdate()>& start);
