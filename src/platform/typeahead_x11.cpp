// Type-ahead on X11: from typeahead_begin() until the window has the focus
// and no key taken is down, the keyboard is grabbed on a private X
// connection (xcb) and a thread of its own keeps every key typed, so that
// keys typed while the window is still being made are not lost or sent to
// the window that had the focus before. Whose each key event is, is settled
// in key_owners.cpp; the window's own key events are read into it from its
// connection's event stream as they are read in (typeahead_watch_window).

#include "platform/keyboard.h"
#include "platform/platform_parts.h"

#ifdef ZYL_WITH_X11

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// xcb's XKB header names a field "explicit", a keyword in C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon.h>

#include "platform/key_owners.h"
#include "platform/xcb_screen.h"
#include "trace/key_trace.h"
#include "trace/trace.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

// XESetWireToEvent; last, as it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

using Clock = std::chrono::steady_clock;

// Another client may hold the keyboard for a moment, typically the hotkey
// that started us until its key is released: try again for about a second.
constexpr auto grab_retry_for = std::chrono::milliseconds(1000);
constexpr int grab_retry_every_ms = 15;
// Never keep the keyboard longer than this, whatever happens to the window.
constexpr auto grab_hold_for = std::chrono::milliseconds(3000);

// One try at the keyboard: the keys down before it, the grab, the keys down
// after it. Sent together, they cost one round trip.
struct GrabTry {
    xcb_query_keymap_cookie_t before;
    xcb_grab_keyboard_cookie_t grab;
    xcb_query_keymap_cookie_t after;
};

struct TypeAhead {
    // A connection of our own; the window system library opens its own.
    // Opened and first used by the caller, then the thread's alone.
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    GrabTry first_try = {};

    std::thread thread;
    bool begun = false;  // the first try is sent, the taker not yet started
    std::atomic<bool> stop{false};
    std::atomic<bool> focused{false};  // the window has the keyboard focus
    std::atomic<bool> done{true};  // the thread takes no more keys
    int wake_read = -1, wake_write = -1;  // a byte here wakes the thread out of poll()

    std::mutex mutex;
    TypeAheadKeys keys;              // guarded by mutex
    std::vector<InputEvent> rest;    // guarded by mutex: what is left when the thread ends
};

// Made once and never destroyed: a std::thread still joinable when static
// objects are destroyed would call std::terminate. If the process ends
// without typeahead_end(), the thread only touches this object, xcb, Xlib and libc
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

// Keysym to character: libxkbcommon's table, loaded once the keyboard is
// ours (loading it at the start would only delay the grab). Without it, the
// keysyms that are Latin-1 or Unicode by definition.
using KeysymToUtf32 = decltype(&xkb_keysym_to_utf32);

KeysymToUtf32 load_keysym_to_utf32()
{
    void* library = dlopen("libxkbcommon.so.0", RTLD_NOW | RTLD_LOCAL);
    return library ? reinterpret_cast<KeysymToUtf32>(dlsym(library, "xkb_keysym_to_utf32")) : nullptr;
}

char32_t keysym_char(KeySym sym, KeysymToUtf32 to_utf32)
{
    if (to_utf32)
        return to_utf32(static_cast<xkb_keysym_t>(sym));
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
        return static_cast<char32_t>(sym);
    if (sym >= 0x1000100 && sym <= 0x110FFFF)
        return static_cast<char32_t>(sym - 0x1000000);
    return 0;
}

// Xlib's keyboard tables on a display connection of their own, opened when
// the first key arrives (most starts see none, and the window is being made
// meanwhile): they turn the grab connection's key events into keys and text
// as the window's own events would be.
struct Translator {
    Display* display = nullptr;
    KeysymToUtf32 to_utf32 = nullptr;
    bool tried = false;
};

// False when the tables cannot be had (no key can then be translated).
bool open_tables(Translator& tr)
{
    if (!tr.tried) {
        tr.tried = true;
        ZYL_TRACE_SCOPE("type-ahead", "key tables (Xlib, xkbcommon)");
        tr.display = XOpenDisplay(nullptr);
        if (tr.display) {
            XkbUseExtension(tr.display, nullptr, nullptr);  // group and levels as the server has them
            tr.to_utf32 = load_keysym_to_utf32();
        }
    }
    return tr.display != nullptr;
}

