#include "shell/shell.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__unix__) && !defined(__APPLE__)
#define ZYL_X11_WINDOW 1
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <unistd.h>
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3native.h>
#endif

#include "imgui.h"
#include "zyl_imgui_impl_glfw.h"
#include "frame/input_queue.h"
#include "look/fonts.h"
#include "platform/accessibility.h"
#include "platform/instance.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "shell/renderer.h"
#include "trace/key_trace.h"
#include "trace/trace.h"

namespace {

constexpr double frame_seconds = 1.0 / 60.0;
// A frame asked for at a time comes this much after it, so that what was to
// change then (the caret, on the toolkit's clock) has changed.
constexpr double wake_margin_seconds = 0.002;
// Frames at the frame rate after the last change before the loop sleeps:
// the toolkit carries some changes into the next frame (a focus asked for,
// a size from the last frame's content).
constexpr int settle_frames = 2;

std::string glfw_error;

void on_glfw_error(int, const char* description)
{
    glfw_error = description ? description : "unknown window system error";
}

std::string last_error(const char* fallback)
{
    return glfw_error.empty() ? fallback : glfw_error;
}

// GLFW's key codes for the keys the launcher and Dear ImGui's text field know.
struct KeyCode {
    Key key;
    int glfw;
};
constexpr KeyCode key_codes[] = {
    {Key::Tab, GLFW_KEY_TAB}, {Key::Left, GLFW_KEY_LEFT}, {Key::Right, GLFW_KEY_RIGHT}, {Key::Up, GLFW_KEY_UP},
    {Key::Down, GLFW_KEY_DOWN}, {Key::PageUp, GLFW_KEY_PAGE_UP}, {Key::PageDown, GLFW_KEY_PAGE_DOWN},
    {Key::Home, GLFW_KEY_HOME}, {Key::End, GLFW_KEY_END}, {Key::Insert, GLFW_KEY_INSERT},
    {Key::Delete, GLFW_KEY_DELETE}, {Key::Backspace, GLFW_KEY_BACKSPACE}, {Key::Space, GLFW_KEY_SPACE},
    {Key::Enter, GLFW_KEY_ENTER}, {Key::KeypadEnter, GLFW_KEY_KP_ENTER}, {Key::Escape, GLFW_KEY_ESCAPE},
    {Key::A, GLFW_KEY_A}, {Key::C, GLFW_KEY_C}, {Key::V, GLFW_KEY_V}, {Key::X, GLFW_KEY_X},
    {Key::Y, GLFW_KEY_Y}, {Key::Z, GLFW_KEY_Z}, {Key::LeftShift, GLFW_KEY_LEFT_SHIFT},
    {Key::RightShift, GLFW_KEY_RIGHT_SHIFT}, {Key::LeftControl, GLFW_KEY_LEFT_CONTROL},
    {Key::RightControl, GLFW_KEY_RIGHT_CONTROL}, {Key::LeftAlt, GLFW_KEY_LEFT_ALT},
    {Key::RightAlt, GLFW_KEY_RIGHT_ALT}, {Key::LeftSuper, GLFW_KEY_LEFT_SUPER},
    {Key::RightSuper, GLFW_KEY_RIGHT_SUPER},
};

Key key_of(int glfw)
{
    for (const KeyCode& code : key_codes)
        if (code.glfw == glfw)
            return code.key;
    return Key::Other;
}

int glfw_of(Key key)
{
    for (const KeyCode& code : key_codes)
        if (code.key == key)
            return code.glfw;
    return GLFW_KEY_UNKNOWN;
}

// The loop's wake for a key taken ahead, from the taker's thread; it may
// come at any time, so it wakes only a window system still there.
std::mutex wake_mutex;
bool wake_allowed = false;

void wake_loop()
{
    std::lock_guard<std::mutex> lock(wake_mutex);
    if (wake_allowed)
        glfwPostEmptyEvent();
}

void allow_wake(bool allowed)
{
    std::lock_guard<std::mutex> lock(wake_mutex);
    wake_allowed = allowed;
}

// Every key and character, from type-ahead first and then from the window,
// in arrival order; the frame loop takes each frame's share.
InputQueue input;
bool typeahead_open = false;

void push_all(const std::vector<InputEvent>& events)
{
    for (const InputEvent& event : events)
        input.push(event);
}

// What type-ahead has taken reaches the queue frame by frame while it lasts,
// and the rest before the first key the window receives itself.
void finish_typeahead()
{
    if (!typeahead_open)
        return;
    typeahead_open = false;
    push_all(typeahead_end());
}

// The modifiers held at the window's latest key event: those of the
// character that key types, which GLFW reports right after it.
unsigned window_mods = 0;

void on_key(GLFWwindow*, int key, int scancode, int action, int mods)
{
    finish_typeahead();
    ZYL_TRACE_KEY("window", action == GLFW_RELEASE ? "toolkit: release" : action == GLFW_REPEAT ? "toolkit: repeat"
                                                                                              : "toolkit: press",
                  scancode, key);
    InputEvent event;
    event.key = key_of(key);
    event.action = action == GLFW_RELEASE ? KeyAction::Release : action == GLFW_REPEAT ? KeyAction::Repeat
                                                                                         : KeyAction::Press;
    event.mods = ((mods & GLFW_MOD_SHIFT) ? ModShift : 0u) | ((mods & GLFW_MOD_CONTROL) ? ModControl : 0u) |
                 ((mods & GLFW_MOD_ALT) ? ModAlt : 0u) | ((mods & GLFW_MOD_SUPER) ? ModSuper : 0u);
    window_mods = event.mods;
    if (event.key != Key::Other)
        input.push(event);
}

void on_char(GLFWwindow*, unsigned int code_point)
{
    finish_typeahead();
    ZYL_TRACE_KEY("window", "toolkit: character", code_point, 0);
    if (code_point > 0x10FFFF)
        return;
    InputEvent event;
    event.type = InputEvent::Type::Text;
    event.ch = static_cast<char32_t>(code_point);
    event.mods = window_mods;
    input.push(event);
}

// A focus loss is not passed on: Dear ImGui would clear its key state at the
// next frame, dropping the keys already fed to it for that frame (a Control
// pressed, its A still to come). The window system itself releases the keys
// the window had down when it loses the focus, in their order, and that
// reaches the toolkit like any key.
void on_focus(GLFWwindow* window, int focused)
{
    if (!focused)
        return;
    typeahead_window_focused();
    ImGui_ImplGlfw_WindowFocusCallback(window, focused);
}

// The toolkit knows the modifiers only from their own key events; a key
// event also says which are held (the window system's word, or type-ahead's).
// Before a key is pressed or a character typed the toolkit is brought to
// that, should a modifier's own event have gone elsewhere (pressed before
// the window had the keyboard, say): Control+A must select whatever came first.
void match_modifiers(GLFWwindow* window, unsigned mods)
{
    struct Pair { unsigned mod; int left, right; };
    static constexpr Pair pairs[] = {
        {ModShift, GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT},
        {ModControl, GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL},
        {ModAlt, GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT},
        {ModSuper, GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER},
    };
    const ImGuiIO& io = ImGui::GetIO();
    for (const Pair& p : pairs) {
        const bool down = io.KeysDown[p.left] || io.KeysDown[p.right];
        const bool wanted = (mods & p.mod) != 0;
        if (wanted && !down)
            ImGui_ImplGlfw_KeyCallback(window, p.left, 0, GLFW_PRESS, 0);
        if (!wanted && io.KeysDown[p.left])
            ImGui_ImplGlfw_KeyCallback(window, p.left, 0, GLFW_RELEASE, 0);
        if (!wanted && io.KeysDown[p.right])
            ImGui_ImplGlfw_KeyCallback(window, p.right, 0, GLFW_RELEASE, 0);
    }
}

// Dear ImGui sees the frame's events as its GLFW backend would have.
void feed_toolkit(GLFWwindow* window, const std::vector<InputEvent>& events)
{
    for (const InputEvent& event : events) {
        ZYL_TRACE_KEY("frame", event.type == InputEvent::Type::Text ? "character"
                               : event.action == KeyAction::Release ? "key release"
                               : event.action == KeyAction::Repeat ? "key repeat" : "key press",
                      event.type == InputEvent::Type::Text ? static_cast<long>(event.ch)
                                                           : static_cast<long>(event.key),
                      event.mods);
        if (event.type == InputEvent::Type::Text) {
            // The toolkit drops characters while it takes Control as held:
            // GLFW drops the release of a key whose press it did not see (a
            // Control taken ahead and let go once the window has the keyboard).
            match_modifiers(window, event.mods);
            ImGui_ImplGlfw_CharCallback(window, static_cast<unsigned int>(event.ch));
            continue;
        }
        const int action = event.action == KeyAction::Release ? GLFW_RELEASE
                           : event.action == KeyAction::Repeat ? GLFW_REPEAT : GLFW_PRESS;
        const int mods = ((event.mods & ModShift) ? GLFW_MOD_SHIFT : 0) |
                         ((event.mods & ModControl) ? GLFW_MOD_CONTROL : 0) |
                         ((event.mods & ModAlt) ? GLFW_MOD_ALT : 0) | ((event.mods & ModSuper) ? GLFW_MOD_SUPER : 0);
        if (action != GLFW_RELEASE && !is_modifier(event.key))
            match_modifiers(window, event.mods);
        ImGui_ImplGlfw_KeyCallback(window, glfw_of(event.key), 0, action, mods);
    }
}

#ifdef ZYL_X11_WINDOW
// Another client may destroy our window, or the X server may go away. Xlib's
// default handlers would print their raw messages and exit with status 1;
// for the user the window has simply been closed.
XID destroyed_window = 0;

int on_x_error(Display*, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        destroyed_window = error->resourceid;
    return 0;
}

int on_x_connection_lost(Display*)
{
    std::fflush(stdout);
    _exit(0);  // returning would make Xlib exit with its own message
}

// GLFW puts Xlib's default handler back after its own calls: set ours again
// every frame. True once our window is gone.
bool window_destroyed_from_outside(GLFWwindow* window)
{
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_connection_lost);
    return destroyed_window != 0 && destroyed_window == glfwGetX11Window(window);
}

