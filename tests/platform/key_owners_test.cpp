// Whose each key event is: sequences of events as type-ahead and the window
// see them, and what the launcher gets of them.
#include "platform/key_owners.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int enter = 36, a = 38, s = 39, control = 37;

// One step of a sequence. Taken: the keyboard's taker has the event (taken
// as the verdict says, or let go to another window if not ours). Window: the
// window received it. LetGo: the taker passes a press on by its own rule.
// End: the keyboard is left to the window.
struct Step {
    enum Where { Taken, Window, LetGo, End } where;
    int id = 0;
    bool press = true;
};

// Builders that let the cases below read as sequences. run() ignores press for LetGo, and both id
// and press for End.
Step taken_press(int id) { return {Step::Taken, id, true}; }
Step taken_release(int id) { return {Step::Taken, id, false}; }
Step window_press(int id) { return {Step::Window, id, true}; }
Step window_release(int id) { return {Step::Window, id, false}; }
Step let_go(int id) { return {Step::LetGo, id, true}; }
Step end() { return {Step::End}; }

// The ids without a Key here, such as s, become Key::Other, which run() writes as "?". No case
// expects a "?", so an event of s handed out by mistake fails the comparison.
Key key_named(int id)
{
    return id == enter ? Key::Enter : id == a ? Key::A : id == control ? Key::LeftControl : Key::Other;
}

// What the launcher gets, written as "+a" (press), "*a" (repeat), "-a"
// (release), "a" (the character a press typed), "w+a" (a window event
// passed on to its toolkit); a window event dropped gives nothing.
std::string name(int id)
{
    return id == enter ? "enter" : id == a ? "a" : id == s ? "s" : id == control ? "ctrl" : std::to_string(id);
}

// Plays the steps against fresh key state and returns what reaches the launcher, in order.
// down_at_start lists the keys recorded as held before the start; trusted says whether that record
// can be relied on. Events are collected after each step rather than once at the end, so the
// result also shows their order relative to the window's events.
std::vector<std::string> run(const std::vector<int>& down_at_start, bool trusted, const std::vector<Step>& steps)
{
    TypeAheadKeys keys;
    keys_begin(keys, down_at_start, trusted);
    std::vector<std::string> got;
    auto hand_out = [&](const std::vector<InputEvent>& events) {
        for (const InputEvent& e : events) {
            if (e.type == InputEvent::Type::Text) {
                got.push_back(std::string(1, static_cast<char>(e.ch)));
                continue;
            }
            const char* sign = e.action == KeyAction::Press ? "+" : e.action == KeyAction::Repeat ? "*" : "-";
            got.push_back(sign + (e.key == Key::Enter ? std::string("enter")
                                  : e.key == Key::A ? std::string("a")
                                  : e.key == Key::LeftControl ? std::string("ctrl") : std::string("?")));
        }
    };
    for (const Step& step : steps) {
        switch (step.where) {
        case Step::Taken: {
            // key_taken only judges the event; the outcome is then reported back, through
            // key_not_ours when it goes to another window or keys_record when it is kept. Later
            // verdicts on the same key depend on that history.
            const KeyVerdict verdict = key_taken(keys, step.id, step.press);
            if (verdict == KeyVerdict::NotOurs) {
                key_not_ours(keys, step.id, step.press);
            } else {
                // Only "a" types a character, and only on a press. A repeat is a press too, so
                // holding "a" gives "+a", "a", "*a", "a". For other events the count is 0 and ch
                // goes unused.
                const char32_t ch = step.id == a ? U'a' : 0;
                keys_record(keys, step.id, verdict, key_named(step.id), 0, &ch,
                            step.press && ch ? 1 : 0);
            }
            break;
        }
        case Step::LetGo: key_let_go(keys, step.id); break;
        case Step::Window:
            // False means the window must drop the event, for instance the release of a key held
            // since before the start.
            if (key_in_window(keys, step.id, step.press))
                got.push_back(std::string("w") + (step.press ? "+" : "-") + name(step.id));
            break;
        // keys_end gives out what is still waiting and adds releases for our keys that are still
        // down: control pressed before End gives "-ctrl" here, and its real release later still
        // reaches the window as "w-ctrl".
        case Step::End: hand_out(keys_end(keys)); break;
        }
        if (step.where != Step::End)
            hand_out(keys_hand_out(keys));
    }
    return got;
}

using Got = std::vector<std::string>;

