// The native window: GLFW with an OpenGL 3 context, Dear ImGui on top. The
// only code that knows GLFW.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "main/app.h"
#include "main/window_settings.h"

struct ShellResult {
    bool ok = true;
    std::string error;  // the failure's description when !ok
};

using AppFactory = std::function<std::unique_ptr<LauncherApp>()>;

// Opens the window, calls the factory once (after the window and its OpenGL
// context exist), then the app's update once per frame until the window is
// closed; drops the app before returning. The fonts are built from `config`
// while the window opens, and done with it before the factory is called (so
// the factory may take it).
ShellResult run_window(const WindowSettings& settings, const Config& config, const AppFactory& create);
