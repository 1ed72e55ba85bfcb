// Whose each key event is, from the launcher's start to its end, on every
// system. The keyboard is first taken (type-ahead) and later left to the
// window; a key may already be down for someone else at the start (the Enter
// that started us from a terminal, held a little long): its auto-repeats and
// its release are not ours, wherever they arrive, and its next press is. The
// system's type-ahead file reads every key event into this, in order: those
// it takes, those it lets go elsewhere, and those the window receives.
//
// Keys are named by the code the system reports with each key event: the X
// key code; on Windows the scan code, plus 0x100 for an extended key.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/keyboard.h"

constexpr int key_id_count = 512;

enum class Owner : unsigned char {
    Up,
    Ours,         // pressed while the keyboard was ours: its events are ours
    Elsewhere,    // pressed for someone else: its repeats and release are not ours
    Suspect,      // said to be down at the start by a record not to be trusted
    Provisional,  // a Suspect whose first press was taken, until it shows what it was
};

// What one key event is to the launcher.
enum class KeyVerdict : unsigned char { Press, Repeat, Release, NotOurs };

// Every key event taken while the keyboard was ours, with the owner of each
// key. Plain data; the system's file guards it with its lock.
struct TypeAheadKeys {
    Owner owner[key_id_count] = {};
    Key key[key_id_count] = {};  // what each key's press was reported as
    unsigned mods = 0;           // the modifiers of the latest key event taken
    std::vector<InputEvent> events;
    // When each event's key event happened (the system's milliseconds), in
    // order: where keys can reach the taker out of the order they were
    // typed in, they are put back in it. All 0 where that cannot happen.
    std::vector<unsigned long> times;
    size_t handed = 0;  // events[0, handed) are already handed to the window
    // The events of each Provisional key's first press: taken back should it
    // turn out to be an auto-repeat. Events from the earliest of them on are
    // not handed out until each is settled.
    struct Held { int id; size_t at, count; };
    std::vector<Held> provisional;
};

// At the start: the keys the system says were down before the keyboard was
// taken and still are. Where that record can be trusted, they are someone
// else's; where it cannot (Wine keeps a key down whose release reached no
// window), each is only suspect: its first press counts as a press until a
// second press without a release shows it was an auto-repeat after all.
void keys_begin(TypeAheadKeys& keys, const std::vector<int>& down, bool trusted);

// A key event the keyboard's taker has in hand: whose it is. Only the take
// back of a Provisional key (its first press was an auto-repeat after all,
// shown by a second press before its release, or, unless it is a modifier,
// by another key's press, which stops the repeat: its events go, and it is
// Elsewhere from now on) changes anything here: the caller records what is ours with keys_record, and what is not ours with
// key_not_ours or, if the event goes on to the window, through key_in_window.
KeyVerdict key_taken(TypeAheadKeys& keys, int id, bool press);

// Records a key event judged ours by key_taken, with the characters its press
// types (`key` and `mods` as the system reports them), after every event not
// handed out yet whose key event happened later than `time` (a key that came
// late). A key's own events always come in order, so its owner is kept as
// they come.
void keys_record(TypeAheadKeys& keys, int id, KeyVerdict verdict, Key key, unsigned mods,
                 const char32_t* chars, int count, unsigned long time = 0);

// A press the taker lets go to someone else by a rule of its own (the
// Windows keys, the lock keys): its repeats and release go there too.
void key_let_go(TypeAheadKeys& keys, int id);

// A key event that is not ours and that the window will not see (dropped, or
// gone to another window): its release ends the key's hold.
void key_not_ours(TypeAheadKeys& keys, int id, bool press);

// True while a key taken is still down: the keyboard is then kept, so that a
// key's press and release, or a chord's keys, never arrive from both sides.
bool keys_ours_down(const TypeAheadKeys& keys);

// The events that are settled and not handed out yet, in order: with
// `until`, only those of key events that happened at that time or before
// (a key typed earlier may still come).
std::vector<InputEvent> keys_hand_out(TypeAheadKeys& keys);
std::vector<InputEvent> keys_hand_out(TypeAheadKeys& keys, unsigned long until);

// The keyboard is left to the window: a key of ours still down is released
// here (the window never saw it pressed, and its toolkit would drop its
// release), Provisional and Suspect keys count as up, and keys held
// elsewhere stay so. Returns what is left to hand out.
std::vector<InputEvent> keys_end(TypeAheadKeys& keys);

// A key event the window received (before its toolkit sees it): false when
// it is not ours and must be dropped.
bool key_in_window(TypeAheadKeys& keys, int id, bool press);