// The character a key press types, or 0. XLookupString applies Shift, Caps
// Lock and the layout's group; dead keys and compose sequences type nothing.
char32_t typed_char(const Translator& tr, XKeyEvent& event)
{
    char buf[32];
    KeySym sym = NoSymbol;
    XLookupString(&event, buf, sizeof(buf), &sym, nullptr);
    char32_t ch = keysym_char(sym, tr.to_utf32);
    if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F))
        return 0;
    return ch;
}

// Brings Xlib's keyboard tables up to date before a key is translated. A
// layout change made just before the key (xdotool makes one for characters
// the layout lacks) was told to Xlib's own connection, not to ours: the
// round trip reads that notice in, and Xlib updates its tables from it.
void refresh_tables(Display* display)
{
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent notice;
        XNextEvent(display, &notice);
        if (notice.type == MappingNotify)
            XRefreshKeyboardMapping(&notice.xmapping);
    }
}

// Handing the keys over to another launcher (typeahead_hand_over, at the end of this file).
void note_key(const xcb_key_press_event_t& key, bool foreign_repeat);
bool hand_over_freeze(xcb_connection_t* c, xcb_window_t root);
void hand_over_forward(xcb_connection_t* c, xcb_window_t root);

void handle_event(Translator& tr, const xcb_generic_event_t& event, TypeAhead& s)
{
    const unsigned type = event.response_type & 0x7F;
    if ((type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) || !open_tables(tr))
        return;
    refresh_tables(tr.display);
    const auto& key = reinterpret_cast<const xcb_key_press_event_t&>(event);
    // In Xlib's form, for its tables: they read the display, the key code
    // and the state (modifiers and layout group).
    XKeyEvent k = {};
    k.type = type == XCB_KEY_PRESS ? KeyPress : KeyRelease;
    k.display = tr.display;
    k.window = key.event;
    k.root = key.root;
    k.time = key.time;
    k.state = key.state;
    k.keycode = key.detail;
    k.same_screen = key.same_screen;
    const int code = key.detail;
    const bool press = k.type == KeyPress;

    std::lock_guard<std::mutex> lock(s.mutex);
    const KeyVerdict verdict = key_taken(s.keys, code, press);
    note_key(key, press && verdict == KeyVerdict::NotOurs);
    if (verdict == KeyVerdict::NotOurs) {
        // Auto-repeat or release of a key pressed for someone else (the
        // Enter that started us from a terminal, held a little long): its
        // first repeat would look like a fresh press of Enter. The grab
        // took it, so no window will see it.
        key_not_ours(s.keys, code, press);
        ZYL_TRACE_KEY("grab", press ? "press not ours, dropped" : "release not ours, dropped", code, 0);
        return;
    }
    const unsigned mods = translate_mods(k.state);
    // No text with Control or Alt held: those are shortcuts (as in GLFW).
    char32_t ch = 0;
    if (press && !(mods & (ModControl | ModAlt)))
        ch = typed_char(tr, k);
    keys_record(s.keys, code, verdict, translate_key(tr.display, k), mods, &ch, ch != 0 ? 1 : 0);
    ZYL_TRACE_KEY("grab", verdict == KeyVerdict::Release ? "release taken"
                          : verdict == KeyVerdict::Repeat ? "repeat taken" : "press taken", code, ch);
}

// Handles the events that have arrived, without waiting for more.
void handle_pending(xcb_connection_t* c, Translator& tr, TypeAhead& s)
{
    bool any = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        handle_event(tr, *event, s);
        std::free(event);
        any = true;
    }
    if (any)
        platform_wake_loop();
}

// Empties the wake pipe: a wake that asks for no stop (the window's focus)
// must not keep poll() from sleeping.
void drain_wakes(TypeAhead& s)
{
    char bytes[16];
    while (read(s.wake_read, bytes, sizeof bytes) > 0) {
    }
}

// Waits up to `ms` for a stop request; true if one came.
bool wait_for_stop(TypeAhead& s, int ms)
{
    pollfd fd = {s.wake_read, POLLIN, 0};
    if (poll(&fd, 1, ms) > 0)
        drain_wakes(s);
    return s.stop.load();
}

