// Dear ImGui's GLFW backend, compiled with its mouse cursors made when the
// program asks (imgui_glfw_make_cursors), not in its start: on X11 each is
// read from the cursor theme's files, nine of them, 1 to 2.6 ms on the way to
// the first frame of a launcher that is driven by the keyboard. Until they
// are made the backend sets no cursor of its own, and GLFW shows the arrow.
#include <GLFW/glfw3.h>

namespace {
GLFWcursor* no_cursor_yet(int)
{
    return nullptr;
}
}  // namespace

#define glfwCreateStandardCursor no_cursor_yet
#include "backends/imgui_impl_glfw.cpp"
#undef glfwCreateStandardCursor

#include "zyl_imgui_impl_glfw.h"

// The backend's own choice of cursors (Dear ImGui 1.86), made as its start
// would have made them.
void imgui_glfw_make_cursors()
{
    ImGui_ImplGlfw_Data* bd = ImGui_ImplGlfw_GetBackendData();
    if (!bd || bd->MouseCursors[ImGuiMouseCursor_Arrow])
        return;
    GLFWerrorfun prev_error_callback = glfwSetErrorCallback(nullptr);  // a theme may lack some
    GLFWcursor** cursors = bd->MouseCursors;
    cursors[ImGuiMouseCursor_Arrow] = glfwCreateStandardCursor(GLFW_ARROW_CURSOR);
    cursors[ImGuiMouseCursor_TextInput] = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR);
    cursors[ImGuiMouseCursor_ResizeNS] = glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR);
    cursors[ImGuiMouseCursor_ResizeEW] = glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR);
    cursors[ImGuiMouseCursor_Hand] = glfwCreateStandardCursor(GLFW_HAND_CURSOR);
#if GLFW_HAS_NEW_CURSORS
    cursors[ImGuiMouseCursor_ResizeAll] = glfwCreateStandardCursor(GLFW_RESIZE_ALL_CURSOR);
    cursors[ImGuiMouseCursor_ResizeNESW] = glfwCreateStandardCursor(GLFW_RESIZE_NESW_CURSOR);
    cursors[ImGuiMouseCursor_ResizeNWSE] = glfwCreateStandardCursor(GLFW_RESIZE_NWSE_CURSOR);
    cursors[ImGuiMouseCursor_NotAllowed] = glfwCreateStandardCursor(GLFW_NOT_ALLOWED_CURSOR);
#endif
    // Without GLFW 3.4's shapes the backend falls back to the arrow for
    // those itself; one arrow is enough (it made four more of the same).
    glfwSetErrorCallback(prev_error_callback);
}
