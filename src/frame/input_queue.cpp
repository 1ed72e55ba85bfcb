#include "frame/input_queue.h"

#include <algorithm>

#include "text/utf8.h"

namespace {

// The keys the screens act on themselves, whatever has the focus.
bool *latch_of(FrameInput& input, Key key)
{
    switch (key) {
    case Key::Up: return &input.up;
    case Key::Down: return &input.down;
    case Key::Enter: case Key::KeypadEnter: return &input.enter;
    case Key::Escape: return &input.escape;
    default: return nullptr;
    }
}

}  // namespace

FrameEvents InputQueue::take_frame(bool hold_editing)
{
    FrameEvents frame;
    std::vector<Key> changed;  // keys pressed or released in this frame
    bool had_text = false, had_press = false;
    while (!events.empty()) {
        const InputEvent& event = events.front();
        if (event.type == InputEvent::Type::Text) {
            if (had_press)
                break;
            had_text = true;
            std::string text;
            utf8_append(text, event.ch);
            frame.input.text.push_back(std::move(text));
        } else {
            const bool again = std::find(changed.begin(), changed.end(), event.key) != changed.end();
            bool* latch = latch_of(frame.input, event.key);
            const bool press = event.action != KeyAction::Release;
            if (event.action == KeyAction::Repeat ? (latch && *latch) : again)
                break;
            // The toolkit reads the modifiers once a frame, as they are at its
            // end: a change after text or a key press would act on those too
            // (text typed with Control held is dropped; A without Control
            // selects nothing).
            if (is_modifier(event.key) && (had_text || had_press))
                break;
            if (press && !is_modifier(event.key)) {
                if (had_text || (hold_editing && !latch))
                    break;
                had_press = true;
            }
            if (latch && press)
                *latch = true;
            if (event.action != KeyAction::Repeat)
                changed.push_back(event.key);
        }
        frame.taken.push_back(event);
        events.pop_front();
    }
    return frame;
}
