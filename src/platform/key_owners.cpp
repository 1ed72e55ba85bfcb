#include "platform/key_owners.h"

#include <algorithm>
#include <cstdint>

namespace {

// Codes outside the table (a character sent as a key by SendInput, say) are
// not keys anyone holds: each event of theirs is ours as it comes.
bool tracked(int id)
{
    return id >= 0 && id < key_id_count;
}

void take_back(TypeAheadKeys& keys, int id)
{
    auto it = std::find_if(keys.provisional.begin(), keys.provisional.end(),
                           [id](const TypeAheadKeys::Held& h) { return h.id == id; });
    if (it == keys.provisional.end())
        return;
    const TypeAheadKeys::Held gone = *it;
    keys.provisional.erase(it);
    keys.events.erase(keys.events.begin() + static_cast<std::ptrdiff_t>(gone.at),
                      keys.events.begin() + static_cast<std::ptrdiff_t>(gone.at + gone.count));
    keys.times.erase(keys.times.begin() + static_cast<std::ptrdiff_t>(gone.at),
                     keys.times.begin() + static_cast<std::ptrdiff_t>(gone.at + gone.count));
    for (TypeAheadKeys::Held& other : keys.provisional)
        if (other.at > gone.at)
            other.at -= gone.count;
}

// Event times wrap around (every 49 days for a 32-bit millisecond count):
// compared by their difference.
bool later(unsigned long a, unsigned long b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) > 0;
}

void settle(TypeAheadKeys& keys, int id)
{
    keys.provisional.erase(std::remove_if(keys.provisional.begin(), keys.provisional.end(),
                                          [id](const TypeAheadKeys::Held& h) { return h.id == id; }),
                           keys.provisional.end());
}

}  // namespace

void keys_begin(TypeAheadKeys& keys, const std::vector<int>& down, bool trusted)
{
    for (int id : down)
        if (tracked(id))
            keys.owner[id] = trusted ? Owner::Elsewhere : Owner::Suspect;
}

KeyVerdict key_taken(TypeAheadKeys& keys, int id, bool press)
{
    if (!tracked(id))
        return press ? KeyVerdict::Press : KeyVerdict::Release;
    Owner& owner = keys.owner[id];
    if (!press)
        return owner == Owner::Ours || owner == Owner::Provisional ? KeyVerdict::Release : KeyVerdict::NotOurs;
    if (owner == Owner::Up || owner == Owner::Suspect) {
        // Another key's press stops a held key's auto-repeat: a Provisional
        // key not let go by now was held, and its first press a repeat. Not
        // so a modifier: it is held on purpose while other keys are pressed.
        for (size_t i = 0; i < keys.provisional.size();) {
            const int held = keys.provisional[i].id;
            if (held == id || is_modifier(keys.key[held])) {
                i++;
                continue;
            }
            take_back(keys, held);
            keys.owner[held] = Owner::Elsewhere;
        }
    }
    switch (owner) {
    case Owner::Up:
    case Owner::Suspect: return KeyVerdict::Press;
    case Owner::Ours: return KeyVerdict::Repeat;
    case Owner::Elsewhere: return KeyVerdict::NotOurs;
    case Owner::Provisional:
        // A second press without a release: the key was held after all.
        take_back(keys, id);
        owner = Owner::Elsewhere;
        return KeyVerdict::NotOurs;
    }
    return KeyVerdict::NotOurs;
}