struct Case {
    const char* what;
    std::vector<int> down_at_start;
    bool trusted;
    std::vector<Step> steps;
    Got expected;
};

// GoogleTest finds this through the namespace of Case when it prints a parameter; without it a
// failure would show the struct as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.what;
}

class Sequences : public testing::TestWithParam<Case> {};

TEST_P(Sequences, GiveTheLauncherItsOwnEventsOnly)
{
    const Case& c = GetParam();
    EXPECT_EQ(run(c.down_at_start, c.trusted, c.steps), c.expected) << c.what;
}

// With a trusted record, presses of a key held from before are repeats and are dropped until its
// release; the press after that is new. With an untrusted one, the first press is provisional. Its
// own release next makes it real: "+enter", "-enter". A second press of it, or another key rolled
// over it, shows that it was held all along, so it is dropped up to its release. A modifier is the
// exception: another key during control is an ordinary shortcut, so "+ctrl" stands.
INSTANTIATE_TEST_SUITE_P(KeyOwners, Sequences, testing::Values(
    Case{"keys typed ahead, then the window's own",
         {}, true,
         {taken_press(a), taken_press(a), taken_release(a), end(), window_press(enter), window_release(enter)},
         {"+a", "a", "*a", "a", "-a", "w+enter", "w-enter"}},
    Case{"a key held from before: its repeats and release are dropped wherever they come",
         {enter}, true,
         {taken_press(enter), taken_press(enter), end(), window_press(enter), window_press(enter),
          window_release(enter), window_press(enter), window_release(enter)},
         {"w+enter", "w-enter"}},
    Case{"keys rolled over a held key, its release seen by the taker: its next press acts",
         {enter}, true,
         {taken_press(enter), taken_press(a), taken_release(a), taken_release(enter), taken_press(enter),
          taken_release(enter)},
         {"+a", "a", "-a", "+enter", "-enter"}},
    Case{"keys rolled over a held key, its release seen only by the window",
         {enter}, true,
         {taken_press(a), taken_release(a), end(), window_release(enter), window_press(enter)},
         {"+a", "a", "-a", "w+enter"}},
    Case{"a repeat stopped by another key, the release long after",
         {enter}, true,
         {taken_press(enter), taken_press(enter), taken_press(a), taken_release(a), end(), window_press(a),
          window_release(a), window_release(enter), window_press(enter)},
         {"+a", "a", "-a", "w+a", "w-a", "w+enter"}},
    Case{"a key of ours still down when the window takes over is released there",
         {}, true,
         {taken_press(control), end(), window_press(a), window_release(control)},
         {"+ctrl", "-ctrl", "w+a", "w-ctrl"}},
    Case{"a release whose press went elsewhere before the start is not ours",
         {}, true,
         {taken_release(enter), taken_press(a)},
         {"+a", "a"}},
    Case{"a press let go by the taker's own rule: its repeats and release go there too",
         {}, true,
         {let_go(s), taken_press(s), taken_release(s), taken_press(a)},
         {"+a", "a"}},
    Case{"an untrusted record: a key said to be down whose first press is real",
         {enter}, false,
         {taken_press(enter), taken_release(enter), taken_press(a)},
         {"+enter", "-enter", "+a", "a"}},
    Case{"an untrusted record: a key said to be down that was held after all",
         {enter}, false,
         {taken_press(a), taken_press(enter), taken_release(a), taken_press(enter), taken_press(enter),
          taken_release(enter), taken_press(enter)},
         {"+a", "a", "-a", "+enter"}},
    Case{"an untrusted record: a key held after all, its repeat stopped by keys rolled over it",
         {enter}, false,
         {taken_press(enter), taken_press(a), taken_release(a), taken_release(enter), taken_press(enter)},
         {"+a", "a", "-a", "+enter"}},
    Case{"an untrusted record: a modifier said to be down, then held for a shortcut",
         {control}, false,
         {taken_press(control), taken_press(a), taken_release(a), taken_release(control)},
         {"+ctrl", "+a", "a", "-a", "-ctrl"}},
    Case{"an untrusted record, never pressed: the window's press is ours",
         {enter}, false,
         {end(), window_press(enter)},
         {"w+enter"}}));

