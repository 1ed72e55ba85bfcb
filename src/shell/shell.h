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

// Calls the factory once (first: the fonts are built from the app's
// configuration while the window opens), opens the window, then calls the
// app's update once per frame until the window is closed; drops the app
// before returning.
ShellResult run_window(const WindowSettings& settings, const AppFactory& create);