// The window is mapped as soon as it exists, without waiting (GLFW's show
// waits until it is): the server and the window manager map it while the
// first frame is made. Until that frame is on screen the window shows
// nothing of its own, and a frame swapped before the window was mapped is
// drawn again when the window is exposed.
constexpr bool maps_early = true;

void start_mapping(GLFWwindow* window)
{
    XMapWindow(glfwGetX11Display(), glfwGetX11Window(window));
    XFlush(glfwGetX11Display());
}
#else
bool window_destroyed_from_outside(GLFWwindow*) { return false; }

// Elsewhere the window is shown once everything is ready for its first
// frame: a window shown without content would show the system's blank.
constexpr bool maps_early = false;

void start_mapping(GLFWwindow*) {}
#endif

NativeWindow native_window(GLFWwindow* window)
{
    NativeWindow native;
#ifdef ZYL_X11_WINDOW
    native.display = glfwGetX11Display();
    native.window = glfwGetX11Window(window);
#elif defined(_WIN32)
    native.hwnd = glfwGetWin32Window(window);
#else
    (void)window;
#endif
    return native;
}

// Shown (GLFW waits until it is) and given the keyboard: a launcher must
// take it at once.
void show_and_focus(GLFWwindow* window)
{
    ZYL_TRACE_SCOPE("main", "window: shown, focused");
    glfwShowWindow(window);
    glfwFocusWindow(window);
}