TEST(KeyOwners, AProvisionalPressIsHeldBackUntilSettled)
{
    TypeAheadKeys keys;
    keys_begin(keys, {enter, a}, false);
    ASSERT_EQ(key_taken(keys, a, false), KeyVerdict::NotOurs);  // let go since: the record was stale
    key_not_ours(keys, a, false);
    ASSERT_EQ(key_taken(keys, enter, true), KeyVerdict::Press);
    keys_record(keys, enter, KeyVerdict::Press, Key::Enter, 0, nullptr, 0);
    EXPECT_TRUE(keys_hand_out(keys).empty());  // Enter may still be taken back
    // The provisional press already counts as a key of ours that is down, though nothing has been
    // handed out for it.
    EXPECT_TRUE(keys_ours_down(keys));
    ASSERT_EQ(key_taken(keys, enter, false), KeyVerdict::Release);
    keys_record(keys, enter, KeyVerdict::Release, Key::Enter, 0, nullptr, 0);
    // The release settles the press, so both come out together. No character was recorded, hence
    // two events and no text.
    EXPECT_EQ(keys_hand_out(keys).size(), 2u);  // +enter, -enter
    EXPECT_FALSE(keys_ours_down(keys));
}

TEST(KeyOwners, KeysThatComeLateArePutBackInTheOrderTheyWereTypedIn)
{
    // Typed s, a, y at 10, 20, 30 ms; "a" comes after "y". Handed out up to
    // 25 ms: "s" and "a" only, as "y" may still be followed by an earlier key.
    TypeAheadKeys keys;
    const char32_t s_ch = U's', a_ch = U'a', y_ch = U'y';
    // No keys_begin here: fresh state has no key down, so each first press is ours. The last
    // argument is the time of the event, by which the events are sorted.
    keys_record(keys, s, key_taken(keys, s, true), Key::Other, 0, &s_ch, 1, 10);
    keys_record(keys, 52, key_taken(keys, 52, true), Key::Other, 0, &y_ch, 1, 30);
    keys_record(keys, a, key_taken(keys, a, true), Key::A, 0, &a_ch, 1, 20);
    auto text_of = [](const std::vector<InputEvent>& events) {
        std::u32string text;
        for (const InputEvent& e : events)
            if (e.type == InputEvent::Type::Text)
                text += e.ch;
        return text;
    };
    // The limit of 25 lets out 10 and 20 and keeps 30 back, although "y" was recorded before "a".
    EXPECT_EQ(text_of(keys_hand_out(keys, 25)), U"sa");
    // The same limit again gives nothing, as each event is handed out once.
    EXPECT_EQ(text_of(keys_hand_out(keys, 25)), U"");
    // keys_end takes no limit: no earlier key can follow now, so "y" comes out. text_of skips
    // presses and releases.
    EXPECT_EQ(text_of(keys_end(keys)), U"y");
}

TEST(KeyOwners, EventTimesAreComparedAcrossTheirWrapAround)
{
    TypeAheadKeys keys;
    const char32_t s_ch = U's', a_ch = U'a';
    // Modulo 2^32, 0x10 is 32 after 0xFFFFFFF0 and 0x20 is 16 later still. Compared as plain
    // numbers, "a" would sort before "s", and "s" would lie beyond the limit and stay behind.
    keys_record(keys, s, key_taken(keys, s, true), Key::Other, 0, &s_ch, 1, 0xFFFFFFF0ul);
    keys_record(keys, a, key_taken(keys, a, true), Key::A, 0, &a_ch, 1, 0x10);  // after the wrap
    const std::vector<InputEvent> out = keys_hand_out(keys, 0x20);
    // A press and its text for each key, so the characters are at 1 and 3.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1].ch, U's');
    EXPECT_EQ(out[3].ch, U'a');
}

TEST(KeyOwners, CodesOutsideTheTableAreAlwaysOursAndNeverHeld)
{
    TypeAheadKeys keys;
    // key_id_count is itself the first code past the table. Listing such codes as down has no
    // effect: the press of -1 below is a new one, not a repeat to drop.
    keys_begin(keys, {-1, key_id_count}, true);
    EXPECT_EQ(key_taken(keys, -1, true), KeyVerdict::Press);
    keys_record(keys, -1, KeyVerdict::Press, Key::Other, 0, nullptr, 0);
    // The recorded press leaves no key marked as down, since a code outside the table has no place
    // to be remembered in.
    EXPECT_FALSE(keys_ours_down(keys));
    // Even a release whose press was never seen is passed on to the window.
    EXPECT_TRUE(key_in_window(keys, key_id_count + 5, false));
}

}  // namespace