// Bit `code` of a key vector from QueryKeymap.
bool key_bit(const uint8_t* keymap, unsigned code)
{
    return (keymap[code / 8] >> (code % 8)) & 1;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

GrabTry send_grab_try(xcb_connection_t* c, xcb_window_t root)
{
    // A key down both before and after the grab was pressed for someone
    // else. One pressed in between is down only after: its press came to
    // us, so it must not be marked.
    GrabTry t;
    t.before = xcb_query_keymap(c);
    t.grab = xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    t.after = xcb_query_keymap(c);
    xcb_flush(c);
    return t;
}

// Waits for the answers to a try; true if the keyboard is ours. Keys that
// were down already are then someone else's.
bool grab_taken(xcb_connection_t* c, const GrabTry& t, TypeAhead& s)
{
    Reply<xcb_query_keymap_reply_t> keys_before(xcb_query_keymap_reply(c, t.before, nullptr), std::free);
    Reply<xcb_grab_keyboard_reply_t> grabbed(xcb_grab_keyboard_reply(c, t.grab, nullptr), std::free);
    Reply<xcb_query_keymap_reply_t> keys_after(xcb_query_keymap_reply(c, t.after, nullptr), std::free);
    if (!grabbed || grabbed->status != XCB_GRAB_STATUS_SUCCESS)
        return false;  // AlreadyGrabbed, Frozen, ...: someone else has it for now
    std::vector<int> down;
    for (unsigned code = 0; keys_before && keys_after && code < 256; code++)
        if (key_bit(keys_before->keys, code) && key_bit(keys_after->keys, code))
            down.push_back(static_cast<int>(code));
    std::lock_guard<std::mutex> lock(s.mutex);
    keys_begin(s.keys, down, true);
    for (int code : down)
        ZYL_TRACE_KEY("grab", "down before the start: not ours", code, 0);
    return true;
}

// Takes the keyboard, its first try already sent, or returns false after
// trying for about a second or on a stop request.
bool grab_keyboard(TypeAhead& s)
{
    Clock::time_point give_up = Clock::now() + grab_retry_for;
    for (GrabTry t = s.first_try;; t = send_grab_try(s.connection, s.root)) {
        if (grab_taken(s.connection, t, s))
            return true;
        if (xcb_connection_has_error(s.connection) || Clock::now() >= give_up ||
            wait_for_stop(s, grab_retry_every_ms))
            return false;
    }
}

// True once the window has the focus and no key taken is down: from then on
// every key event can go to the window whole.
bool window_can_have_keys(TypeAhead& s)
{
    if (!s.focused.load())
        return false;
    std::lock_guard<std::mutex> lock(s.mutex);
    return !keys_ours_down(s.keys);
}

void take_keys(TypeAhead& s);

void run(TypeAhead& s)
{
    take_keys(s);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.rest = keys_end(s.keys);
    ZYL_TRACE_KEY("grab", "ended: events left to hand over", s.rest.size(), 0);
    s.done = true;
}

void take_keys(TypeAhead& s)
{
    xcb_connection_t* c = s.connection;
    if (!grab_keyboard(s))
        return;  // typeahead_end closes the connection
    ZYL_TRACE_MARK("type-ahead", "keyboard grab confirmed");
    ZYL_TRACE_KEY("grab", "keyboard taken", 0, 0);

    // Keys typed from now on wait on the connection until read.
    Translator tr;
    Clock::time_point release_at = Clock::now() + grab_hold_for;
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {s.wake_read, POLLIN, 0}};
    while ((tr.display || !tr.tried) && !s.stop.load() && !xcb_connection_has_error(c)) {
        // xcb may have read events into its queue already; poll() would not
        // see those, so handle them before sleeping.
        handle_pending(c, tr, s);
        if (window_can_have_keys(s))
            break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(release_at - Clock::now());
        if (left.count() <= 0)
            break;
        if (poll(fds, 2, static_cast<int>(left.count()) + 1) > 0 && (fds[1].revents & POLLIN))
            drain_wakes(s);
    }

    // Give the keyboard back first, then collect everything the server sent
    // us before the ungrab took effect: a reply comes after all of it. Keys
    // typed after that go to the window, so none is lost in between.
    if (!hand_over_freeze(c, s.root))
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    handle_pending(c, tr, s);
    hand_over_forward(c, s.root);
    ZYL_TRACE_KEY("grab", "keyboard given back", 0, 0);
    if (tr.display)
        XCloseDisplay(tr.display);
}

void wake(TypeAhead& s)
{
    char byte = 1;
    ssize_t written = write(s.wake_write, &byte, 1);
    (void)written;  // a full pipe has a wake in it already
}

// The window's key events, seen as Xlib reads them in from the window's
// connection, before they are queued for the window's toolkit (which drops
// a release whose press it did not see, so it could never tell that a key
// held for someone else was let go). Main thread: that connection's reader.
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
WireToEvent toolkit_press = nullptr, toolkit_release = nullptr;
Window watched = 0;

