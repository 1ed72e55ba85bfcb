// What one frame gives the application and what the application can ask of
// the window, without naming the window library. The shell fills a Frame from
// its events; tests fill it by hand and record what comes back.
#pragma once

#include <string>
#include <vector>

#include "platform/accessibility.h"

// Input of one frame. A key counts when at least one press event of it came in
// since the previous frame, auto-repeats included, whoever has the keyboard focus.
struct FrameInput {
    bool up = false;
    bool down = false;
    bool enter = false;   // main or keypad Enter
    bool escape = false;
    std::vector<std::string> text;  // text-input events (UTF-8), in arrival order
};

// Commands to the window. Each one also asks for another frame.
struct WindowCommands {
    virtual ~WindowCommands() = default;
    // Inner size in points; the shell decides what to do with values it cannot honour.
    virtual void set_inner_size(float width, float height) = 0;
    virtual void close() = 0;
    // The screen's text field will not take editing keys in the next frame
    // (it is not active yet): they, and all input after them, wait.
    virtual void hold_editing_keys() {}
    // Whether a screen reader may be listening: only then does the
    // application describe the screen the frame left (describe, which asks
    // for no frame), and only when that differs from what it described last.
    virtual bool described() const { return false; }
    virtual void describe(AccessView) {}
    // The picture changes by itself in `seconds` (the caret blinks): the
    // next frame comes then at the latest, input or not. Without it, a frame
    // that changes nothing is followed only by input or by the window system
    // (an expose, a resize).
    virtual void redraw_in(double seconds) { (void)seconds; }
};

struct Frame {
    FrameInput input;
    WindowCommands* window = nullptr;
};