// Window commands of one frame, carried out after it has been drawn.
struct Commands final : WindowCommands {
    bool resize = false, close_requested = false, hold = false;
    float width = 0, height = 0;
    std::optional<AccessView> view;
    double redraw_after = HUGE_VAL;  // seconds; the soonest asked for
    void redraw_in(double seconds) override { redraw_after = std::min(redraw_after, seconds); }
    void set_inner_size(float w, float h) override
    {
        resize = true;
        width = w;
        height = h;
    }
    void close() override { close_requested = true; }
    void hold_editing_keys() override { hold = true; }
    bool described() const override { return access_listening(); }
    void describe(AccessView v) override { view = std::move(v); }
};

// Screen units per point: GLFW sizes windows in pixels on X11 and Windows,
// in points on macOS.
float units_per_point(GLFWmonitor* monitor, GLFWwindow* window)
{
#ifdef __APPLE__
    (void)monitor;
    (void)window;
    return 1.0f;
#else
    float x = 1.0f, y = 1.0f;
    if (window)
        glfwGetWindowContentScale(window, &x, &y);
    else if (monitor)
        glfwGetMonitorContentScale(monitor, &x, &y);
    return (x > 0.0f && x <= 8.0f) ? x : 1.0f;
#endif
}

GLFWmonitor* main_monitor()
{
    if (GLFWmonitor* primary = glfwGetPrimaryMonitor())
        return primary;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    return count > 0 ? monitors[0] : nullptr;
}

