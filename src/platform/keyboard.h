// Keyboard input in the launcher's own terms, and type-ahead: keys typed
// after start but before the window has the keyboard, taken from the system
// and handed over in order. One implementation per system:
// typeahead_x11.cpp (POSIX with X11) and typeahead_win32.cpp.
#pragma once

#include <vector>

// The keys the launcher or its text field act on; every other key is Other.
enum class Key : unsigned char {
    Other,
    Tab, Left, Right, Up, Down, PageUp, PageDown, Home, End, Insert, Delete, Backspace, Space,
    Enter, KeypadEnter, Escape,
    A, C, V, X, Y, Z,  // the text field's shortcuts (with Control)
    // The modifiers, last and together (is_modifier).
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt, LeftSuper, RightSuper,
};

// Shift, Control, Alt and Super, either side.
inline bool is_modifier(Key key)
{
    return key >= Key::LeftShift && key <= Key::RightSuper;
}

enum class KeyAction : unsigned char { Press, Repeat, Release };

enum KeyMods : unsigned { ModShift = 1, ModControl = 2, ModAlt = 4, ModSuper = 8 };

// One key event or one typed character, as the window system reports them:
// a key press that types a character comes first, its Text event right after.
struct InputEvent {
    enum class Type : unsigned char { Key, Text };
    Type type = Type::Key;
    Key key = Key::Other;                 // Type::Key
    KeyAction action = KeyAction::Press;  // Type::Key
    unsigned mods = 0;                    // modifiers held (KeyMods); for Text, at its key
    char32_t ch = 0;                      // Type::Text: the character
};

// Readies type-ahead without taking the keyboard, so that typeahead_begin
// takes it sooner: on X11 it connects to the display (one round trip) and
// asks what it will need, answered while the caller goes on (reading its
// configuration, say). Keys typed at once after the start race the program's
// start-up to the keyboard, and every millisecond counts there. Optional; if
// typeahead_begin never follows, the keyboard is never taken.
void typeahead_prepare();

// Starts taking the keyboard for the launcher, so that nothing typed before
// the window appears goes elsewhere or is lost: the first try is sent at
// once; its answer and any retries are awaited by the taker
// (typeahead_run), so it never waits for the keyboard. Where the system
// offers no way (no X server, another client keeps its grab for more than
// about a second), it quietly does nothing. The keyboard is given back at
// the latest 3 seconds after it was taken, and in any case when the process
// ends.
void typeahead_begin();

// Starts the taker: a thread of its own that awaits typeahead_begin's first
// try, tries again while another client holds the keyboard, and takes the
// keys. Keys typed before it runs wait for it in order (on X11 on
// type-ahead's own connection): none is lost. It is apart from
// typeahead_begin so that the caller can start the window system's library
// first, while the process still has one thread: the C library then takes
// no locks in stdio and malloc, and on X11 the input method's start (its
// Compose table, read a character at a time) takes half the time. Call it
// soon after typeahead_begin (a retry is due 15 ms after the first try).
// Safe to call more than once, or without typeahead_begin;
// typeahead_end and typeahead_hand_over start it if nobody did.
void typeahead_run();

// The window has the keyboard focus: type-ahead lets go of the keyboard as
// soon as no key it took is still down, so that a key's press and release,
// or the keys of a chord, never come half from it and half from the window.
void typeahead_window_focused();

// False once type-ahead takes no more keys (the window had the focus and no
// key taken was down, or its time is up): what is left waits for
// typeahead_end.
bool typeahead_taking();

// The events taken so far and not handed out before, in arrival order: keys
// typed ahead reach the window frame by frame while it is being taken.
std::vector<InputEvent> typeahead_take();

// Gives the keyboard back (before returning) and hands over what is left,
// in order; a key of ours still held closes the list with a release (its
// real release goes to the window, which never saw it pressed). Call it at
// once when the window receives a key of its own. Safe to call without
// typeahead_begin, and more than once (later calls return nothing).
std::vector<InputEvent> typeahead_end();

// Called on the thread that takes the keys, each time it has taken a key
// event: the window's loop, asleep until its next event, wakes to take it.
// Must be safe to call from any thread; nullptr for none. Keys taken before
// it is set wait for the loop's first frame.
void typeahead_wake_with(void (*wake)());

// The window's own handles, as the window system names them.
struct NativeWindow {
    void* display = nullptr;   // X11: the Display of the window's connection
    unsigned long window = 0;  // X11: the window
    void* hwnd = nullptr;      // Windows: the HWND
};

// From now until the window is gone, the window's key events of a key held
// for someone else since before the start (its repeats, its release) are
// dropped before the window's toolkit sees them; the key's next press is
// the window's. Call it before the window can receive a key.
void typeahead_watch_window(const NativeWindow& window);

// Ends type-ahead for another launcher (platform/instance.h) instead of our
// own window: every key taken so far goes to that launcher's window, in
// order, then the keyboard is given back, so that the keys typed after come
// after them. Call once that window has the keyboard focus. On X11 `window`
// is that X window; on Windows the keys are replayed to the window that has
// the focus, and `window` is not used. Afterwards as after typeahead_end.
void typeahead_hand_over(unsigned long window);
