// Every key event and typed character, from the window or from type-ahead,
// in one queue in arrival order. Each frame takes what it can act on without
// changing the order or losing anything; the rest waits for later frames.
//
// Dear ImGui 1.86 looks at key state once per frame and, inside a frame,
// inserts typed characters before it handles editing keys; the frame cycle
// acts on the keys of a frame against rows built before them. So a frame
// takes, in order, until the first event that must wait:
// - a second change of the same key (press or release; for Up, Down, Enter
//   and Escape also an auto-repeat): the frame sees each key change once;
// - a character after a key press, or a key press after a character: the
//   text and the keys that edit or act on it come in separate frames;
// - while the screen's text field cannot take keys yet (hold_editing), a
//   press of an editing key (any key but the arrows Up/Down, Enter, Escape
//   and the modifiers).
#pragma once

#include <deque>
#include <vector>

#include "frame/frame.h"
#include "platform/keyboard.h"

struct FrameEvents {
    FrameInput input;                  // the keys and text the screens read
    std::vector<InputEvent> taken;     // the same events, in order, for the toolkit
};

struct InputQueue {
    std::deque<InputEvent> events;

    void push(const InputEvent& event) { events.push_back(event); }
    void push_front(const std::vector<InputEvent>& earlier) { events.insert(events.begin(), earlier.begin(), earlier.end()); }

    // Takes this frame's events off the front of the queue.
    FrameEvents take_frame(bool hold_editing);
};
