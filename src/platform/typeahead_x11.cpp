// Type-ahead on X11: from typeahead_begin() until typeahead_end(), a thread
// of its own grabs the keyboard on a private X connection and keeps every key
// typed, so that keys typed while the window is still being made are not lost
// or sent to the window that had the focus before.

#include "platform/keyboard.h"

#ifdef ZYL_WITH_X11

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Another client may hold the keyboard for a moment, typically the hotkey
// that started us until its key is released: try again for about a second.
constexpr auto grab_retry_for = std::chrono::milliseconds(1000);
constexpr int grab_retry_every_ms = 15;
// Never keep the keyboard longer than this, whatever happens to the window.
constexpr auto grab_hold_for = std::chrono::milliseconds(3000);

struct TypeAhead {
    std::thread thread;
    std::atomic<bool> stop{false};
    int wake_read = -1, wake_write = -1;  // a byte here wakes the thread out of poll()

    std::mutex mutex;
    std::vector<InputEvent> events;  // guarded by mutex, in arrival order
};

enum class KeyState : unsigned char {
    Up,
    Down,     // pressed while we held the keyboard
    Foreign,  // already down when we took the keyboard: its press went elsewhere
};

// What the thread knows of the keys while it holds the keyboard.
struct HeldKeys {
    KeyState state[256] = {};  // by keycode
    Key key[256] = {};         // by keycode: what the press was reported as
    unsigned mods = 0;         // modifiers of the latest key event
};

// Made once and never destroyed: a std::thread still joinable when static
// objects are destroyed would call std::terminate. If the process ends
// without typeahead_end(), the thread only touches this object, Xlib and libc
// while it ends, and the X server drops the grab when the connection closes.
TypeAhead& state()
{
    static TypeAhead* s = new TypeAhead;
    return *s;
}

Key key_from_keysym(KeySym sym)
{
    switch (sym) {
    case XK_Tab:
    case XK_ISO_Left_Tab: return Key::Tab;  // Shift+Tab
    case XK_Left: return Key::Left;
    case XK_Right: return Key::Right;
    case XK_Up: return Key::Up;
    case XK_Down: return Key::Down;
    case XK_Page_Up: return Key::PageUp;
    case XK_Page_Down: return Key::PageDown;
    case XK_Home: return Key::Home;
    case XK_End: return Key::End;
    case XK_Insert: return Key::Insert;
    case XK_Delete: return Key::Delete;
    case XK_BackSpace: return Key::Backspace;
    case XK_space: return Key::Space;
    case XK_Return: return Key::Enter;
    case XK_KP_Enter: return Key::KeypadEnter;
    case XK_Escape: return Key::Escape;
    case XK_a: case XK_A: return Key::A;
    case XK_c: case XK_C: return Key::C;
    case XK_v: case XK_V: return Key::V;
    case XK_x: case XK_X: return Key::X;
    case XK_y: case XK_Y: return Key::Y;
    case XK_z: case XK_Z: return Key::Z;
    case XK_Shift_L: return Key::LeftShift;
    case XK_Shift_R: return Key::RightShift;
    case XK_Control_L: return Key::LeftControl;
    case XK_Control_R: return Key::RightControl;
    // As GLFW does: Meta is Alt, and AltGr counts as the right Alt.
    case XK_Alt_L:
    case XK_Meta_L: return Key::LeftAlt;
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift:
    case XK_Mode_switch: return Key::RightAlt;
    case XK_Super_L: return Key::LeftSuper;
    case XK_Super_R: return Key::RightSuper;
    // The keypad's arrows, Home etc. (NumLock off) stay Other: GLFW reports
    // them as keypad digits, which the launcher does not act on either.
    default: return Key::Other;
    }
}

// The key is named by the unshifted symbol of the current layout, so that
// Ctrl+Z is the key labelled Z. When that names nothing we know (a Cyrillic
// layout, say), the first layout decides, so shortcuts work there too.
Key translate_key(Display* display, const XKeyEvent& event)
{
    KeyCode code = static_cast<KeyCode>(event.keycode);
    unsigned group = XkbGroupForCoreState(event.state);
    Key key = key_from_keysym(XkbKeycodeToKeysym(display, code, group, 0));
    if (key == Key::Other && group != 0)
        key = key_from_keysym(XkbKeycodeToKeysym(display, code, 0, 0));
    return key;
}

unsigned translate_mods(unsigned state)
{
    unsigned mods = 0;
    if (state & ShiftMask) mods |= ModShift;
    if (state & ControlMask) mods |= ModControl;
    if (state & Mod1Mask) mods |= ModAlt;
    if (state & Mod4Mask) mods |= ModSuper;
    return mods;
}

// The character a key press types, or 0. XLookupString applies Shift, Caps
// Lock and the layout's group; dead keys and compose sequences type nothing.
char32_t typed_char(XKeyEvent& event)
{
    char buf[32];
    KeySym sym = NoSymbol;
    XLookupString(&event, buf, sizeof(buf), &sym, nullptr);
    char32_t ch = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym));
    if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F))
        return 0;
    return ch;
}