void keys_record(TypeAheadKeys& keys, int id, KeyVerdict verdict, Key key, unsigned mods,
                 const char32_t* chars, int count, unsigned long time)
{
    if (verdict == KeyVerdict::NotOurs)
        return;
    // Where this key event goes: before the events, not handed out yet, of
    // key events that happened later.
    size_t at = keys.events.size();
    while (at > keys.handed && later(keys.times[at - 1], time))
        at--;
    const size_t added = 1 + static_cast<size_t>(count);
    for (TypeAheadKeys::Held& h : keys.provisional)
        if (h.at >= at)
            h.at += added;
    if (tracked(id)) {
        Owner& owner = keys.owner[id];
        if (verdict == KeyVerdict::Release) {
            if (owner == Owner::Provisional)
                settle(keys, id);  // a real press after all
            owner = Owner::Up;
        } else if (verdict == KeyVerdict::Press) {
            if (owner == Owner::Suspect) {
                owner = Owner::Provisional;
                keys.provisional.push_back({id, at, added});
            } else {
                owner = Owner::Ours;
            }
            keys.key[id] = key;
        }
    }
    keys.mods = mods;
    InputEvent event;
    event.key = key;
    event.action = verdict == KeyVerdict::Release ? KeyAction::Release
                   : verdict == KeyVerdict::Repeat ? KeyAction::Repeat : KeyAction::Press;
    event.mods = mods;
    std::vector<InputEvent> made(1, event);
    for (int i = 0; i < count; i++) {
        InputEvent text;
        text.type = InputEvent::Type::Text;
        text.ch = chars[i];
        text.mods = mods;
        made.push_back(text);
    }
    keys.events.insert(keys.events.begin() + static_cast<std::ptrdiff_t>(at), made.begin(), made.end());
    keys.times.insert(keys.times.begin() + static_cast<std::ptrdiff_t>(at), added, time);
}

void key_let_go(TypeAheadKeys& keys, int id)
{
    if (tracked(id))
        keys.owner[id] = Owner::Elsewhere;
}

void key_not_ours(TypeAheadKeys& keys, int id, bool press)
{
    if (tracked(id) && !press && keys.owner[id] != Owner::Ours && keys.owner[id] != Owner::Provisional)
        keys.owner[id] = Owner::Up;
}

bool keys_ours_down(const TypeAheadKeys& keys)
{
    return std::any_of(std::begin(keys.owner), std::end(keys.owner),
                       [](Owner o) { return o == Owner::Ours || o == Owner::Provisional; });
}

namespace {

std::vector<InputEvent> hand_out(TypeAheadKeys& keys, const unsigned long* until)
{
    size_t limit = keys.events.size();
    for (const TypeAheadKeys::Held& h : keys.provisional)
        limit = std::min(limit, h.at);
    if (until)
        while (limit > keys.handed && later(keys.times[limit - 1], *until))
            limit--;
    std::vector<InputEvent> out(keys.events.begin() + static_cast<std::ptrdiff_t>(keys.handed),
                                keys.events.begin() + static_cast<std::ptrdiff_t>(limit));
    keys.handed = limit;
    return out;
}

}  // namespace

std::vector<InputEvent> keys_hand_out(TypeAheadKeys& keys)
{
    return hand_out(keys, nullptr);
}

std::vector<InputEvent> keys_hand_out(TypeAheadKeys& keys, unsigned long until)
{
    return hand_out(keys, &until);
}

std::vector<InputEvent> keys_end(TypeAheadKeys& keys)
{
    keys.provisional.clear();  // what a Provisional key gave is kept: it was a press
    for (int id = 0; id < key_id_count; id++) {
        Owner& owner = keys.owner[id];
        if (owner == Owner::Ours || owner == Owner::Provisional) {
            InputEvent release;
            release.key = keys.key[id];
            release.action = KeyAction::Release;
            release.mods = keys.mods;
            keys.events.push_back(release);
            keys.times.push_back(keys.times.empty() ? 0 : keys.times.back());
        }
        if (owner != Owner::Elsewhere)
            owner = Owner::Up;
    }
    std::vector<InputEvent> out = keys_hand_out(keys);
    keys.events.clear();
    keys.times.clear();
    keys.handed = 0;
    return out;
}

bool key_in_window(TypeAheadKeys& keys, int id, bool press)
{
    if (!tracked(id) || keys.owner[id] != Owner::Elsewhere)
        return true;
    if (!press)
        keys.owner[id] = Owner::Up;  // its next press is ours
    return false;
}
