// One launcher at a time. A start while a launcher is open, or still
// starting, opens no window of its own: it brings that launcher to the front
// with the keyboard focus, hands it the keys its own type-ahead took, in
// order (typeahead_hand_over), and ends. One implementation per system:
// instance_x11.cpp (POSIX with X11), instance_win32.cpp, instance_none.cpp
// (POSIX without X11: every start opens its window).
//
// Nothing is left behind by a launcher that crashed: on X11 what marks the
// launcher is a selection owned through a connection of its own, on Windows
// a mutex; the system gives either up when the process ends.
#pragma once

#include "platform/keyboard.h"  // NativeWindow

// Call once, right after typeahead_begin (so that the keys typed meanwhile
// are taken). True: this start is the launcher and opens its window. False:
// another launcher was there and has the keyboard and the keys now; end at
// once, with status 0 and nothing printed. Whatever goes wrong on the way to
// the other launcher (it does not answer within a couple of seconds, the
// system refuses something) gives true: then this start opens its own
// window, as if there were no other.
bool instance_claim();

// The launcher's window, once it exists. Later starts are answered from
// then on.
void instance_attach(const NativeWindow& window);

// Once a frame, while the window is open and not closing: brings the window
// to the front and gives it the keyboard focus if a later start asked for
// it, and tells that start once the window has the keyboard. A request
// wakes a loop asleep between frames (through typeahead_wake_with's wake).
void instance_serve();

// True while a later start's request waits for its answer: until then the
// loop draws frames at the frame rate, so that instance_serve sees the focus
// come. Cheap; called every frame.
bool instance_waiting();

// Gives up being the launcher (safe to call more than once, and without a
// claim): a start from now on opens its own window. Call as the window
// closes.
void instance_release();