void handle_event(Display* display, XEvent& event, HeldKeys& held, TypeAhead& s)
{
    if (event.type == MappingNotify) {
        // The layout changed (xdotool does this for characters it lacks).
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    if (event.type != KeyPress && event.type != KeyRelease)
        return;
    XKeyEvent& k = event.xkey;
    unsigned code = k.keycode & 0xFF;

    InputEvent key_event;
    key_event.key = translate_key(display, k);
    key_event.mods = translate_mods(k.state);
    held.mods = key_event.mods;
    KeyState& state = held.state[code];
    if (event.type == KeyPress) {
        // Auto-repeat of a key pressed for someone else (the Enter that
        // started us from a terminal, held a little long) is not ours: its
        // first repeat would look like a fresh press of Enter.
        if (state == KeyState::Foreign)
            return;
        key_event.action = state == KeyState::Down ? KeyAction::Repeat : KeyAction::Press;
        state = KeyState::Down;
        held.key[code] = key_event.key;
    } else {
        // Nor is a release whose press went elsewhere.
        bool ours = state == KeyState::Down;
        state = KeyState::Up;
        if (!ours)
            return;
        key_event.action = KeyAction::Release;
    }

    // No text with Control or Alt held: those are shortcuts (as in GLFW).
    char32_t ch = 0;
    if (event.type == KeyPress && !(key_event.mods & (ModControl | ModAlt)))
        ch = typed_char(k);

    std::lock_guard<std::mutex> lock(s.mutex);
    s.events.push_back(key_event);
    if (ch != 0) {
        InputEvent text;
        text.type = InputEvent::Type::Text;
        text.ch = ch;
        s.events.push_back(text);
    }
}

// Handles the events Xlib has already read or can read without waiting.
void handle_pending(Display* display, HeldKeys& held, TypeAhead& s)
{
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handle_event(display, event, held, s);
    }
}

// Waits up to `ms` for a stop request; true if one came.
bool wait_for_stop(TypeAhead& s, int ms)
{
    pollfd fd = {s.wake_read, POLLIN, 0};
    poll(&fd, 1, ms);
    return s.stop.load();
}

// Bit `code` of a key vector from XQueryKeymap.
bool key_bit(const char* keymap, unsigned code)
{
    return (keymap[code / 8] >> (code % 8)) & 1;
}

// Takes the keyboard, or returns false after trying for about a second or on
// a stop request. Keys that were down already are marked Foreign.
bool grab_keyboard(Display* display, TypeAhead& s, HeldKeys& held)
{
    Window root = DefaultRootWindow(display);
    Clock::time_point give_up = Clock::now() + grab_retry_for;
    for (;;) {
        if (s.stop.load())
            return false;
        // A key down both before and after the grab was pressed for someone
        // else. One pressed in between is down only after: its press came to
        // us, so it must not be marked.
        char before[32], after[32];
        XQueryKeymap(display, before);
        int result = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (result == GrabSuccess) {
            XQueryKeymap(display, after);
            for (unsigned code = 0; code < 256; code++)
                if (key_bit(before, code) && key_bit(after, code))
                    held.state[code] = KeyState::Foreign;
            return true;
        }
        // AlreadyGrabbed, GrabFrozen, ...: someone else has it for now.
        if (Clock::now() >= give_up || wait_for_stop(s, grab_retry_every_ms))
            return false;
    }
}

void run(TypeAhead& s)
{
    // A connection of our own, used by this thread only; the window system
    // library opens its own.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    // Auto-repeat then arrives as press, press, ... instead of release/press
    // pairs, so a repeat is simply a press of a key that is down.
    XkbSetDetectableAutoRepeat(display, True, nullptr);

    HeldKeys held;
    if (!grab_keyboard(display, s, held)) {
        XCloseDisplay(display);
        return;
    }

    Clock::time_point release_at = Clock::now() + grab_hold_for;
    int x_fd = ConnectionNumber(display);
    while (!s.stop.load()) {
        // Xlib may have read events into its queue already; poll() would not
        // see those, so handle them before sleeping.
        handle_pending(display, held, s);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(release_at - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd fds[2] = {{x_fd, POLLIN, 0}, {s.wake_read, POLLIN, 0}};
        poll(fds, 2, static_cast<int>(left.count()) + 1);
    }

    // Give the keyboard back first, then collect everything the server sent
    // us before the ungrab took effect: XSync's reply comes after all of it.
    // Keys typed after that go to the window, so none is lost in between.
    XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    handle_pending(display, held, s);
    XCloseDisplay(display);

    // The release of a key still down now goes to the window, which never
    // saw it pressed; GLFW drops such a release. Release it here, or the
    // launcher would take it as held for good (an auto-repeating Backspace).
    // If the key is still held, the window sees its next repeat as a press.
    std::lock_guard<std::mutex> lock(s.mutex);
    for (unsigned code = 0; code < 256; code++) {
        if (held.state[code] != KeyState::Down)
            continue;
        InputEvent release;
        release.key = held.key[code];
        release.action = KeyAction::Release;
        release.mods = held.mods;
        s.events.push_back(release);
    }
}

} // namespace

void typeahead_begin()
{
    TypeAhead& s = state();
    if (s.thread.joinable())
        return;  // already running
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Programs we start must not inherit the pipe.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    s.wake_read = fds[0];
    s.wake_write = fds[1];
    s.stop = false;
    try {
        s.thread = std::thread(run, std::ref(s));
    } catch (...) {
        // No thread, no type-ahead; the window still works.
        close(s.wake_read);
        close(s.wake_write);
        s.wake_read = s.wake_write = -1;
    }
}

std::vector<InputEvent> typeahead_end()
{
    TypeAhead& s = state();
    if (!s.thread.joinable())
        return {};
    s.stop = true;
    char byte = 1;
    ssize_t written = write(s.wake_write, &byte, 1);
    (void)written;  // an empty pipe always takes one byte
    s.thread.join();
    close(s.wake_read);
    close(s.wake_write);
    s.wake_read = s.wake_write = -1;

    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<InputEvent> events;
    events.swap(s.events);
    return events;
}

#else // no X11 in this build: no type-ahead

void typeahead_begin() {}

std::vector<InputEvent> typeahead_end()
{
    return {};
}

#endif
