// What the window's toolkit (GLFW) leaves to the system and the launcher
// must settle itself. Windows only: window_system_win32.cpp.
#pragma once

// Call after glfwInit and before glfwTerminate. Keeps the game controller
// library GLFW loaded (XInput) loaded until the process ends: Wine's XInput
// runs a thread that may still be returning into the library when
// glfwTerminate unloads it, a page fault at exit. At process end the thread
// is stopped before the library is told to go, so nothing runs in it then.
#ifdef _WIN32
void platform_keep_window_libraries();
#else
inline void platform_keep_window_libraries() {}
#endif