// No window larger than the largest monitor: a huge framebuffer only costs
// memory and time, and window managers treat such windows oddly.
void largest_monitor(int& width, int& height)
{
    width = height = 0;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitors[i])) {
            width = mode->width > width ? mode->width : width;
            height = mode->height > height ? mode->height : height;
        }
    }
    if (width <= 0 || height <= 0)
        width = height = 16384;
}

GLFWwindow* create_window(const WindowSettings& settings, float& scale, int max_width, int max_height)
{
    GLFWmonitor* monitor = main_monitor();
    scale = units_per_point(monitor, nullptr);
    const int width = window_units(settings.width, scale, max_width);
    const int height = window_units(settings.height, scale, max_height);

    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // shown once placed
    glfwWindowHint(GLFW_DECORATED, settings.decorated ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, settings.transparent ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_FLOATING, settings.always_on_top ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_TRUE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, settings.app_name.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, settings.app_name.c_str());

    GLFWwindow* window = glfwCreateWindow(width, height, settings.title.c_str(), nullptr, nullptr);
    if (!window)
        return nullptr;
    if (settings.centred && monitor) {
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitor)) {
            int mx = 0, my = 0;
            glfwGetMonitorPos(monitor, &mx, &my);
            glfwSetWindowPos(window, mx + (mode->width - width) / 2, my + (mode->height - height) / 2);
        }
    }
    return window;
}

// Display pixels per point of a window on this monitor: its content scale
// (on macOS, where windows are sized in points, the framebuffer's pixels per point).
float monitor_pixel_scale(GLFWmonitor* monitor)
{
    float x = 1.0f, y = 1.0f;
    if (monitor)
        glfwGetMonitorContentScale(monitor, &x, &y);
    return (x > 0.0f && x <= 8.0f) ? x : 1.0f;
}

// Dear ImGui lays out in points; the backend reports screen units.
void to_points(float scale)
{
    if (scale == 1.0f)
        return;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize.x /= scale;
    io.DisplaySize.y /= scale;
    io.DisplayFramebufferScale.x *= scale;
    io.DisplayFramebufferScale.y *= scale;
    if (io.MousePos.x > -FLT_MAX && io.MousePos.y > -FLT_MAX) {
        io.MousePos.x /= scale;
        io.MousePos.y /= scale;
    }
}

// While something changes (the picture, keys still queued or held,
// type-ahead) frames come at the frame rate: vertical sync is not honoured
// everywhere (not under Xvfb), so the rest of the frame is waited out for
// events instead of drawing hundreds of frames. Otherwise the loop sleeps
// until an event (a key, an expose, a resize, a key taken ahead) or the time
// the screen asked for (`wake_at`, HUGE_VAL for none): an idle window costs
// nothing, and a key after a sleep is taken and drawn at once.
void wait_for_next_frame(double& frame_start, bool changing, double wake_at)
{
    if (changing) {
        for (;;) {
            const double remaining = frame_start + frame_seconds - glfwGetTime();
            if (remaining <= 0.0)
                break;
            glfwWaitEventsTimeout(remaining);
        }
        glfwPollEvents();
    } else if (wake_at == HUGE_VAL) {
        glfwWaitEvents();
    } else {
        const double remaining = wake_at - glfwGetTime();
        if (remaining > 0.0)
            glfwWaitEventsTimeout(remaining);
        else
            glfwPollEvents();
    }
    frame_start = glfwGetTime();
}

