// The ordered input queue: what each frame takes, and that nothing is lost
// or reordered across frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/input_queue.h"

namespace {

InputEvent press(Key key, KeyAction action = KeyAction::Press)
{
    InputEvent event;
    event.key = key;
    event.action = action;
    return event;
}
InputEvent release(Key key) { return press(key, KeyAction::Release); }
InputEvent repeat(Key key) { return press(key, KeyAction::Repeat); }
InputEvent text(char32_t ch)
{
    InputEvent event;
    event.type = InputEvent::Type::Text;
    event.ch = ch;
    return event;
}

// One frame as a short string: text as itself, a key press as <Name>, a
// release as </Name>, a repeat as <Name*>; then the keys the screens see as
// [u d e x] (Up, Down, Enter, Escape).
std::string name_of(Key key)
{
    switch (key) {
    case Key::Up: return "Up";
    case Key::Down: return "Down";
    case Key::Enter: return "Enter";
    case Key::Escape: return "Esc";
    case Key::Backspace: return "BS";
    case Key::LeftShift: return "Shift";
    case Key::LeftControl: return "Ctrl";
    case Key::A: return "A";
    default: return "?";
    }
}

std::string describe(const FrameEvents& frame)
{
    std::string out;
    for (const InputEvent& event : frame.taken) {
        if (event.type == InputEvent::Type::Text)
            out += static_cast<char>(event.ch);
        else if (event.action == KeyAction::Release)
            out += "</" + name_of(event.key) + ">";
        else
            out += "<" + name_of(event.key) + (event.action == KeyAction::Repeat ? "*>" : ">");
    }
    const FrameInput& in = frame.input;
    if (in.up || in.down || in.enter || in.escape)
        out += std::string(" [") + (in.up ? "u" : "") + (in.down ? "d" : "") + (in.enter ? "e" : "") +
               (in.escape ? "x" : "") + "]";
    return out;
}

// Every frame until the queue is empty; `hold` says, per frame, whether the
// text field was not ready (missing entries: ready).
std::vector<std::string> frames(std::vector<InputEvent> events, std::vector<bool> hold = {})
{
    InputQueue queue;
    for (const InputEvent& event : events)
        queue.push(event);
    std::vector<std::string> out;
    for (size_t i = 0; !queue.events.empty() && i < 100; ++i)
        out.push_back(describe(queue.take_frame(i < hold.size() && hold[i])));
    return out;
}

using Frames = std::vector<std::string>;

}  // namespace

TEST(InputQueue, FramesKeepEveryEventInOrder)
{
    const struct {
        const char* what;
        std::vector<InputEvent> events;
        Frames expected;
    } cases[] = {
        {"a burst of text is one frame", {text('s'), text('a'), text('y')}, {"say"}},
        {"Enter after text waits for the next frame",
         {text('s'), text('a'), text('y'), press(Key::Enter), release(Key::Enter)},
         {"say", "<Enter> [e]", "</Enter>"}},
        {"an editing key after text waits, and text after it waits again",
         {text('x'), press(Key::Backspace), release(Key::Backspace), text('y'), press(Key::Backspace)},
         {"x", "<BS>", "</BS>y", "<BS>"}},
        {"the toolkit sees each change of a key for a frame: each press moves once",
         {press(Key::Down), release(Key::Down), press(Key::Down), release(Key::Down)},
         {"<Down> [d]", "</Down>", "<Down> [d]", "</Down>"}},
        {"an auto-repeat of an arrow counts as a press, one per frame",
         {press(Key::Down), repeat(Key::Down), repeat(Key::Down)}, {"<Down> [d]", "<Down*> [d]", "<Down*> [d]"}},
        {"different keys share a frame", {press(Key::Up), press(Key::Down)}, {"<Up><Down> [ud]"}},
        {"modifiers go with the text they shift",
         {press(Key::LeftShift), text('A'), release(Key::LeftShift)}, {"<Shift>A", "</Shift>"}},
        {"a modifier changed after text or a key press waits: it would act on them",
         {text('o'), press(Key::LeftControl), press(Key::A), release(Key::LeftControl), release(Key::A)},
         {"o", "<Ctrl><A>", "</Ctrl></A>"}},
        {"Control+A typed at once, then text",
         {press(Key::LeftControl), press(Key::A), release(Key::A), release(Key::LeftControl), text('e')},
         {"<Ctrl><A>", "</A></Ctrl>e"}},
        {"arrows then text then arrows, in the order sent",
         {text('a'), press(Key::Down), release(Key::Down), press(Key::Down), release(Key::Down), text('b'),
          press(Key::Up)},
         {"a", "<Down> [d]", "</Down>", "<Down> [d]", "</Down>b", "<Up> [u]"}},
        {"Escape held: the first press, then one repeat per frame",
         {press(Key::Escape), repeat(Key::Escape)}, {"<Esc> [x]", "<Esc*> [x]"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frames(c.events), c.expected) << c.what;
}

TEST(InputQueue, EditingKeysWaitWhileTheFieldIsNotReady)
{
    // The list opens with "x": its field is not active for two frames. The
    // Backspace waits (and "y" behind it); Enter alone is not held.
    EXPECT_EQ(frames({text('x'), press(Key::Backspace), release(Key::Backspace), text('y')}, {false, true, true}),
              (Frames{"x", "", "", "<BS>", "</BS>y"}));
    EXPECT_EQ(frames({press(Key::Enter)}, {true}), (Frames{"<Enter> [e]"}));
    EXPECT_EQ(frames({text('a'), text('b')}, {true}), (Frames{"ab"}));  // text is not held
}

TEST(InputQueue, TheScreensGetTheFrameTextAsUtf8)
{
    InputQueue queue;
    for (char32_t ch : {U'a', U'\u00E9', U'\U0001F3AE'})
        queue.push(text(ch));
    EXPECT_EQ(queue.take_frame(false).input.text, (std::vector<std::string>{"a", "\xC3\xA9", "\xF0\x9F\x8E\xAE"}));
}

TEST(InputQueue, EarlierEventsGoFirst)
{
    InputQueue queue;
    queue.push(text('w'));
    queue.push_front({text('t'), text('y')});  // keys typed before the window's own
    EXPECT_EQ(describe(queue.take_frame(false)), "tyw");
}