Bool read_window_key(Display* display, XEvent* event, xEvent* wire)
{
    const bool press = (wire->u.u.type & 0x7F) == KeyPress;
    WireToEvent convert = press ? toolkit_press : toolkit_release;
    if (!convert(display, event, wire))
        return False;
    if (event->xkey.window != watched)
        return True;
    TypeAhead& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const int code = static_cast<int>(event->xkey.keycode);
    const bool ours = key_in_window(s.keys, code, press);
    ZYL_TRACE_KEY("window", press ? (ours ? "press" : "press not ours, dropped")
                                  : (ours ? "release" : "release not ours, dropped"), code, 0);
    return ours ? True : False;  // False: not queued, as if never sent
}

} // namespace

// Connecting is one round trip, done here rather than on the thread: a new
// thread can take a millisecond to run, and the keyboard is raced for.
void typeahead_prepare()
{
    TypeAhead& s = state();
    if (s.connection)
        return;
    int screen_number = 0;
    s.connection = xcb_connect(nullptr, &screen_number);
    s.root = xcb_connection_has_error(s.connection) ? XCB_NONE : xcb_root_window(s.connection, screen_number);
    if (s.root == XCB_NONE)
        return;
    xcb_prefetch_extension_data(s.connection, &xcb_xkb_id);  // asked now, answered by the time it is needed
    xcb_flush(s.connection);
}

void typeahead_begin()
{
    typeahead_prepare();
    TypeAhead& s = state();
    if (s.root == XCB_NONE || s.thread.joinable())
        return;  // no display, or already running
    xcb_connection_t* c = s.connection;

    // Auto-repeat then arrives as press, press, ... instead of release/press
    // pairs, so a repeat is simply a press of a key that is down. Then the
    // first try; its answers and any further tries are the thread's.
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (xkb && xkb->present) {
        xcb_discard_reply(c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION).sequence);
        const uint32_t repeat = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        xcb_discard_reply(c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, repeat, repeat, 0, 0, 0).sequence);
    }
    s.first_try = send_grab_try(c, s.root);

    int fds[2];
    if (pipe(fds) != 0) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
        return;
    }
    // Programs we start must not inherit the pipe; the thread empties it
    // without waiting.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    s.wake_read = fds[0];
    s.wake_write = fds[1];
    s.stop = false;
    s.done = false;
    s.begun = true;
}

void typeahead_run()
{
    TypeAhead& s = state();
    if (!s.begun)
        return;
    s.begun = false;
    try {
        ZYL_TRACE_SCOPE("main", "type-ahead: taker started");
        s.thread = std::thread(run, std::ref(s));
    } catch (...) {
        s.done = true;
        // No thread, no type-ahead; the window still works.
        xcb_ungrab_keyboard(s.connection, XCB_CURRENT_TIME);
        xcb_flush(s.connection);
        close(s.wake_read);
        close(s.wake_write);
        s.wake_read = s.wake_write = -1;
    }
}

void typeahead_window_focused()
{
    TypeAhead& s = state();
    if (s.focused.exchange(true) || !s.thread.joinable())
        return;
    ZYL_TRACE_KEY("window", "has the focus", 0, 0);
    wake(s);
}

bool typeahead_taking()
{
    return !state().done.load();
}

std::vector<InputEvent> typeahead_take()
{
    TypeAhead& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<InputEvent> taken = keys_hand_out(s.keys);
    if (s.done.load()) {
        taken.insert(taken.end(), s.rest.begin(), s.rest.end());
        s.rest.clear();
    }
    return taken;
}

std::vector<InputEvent> typeahead_end()
{
    TypeAhead& s = state();
    typeahead_run();  // what waits on the connection is read before the keyboard goes back
    if (s.thread.joinable()) {
        s.stop = true;
        wake(s);
        s.thread.join();
        close(s.wake_read);
        close(s.wake_write);
        s.wake_read = s.wake_write = -1;
    }
    if (s.connection) {
        xcb_disconnect(s.connection);  // the keyboard goes back with it, if still ours
        s.connection = nullptr;
        s.root = XCB_NONE;
    }
    std::vector<InputEvent> rest = typeahead_take();
    ZYL_TRACE_KEY("shell", "type-ahead ended: events handed over", rest.size(), 0);
    return rest;
}