// A key held in the toolkit: it repeats it on its own clock (Backspace, the
// arrows in the text field), which needs frames. Modifiers repeat nothing;
// and the toolkit may take one as held that was let go (GLFW drops the
// release of a key whose press type-ahead took), which must not keep an
// idle window drawing.
bool toolkit_key_held()
{
    const ImGuiIO& io = ImGui::GetIO();
    for (int k = 0; k < IM_ARRAYSIZE(io.KeysDown); ++k)
        if (io.KeysDown[k] && !(k >= GLFW_KEY_LEFT_SHIFT && k <= GLFW_KEY_RIGHT_SUPER))
            return true;
    return false;
}

// The frame's picture as bytes: every vertex, index and draw command, the
// display's size and scale. Two frames with equal bytes put the same pixels
// on screen.
void picture_of(const ImDrawData& data, int fb_width, int fb_height, std::vector<unsigned char>& out)
{
    out.clear();
    auto put = [&out](const void* bytes, size_t size) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        out.insert(out.end(), p, p + size);
    };
    const float display[6] = {data.DisplayPos.x, data.DisplayPos.y, data.DisplaySize.x, data.DisplaySize.y,
                              data.FramebufferScale.x, data.FramebufferScale.y};
    const int sizes[3] = {fb_width, fb_height, data.CmdListsCount};
    put(display, sizeof display);
    put(sizes, sizeof sizes);
    for (int i = 0; i < data.CmdListsCount; ++i) {
        const ImDrawList& list = *data.CmdLists[i];
        const int counts[3] = {list.VtxBuffer.Size, list.IdxBuffer.Size, list.CmdBuffer.Size};
        put(counts, sizeof counts);
        put(list.VtxBuffer.Data, sizeof(ImDrawVert) * static_cast<size_t>(list.VtxBuffer.Size));
        put(list.IdxBuffer.Data, sizeof(ImDrawIdx) * static_cast<size_t>(list.IdxBuffer.Size));
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            const float clip[4] = {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w};
            const unsigned counts_of_cmd[3] = {cmd.VtxOffset, cmd.IdxOffset, cmd.ElemCount};
            const bool callback = cmd.UserCallback != nullptr;
            put(clip, sizeof clip);
            put(&cmd.TextureId, sizeof cmd.TextureId);
            put(counts_of_cmd, sizeof counts_of_cmd);
            put(&callback, sizeof callback);
        }
    }
}

// Set when the system says the window's pixels were lost (uncovered, say):
// the next frame is drawn even if its picture did not change.
bool picture_lost = true;

void on_refresh(GLFWwindow*)
{
    picture_lost = true;
}

}  // namespace

ShellResult run_window(const WindowSettings& settings, const FontRequest& font_request,
                       const std::function<FrameUpdate()>& start)
{
    // The fonts take as long as the window system, the window and its
    // OpenGL context take to appear: a second thread takes the faces the
    // system's font service offers, opens and shapes them, and rasterises
    // them for the main monitor's scale once the window system has told it.
    // It reads the request and its own atlas, nothing else, and is joined
    // before Dear ImGui starts. On Linux the faces are asked before glfwInit,
    // by a child process (find_fonts_ahead): fontconfig's 5 ms and the
    // libraries it loads and unloads stay out of this process. The thread
    // starts once glfwInit has returned, on every system:
    // - on X11 the process has one thread until then: glibc's stdio and
    //   malloc take no locks, and GLFW's start (Xlib's input method, which
    //   reads its Compose table a character at a time) takes 5 ms instead of
    //   9 to 10 with a second thread, more than the fonts gain by starting
    //   before it;
    // - under Windows the faces are asked of GDI, whose first call in a
    //   process loads the window system's driver under the loader's lock:
    //   made while glfwInit loads the same, it held up the keyboard hook's
    //   thread (under Wine, seconds, and keys typed meanwhile were lost). Its
    //   faces still take less time than the window (GDI answers in some
    //   40 ms under Wine).
    FontSetPtr fonts;
    std::promise<float> pixel_scale;
    std::thread font_builder;

    {
        ZYL_TRACE_SCOPE("main", "fonts: faces asked ahead");
        find_fonts_ahead(font_request);
    }
    glfw_error.clear();
    glfwSetErrorCallback(on_glfw_error);
    {
        ZYL_TRACE_SCOPE("main", "glfw: init");
        if (!glfwInit())
            return {false, last_error("the window system could not be initialised")};
    }
    typeahead_run();  // the keyboard was taken before; its keys are read from now on
    font_builder = std::thread([&fonts, &font_request, scale = pixel_scale.get_future()]() mutable {
        ZYL_TRACE_SCOPE("fonts", "fonts: whole");
        fonts = build_fonts(font_request, [&scale] {
            ZYL_TRACE_SCOPE("fonts", "fonts: scale waited for");
            return scale.get();
        });
    });
    pixel_scale.set_value(monitor_pixel_scale(main_monitor()));
    allow_wake(true);
    typeahead_wake_with(wake_loop);  // a key taken ahead ends the loop's sleep
    platform_keep_window_libraries();  // else a fault at exit under Wine

    float scale = 1.0f;
    int max_width = 0, max_height = 0;
    largest_monitor(max_width, max_height);
    GLFWwindow* window = nullptr;
    {
        ZYL_TRACE_SCOPE("main", "window: created (visual, OpenGL context)");
        window = create_window(settings, scale, max_width, max_height);
    }
    if (!window) {
        allow_wake(false);
        ShellResult result{false, last_error("the window could not be created")};
        font_builder.join();
        glfwTerminate();
        return result;
    }
    {
        ZYL_TRACE_SCOPE("main", "gl: context made current");
        glfwMakeContextCurrent(window);
        glfwSwapInterval(1);
    }
    // Before the window can have a key: keys held for someone else since
    // before the start must not reach its toolkit.
    typeahead_watch_window(native_window(window));
    if (maps_early)
        start_mapping(window);
    instance_attach(native_window(window));  // a later start is answered from the first frame on

    scale = units_per_point(nullptr, window);
    int fb_width = 0, win_width = 0, ignored = 0;
    glfwGetFramebufferSize(window, &fb_width, &ignored);
    glfwGetWindowSize(window, &win_width, &ignored);
    const float pixels_per_unit = (win_width > 0 && fb_width > 0) ? static_cast<float>(fb_width) / win_width : 1.0f;

    {
        ZYL_TRACE_SCOPE("main", "fonts: waited for");
        font_builder.join();
    }
    if (font_pixel_scale(*fonts) != scale * pixels_per_unit)
        rescale_fonts(*fonts, scale * pixels_per_unit);  // the window is on another monitor
    FrameUpdate update = start();

    {
        ZYL_TRACE_SCOPE("main", "imgui: context, GLFW backend");
        IMGUI_CHECKVERSION();
        ImGui::CreateContext(font_atlas(*fonts));
        use_fonts(std::move(fonts));
        ImGui::GetIO().IniFilename = nullptr;  // nothing is saved between runs
        ImGui::GetIO().LogFilename = nullptr;
        ImGui_ImplGlfw_InitForOpenGL(window, true);
    }
    ImGuiIO& io = ImGui::GetIO();
    bool renderer_ready = false;
    {
        ZYL_TRACE_SCOPE("main", "gl: font texture");
        renderer_ready = renderer_init(*io.Fonts);
    }
    if (!renderer_ready) {
        allow_wake(false);
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
        glfwDestroyWindow(window);
        glfwTerminate();
        return {false, "the OpenGL renderer could not be set up"};
    }
    // Ours first; they pass everything on to Dear ImGui's.
    glfwSetKeyCallback(window, on_key);
    glfwSetCharCallback(window, on_char);
    glfwSetWindowFocusCallback(window, on_focus);
    glfwSetWindowRefreshCallback(window, on_refresh);

    if (!maps_early)
        show_and_focus(window);

    input = InputQueue{};
    typeahead_open = true;
    bool hold_editing = false;
    int requested_width = 0, requested_height = 0;
    std::vector<unsigned char> picture, shown_picture;
    picture_lost = true;
    bool first_frame_shown = false;
    bool started = false;  // the first sleep has come
    double frame_start = glfwGetTime() - frame_seconds;  // the first frame at once
    int unchanged_frames = 0;  // in a row, up to settle_frames
    double wake_at = HUGE_VAL;
    while (!glfwWindowShouldClose(window) && !window_destroyed_from_outside(window)) {
        {
            ZYL_TRACE_SCOPE("main", "frame: events waited for, taken");
            const bool changing = unchanged_frames < settle_frames || typeahead_open || !input.events.empty() ||
                                  toolkit_key_held() || instance_waiting();
            if (!changing && !started) {
                started = true;
                imgui_glfw_make_cursors();  // off the way to the first frame; the arrow meanwhile
                platform_release_free_memory();  // what start-up used and freed, read and no longer needs
            }
            wait_for_next_frame(frame_start, changing, wake_at);
        }
        if (window_destroyed_from_outside(window))
            break;

        if (typeahead_open) {
            if (glfwGetWindowAttrib(window, GLFW_FOCUSED))
                typeahead_window_focused();
            if (typeahead_taking())
                push_all(typeahead_take());
            else
                finish_typeahead();
        }
        Commands commands;
        FrameEvents events = input.take_frame(hold_editing);
        bool changed = !events.taken.empty();
        Frame frame;
        frame.input = std::move(events.input);
        frame.window = &commands;
        feed_toolkit(window, events.taken);

        {
            ZYL_TRACE_SCOPE("main", "frame: laid out");
            ImGui_ImplGlfw_NewFrame();
            to_points(scale);
            ImGui::NewFrame();
            update(frame);
            ImGui::Render();
        }

        // A frame that looks like the one on screen is not drawn again: the
        // window keeps its pixels, and drawing a tall window costs a
        // software renderer a good part of a core at 60 frames a second.
        int width = 0, height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        picture_of(*ImGui::GetDrawData(), width, height, picture);
        if (picture_lost || picture != shown_picture) {
            ZYL_TRACE_SCOPE("main", "frame: drawn, swapped");
            changed = true;
            picture_lost = false;
            renderer_draw(*ImGui::GetDrawData(), width, height, settings.clear_colour);
            ZYL_TRACE_SCOPE("main", "frame: buffers swapped");
            glfwSwapBuffers(window);
            picture.swap(shown_picture);
        }
        if (!first_frame_shown) {
            first_frame_shown = true;
            // Mapped already; GLFW's show would wait on a window that may
            // have been destroyed meanwhile.
            if (maps_early && !window_destroyed_from_outside(window))
                glfwFocusWindow(window);
            access_start(native_window(window));  // once the window is up: screen readers come second
        }
        ZYL_TRACE_FRAME_DONE();

        if (commands.resize) {
            const int w = window_units(commands.width, scale, max_width);
            const int h = window_units(commands.height, scale, max_height);
            // Asked every frame; passed on when it differs from the last
            // request or from the window as it is (someone resized it).
            int current_width = 0, current_height = 0;
            glfwGetWindowSize(window, &current_width, &current_height);
            if (w != requested_width || h != requested_height || w != current_width || h != current_height) {
                glfwSetWindowSize(window, w, h);
                requested_width = w;
                requested_height = h;
                changed = true;
            }
        }
        if (commands.close_requested)
            glfwSetWindowShouldClose(window, GLFW_TRUE);
        hold_editing = commands.hold;
        if (!glfwWindowShouldClose(window))
            instance_serve();  // after the frame's keys: a window about to close says nothing
        if (commands.view)
            access_show(std::move(*commands.view));
        unchanged_frames = changed ? 0 : std::min(unchanged_frames + 1, settle_frames);
        wake_at = commands.redraw_after == HUGE_VAL ? HUGE_VAL
                                                    : frame_start + commands.redraw_after + wake_margin_seconds;
    }
    instance_release();  // a start from now on opens its own window
    allow_wake(false);  // nothing taken ahead, no later start, no screen reader wakes a window system that is gone

    access_stop();  // the views read the application's state
    update = nullptr;
    renderer_shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return {};
}