void typeahead_watch_window(const NativeWindow& window)
{
    auto* display = static_cast<Display*>(window.display);
    if (!display || watched)
        return;
    watched = window.window;
    toolkit_press = XESetWireToEvent(display, KeyPress, read_window_key);
    toolkit_release = XESetWireToEvent(display, KeyRelease, read_window_key);
}

// --- Handing the keys over to another launcher ----------------------------
//
// The keys go to the other launcher's window as synthetic key events
// (SendEvent), each as it came to us (key code, modifier and layout state,
// time), so its toolkit reads them with its own layout and input-method
// tables as it reads typed ones. Before they are sent the grab is made
// synchronous: the server then holds back every further key, and releases
// them when the keyboard is let go, after the ones sent, to the window with
// the focus (the other launcher's by then). So nothing is lost, doubled or
// reordered, whatever is typed meanwhile.

namespace {

struct HandOver {
    std::mutex mutex;
    // Every key event taken, as it came, except the repeats of a key held
    // for someone else since before the grab (type-ahead drops them too:
    // they belong to whoever got the press). The releases of such keys are
    // kept: the other launcher may have seen their press, and a release of
    // a key it never saw pressed does nothing there.
    std::vector<xcb_key_press_event_t> keys;
    xcb_window_t target = XCB_NONE;  // where they go; set by typeahead_hand_over
    bool thread_done = false;  // the thread has given the keyboard back and is past sending them
};

HandOver& hand_over()
{
    static HandOver* h = new HandOver;
    return *h;
}

void note_key(const xcb_key_press_event_t& key, bool foreign_repeat)
{
    if (foreign_repeat)
        return;
    HandOver& h = hand_over();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.keys.push_back(key);
}

xcb_window_t hand_over_target()
{
    HandOver& h = hand_over();
    std::lock_guard<std::mutex> lock(h.mutex);
    return h.target;
}

// Where the thread would give the keyboard back: when the keys are handed
// over, it freezes the keyboard instead (true if it did). The thread then
// collects what came before, and hand_over_forward sends it.
bool hand_over_freeze(xcb_connection_t* c, xcb_window_t root)
{
    if (hand_over_target() == XCB_NONE)
        return false;
    Reply<xcb_grab_keyboard_reply_t> grabbed(
        xcb_grab_keyboard_reply(c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                                     XCB_GRAB_MODE_SYNC), nullptr), std::free);
    return grabbed && grabbed->status == XCB_GRAB_STATUS_SUCCESS;
}

void send_keys(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, std::vector<xcb_key_press_event_t>& keys)
{
    for (xcb_key_press_event_t key : keys) {
        const bool press = (key.response_type & 0x7F) == XCB_KEY_PRESS;
        key.response_type &= 0x7F;
        key.sequence = 0;
        key.root = root;
        key.event = window;
        key.child = XCB_NONE;
        key.event_x = key.event_y = 0;
        key.same_screen = 1;
        xcb_send_event(c, 0, window, press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&key));
    }
    keys.clear();
}

// After the thread has collected everything up to the freeze: sends it and
// lets go of the keyboard (the held-back keys follow).
void hand_over_forward(xcb_connection_t* c, xcb_window_t root)
{
    HandOver& h = hand_over();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.thread_done = true;
    if (h.target == XCB_NONE)
        return;
    send_keys(c, root, h.target, h.keys);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

void typeahead_hand_over(unsigned long window)
{
    TypeAhead& s = state();
    HandOver& h = hand_over();
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        h.target = static_cast<xcb_window_t>(window);
        // The thread gave the keyboard back on its own already (its time was
        // up): what it took goes now; it no longer uses the connection.
        if (h.thread_done && s.connection && !h.keys.empty()) {
            send_keys(s.connection, s.root, h.target, h.keys);
            std::free(xcb_get_input_focus_reply(s.connection, xcb_get_input_focus(s.connection), nullptr));
        }
    }
    // Otherwise the thread sends them as it ends, here.
    typeahead_end();
}

#else // no X11 in this build: no type-ahead

void typeahead_prepare() {}

void typeahead_begin() {}

void typeahead_run() {}

void typeahead_window_focused() {}

bool typeahead_taking()
{
    return false;
}

std::vector<InputEvent> typeahead_take()
{
    return {};
}

std::vector<InputEvent> typeahead_end()
{
    return {};
}

void typeahead_watch_window(const NativeWindow&) {}

void typeahead_hand_over(unsigned long) {}

#endif
