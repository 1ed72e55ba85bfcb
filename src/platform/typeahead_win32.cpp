// Type-ahead on Windows: from typeahead_begin() until a window of this
// process has the keyboard focus and no key taken is down, a low-level
// keyboard hook on a thread of its own takes every key typed and keeps it,
// so that keys typed while the window is still being made do not go to the
// window that had the focus. Being the foreground window is not enough: a
// window can be in front a while before the focus is set in it, and keys
// passed on in between reach no window (under Wine they were lost so).
// Whose each key event is, is settled in key_owners.cpp; the window's own
// key messages are read into it before its toolkit sees them
// (typeahead_watch_window).
//
// Dead keys: the hook calls ToUnicodeEx with flag 0x4 ("do not change the
// keyboard state", Windows 10 1607 and later), so that translating a swallowed
// key never leaves a dead key pending in the system for some other window. A
// dead key is therefore remembered here; when the next key that types
// something comes, the dead key and that key are given to ToUnicodeEx one
// after the other, this time letting it keep state, so the layout's own
// dead-key table composes them and the second call clears what the first set.
// Older systems ignore the flag; there the system keeps the dead key itself
// and composes on its own, so nothing is remembered here.

#include "platform/keyboard.h"
#include "platform/platform_parts.h"
#include "platform/key_owners.h"
#include "trace/key_trace.h"
#include "trace/trace.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// Never keep the keyboard longer than this, whatever happens to the window.
constexpr ULONGLONG hold_for_ms = 3000;
// The hook is removed this soon after our window has the focus even when no
// key comes (a key that comes is passed on at once).
constexpr DWORD look_every_ms = 10;
// Under Wine, how much later than keys typed after it a key can reach the
// hook (seen: up to 3 ms), with room to spare.
constexpr DWORD wine_late_keys_ms = 30;

// How long typeahead_begin waits for the hook to be set.
constexpr DWORD ready_within_ms = 2000;
// ToUnicodeEx: do not change the keyboard state (Windows 10 1607 and later).
constexpr UINT keep_state = 0x4;

// Shared by the caller's thread and the hook thread.
struct TypeAhead {
    std::thread thread;           // the caller's thread only
    HANDLE stop = nullptr;        // manual-reset event: typeahead_end wants the keyboard back
    HANDLE ready = nullptr;       // manual-reset event: the hook is set (or could not be)
    std::atomic<bool> taking{false};  // false once the window can have every key, or time is up
    std::atomic<bool> focused{false};  // the window said it has the keyboard focus
    std::atomic<bool> wine{false};     // running_on_wine(); see "Wine, where two things differ"

    std::mutex mutex;
    TypeAheadKeys keys;            // guarded by mutex
    std::vector<InputEvent> rest;  // guarded by mutex: what is left once taking ends
};

// Made once and never destroyed: a std::thread still joinable when static
// objects are destroyed would call std::terminate, and the hook thread may
// still use this object while exit() runs (see stop_at_exit).
TypeAhead& shared()
{
    static TypeAhead* s = new TypeAhead;
    return *s;
}

// A dead key waiting for the key it modifies.
struct DeadKey {
    bool pending = false;
    UINT vk = 0, scan = 0;
    BYTE state[256] = {};
    HKL layout = nullptr;
};

// The hook thread's own view of the keyboard, for ToUnicodeEx.
// GetKeyboardState is of no use: keys we swallow never reach any thread's
// key state.
struct Collector {
    TypeAhead* shared = nullptr;
    ULONGLONG give_back_at = 0;  // GetTickCount64() time
    bool own_dead_keys = false;  // ToUnicodeEx honours keep_state
    ULONGLONG focus_seen_at = 0; // when the hook first saw our window with the focus
    BYTE state[256] = {};        // as for ToUnicodeEx: 0x80 down, 0x01 toggled
    DeadKey dead;
    wchar_t high_surrogate = 0;  // first half of a character sent as two VK_PACKET keys
    // Until the keys down at the start are known, the hook cannot judge a
    // key: it keeps it here (swallowed) and it is judged right after, in
    // order. Under Wine the hook can be called while they are found out (a
    // call into the system there can look at the thread's messages): a
    // repeat of the Enter held from the terminal was so taken as a press of
    // ours, and acted.
    bool begun = false;
    // Under Wine a call into the system on this thread (the foreground
    // window's layout, ToUnicodeEx) can call the hook again before the key
    // in hand is recorded, and the hook's lock is then held by this very
    // thread. While busy, a key is kept like the early ones and judged
    // right after the one in hand, in order.
    bool busy = false;
    std::vector<std::pair<WPARAM, KBDLLHOOKSTRUCT>> early;
};

// The hook procedure has no context argument; only the hook thread uses this.
Collector* collector = nullptr;

// Wine, where two things differ from Windows here (running_on_wine tells):
// - its record of keys held down cannot be trusted: it keeps a key down for
//   good when its release reaches no window (the window that got the press
//   was closed by it, as ours is by Enter): measured under Wine 8,
//   GetAsyncKeyState(VK_RETURN) said 0x8000 for every process after our
//   launcher had closed on Return;
// - keys typed while our window takes the focus can reach no one when the
//   hook is removed then. Seen with probes in the hook and the window: of
//   "say" and Return typed 150 ms after the hook came, as the window took
//   the focus, the hook had the "s" press (Wine's +hook channel shows no
//   call for the other keys), the window "y" and Return, and nothing had
//   "a"; with the hook kept, every key reached it, but not always in the
//   order typed ("y" and Return before "a"). So the keys the hook takes are
//   put back in the order of their times, and the hook is kept a moment
//   after our window has the focus. (Keeping it for its whole time sent
//   the keys typed once the window was up through the hook's translation
//   instead of Wine's own, and in one run a pictograph typed so found the
//   wrong rows.)

// The name key_owners.cpp knows a key by: its scan code, plus 0x100 for an
// extended key, as the window's key messages carry it. A character sent as
// a key (VK_PACKET) is no key anyone holds.
int key_id(const KBDLLHOOKSTRUCT& k)
{
    if (k.vkCode == VK_PACKET)
        return -1;
    return static_cast<int>(k.scanCode & 0xFF) | ((k.flags & LLKHF_EXTENDED) ? 0x100 : 0);
}

int key_id_of_vk(UINT vk)
{
    UINT code = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC_EX);
    if ((code & 0xFF) == 0)
        return -1;
    return static_cast<int>(code & 0xFF) | ((code & 0xFF00) == 0xE000 ? 0x100 : 0);
}

// The launcher's window, once typeahead_watch_window names it.
std::atomic<HWND> launcher_window{nullptr};

// True once the launcher's window has the keyboard focus: keys typed from
// then on reach it. Any other window of ours does not count: the window
// toolkit's hidden helper window, made long before, can hold the focus a
// moment under Wine, and keys let go then reach no one.
bool own_window_has_focus()
{
    HWND ours = launcher_window.load();
    HWND front = GetForegroundWindow();
    if (!ours || !front)
        return false;
    DWORD pid = 0;
    DWORD thread = GetWindowThreadProcessId(front, &pid);
    if (pid != GetCurrentProcessId())
        return false;
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(thread, &info) && (info.hwndFocus == ours || IsChild(ours, info.hwndFocus));
}

// The layout the user types with: that of the window that has the keyboard.
HKL front_layout()
{
    HWND front = GetForegroundWindow();
    return GetKeyboardLayout(front ? GetWindowThreadProcessId(front, nullptr) : 0);
}

bool tounicode_keeps_state_on_request()
{
    // GetVersionEx lies to programs without a manifest; RtlGetVersion does not.
    using GetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    FARPROC proc = ntdll ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
    if (!proc)
        return false;
    auto get_version = reinterpret_cast<GetVersionFn>(reinterpret_cast<void (*)()>(proc));
    OSVERSIONINFOW v = {};
    v.dwOSVersionInfoSize = sizeof(v);
    if (get_version(&v) != 0)
        return false;
    return v.dwMajorVersion > 10 || (v.dwMajorVersion == 10 && v.dwBuildNumber >= 14393);
}

// Low-level hooks report Shift, Control and Alt by side; should a generic
// code come anyway, the scan code and the extended flag tell the side.
UINT sided_vk(const KBDLLHOOKSTRUCT& k)
{
    bool extended = (k.flags & LLKHF_EXTENDED) != 0;
    switch (k.vkCode) {
    case VK_SHIFT: return k.scanCode == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return k.vkCode & 0xFF;
    }
}

Key key_from_vk(UINT vk, bool extended)
{
    // The keypad's arrows, Home etc. (NumLock off) come without the extended
    // flag; GLFW reports them as keypad digits, which the launcher does not
    // act on, so they stay Other here too.
    switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
    case VK_HOME: case VK_END: case VK_INSERT: case VK_DELETE:
        if (!extended)
            return Key::Other;
        break;
    default:
        break;
    }
    switch (vk) {
    case VK_TAB: return Key::Tab;
    case VK_LEFT: return Key::Left;
    case VK_RIGHT: return Key::Right;
    case VK_UP: return Key::Up;
    case VK_DOWN: return Key::Down;
    case VK_PRIOR: return Key::PageUp;
    case VK_NEXT: return Key::PageDown;
    case VK_HOME: return Key::Home;
    case VK_END: return Key::End;
    case VK_INSERT: return Key::Insert;
    case VK_DELETE: return Key::Delete;
    case VK_BACK: return Key::Backspace;
    case VK_SPACE: return Key::Space;
    case VK_RETURN: return extended ? Key::KeypadEnter : Key::Enter;
    case VK_ESCAPE: return Key::Escape;
    // Virtual-key codes of letters follow the layout (the key labelled Z
    // is 'Z' on QWERTZ too), and non-Latin layouts keep the US ones.
    case 'A': return Key::A;
    case 'C': return Key::C;
    case 'V': return Key::V;
    case 'X': return Key::X;
    case 'Y': return Key::Y;
    case 'Z': return Key::Z;
    case VK_LSHIFT: return Key::LeftShift;
    case VK_RSHIFT: return Key::RightShift;
    case VK_LCONTROL: return Key::LeftControl;
    case VK_RCONTROL: return Key::RightControl;
    case VK_LMENU: return Key::LeftAlt;
    case VK_RMENU: return Key::RightAlt;  // AltGr too
    case VK_LWIN: return Key::LeftSuper;
    case VK_RWIN: return Key::RightSuper;
    default: return Key::Other;
    }
}

bool down(const Collector& c, UINT vk)
{
    return (c.state[vk] & 0x80) != 0;
}

unsigned current_mods(const Collector& c)
{
    unsigned mods = 0;
    if (down(c, VK_LSHIFT) || down(c, VK_RSHIFT)) mods |= ModShift;
    if (down(c, VK_LCONTROL) || down(c, VK_RCONTROL)) mods |= ModControl;
    if (down(c, VK_LMENU) || down(c, VK_RMENU)) mods |= ModAlt;
    if (down(c, VK_LWIN) || down(c, VK_RWIN)) mods |= ModSuper;
    return mods;
}

// ToUnicodeEx reads the generic VK_SHIFT/VK_CONTROL/VK_MENU entries.
void fill_in_generic_mods(Collector& c)
{
    auto either = [&](UINT left, UINT right) {
        return static_cast<BYTE>((c.state[left] | c.state[right]) & 0x80);
    };
    c.state[VK_SHIFT] = static_cast<BYTE>((c.state[VK_SHIFT] & 0x01) | either(VK_LSHIFT, VK_RSHIFT));
    c.state[VK_CONTROL] = static_cast<BYTE>((c.state[VK_CONTROL] & 0x01) | either(VK_LCONTROL, VK_RCONTROL));
    c.state[VK_MENU] = static_cast<BYTE>((c.state[VK_MENU] & 0x01) | either(VK_LMENU, VK_RMENU));
}

// Keeps the key state as the system would: lock keys toggle on each press.
void update_state(Collector& c, UINT vk, bool press)
{
    if (press) {
        if (!down(c, vk))
            c.state[vk] ^= 0x01;
        c.state[vk] |= 0x80;
    } else {
        c.state[vk] &= static_cast<BYTE>(~0x80);
    }
    fill_in_generic_mods(c);
}

// Clears a dead key the system keeps after a chain of dead keys: a space
// after a dead key types it and ends the wait.
void forget_system_dead_key(HKL layout)
{
    BYTE empty[256] = {};
    wchar_t scratch[8];
    UINT scan = MapVirtualKeyExW(VK_SPACE, MAPVK_VK_TO_VSC, layout);
    for (int i = 0; i < 4; i++)
        if (ToUnicodeEx(VK_SPACE, scan, empty, scratch, 8, 0, layout) >= 0)
            break;
}

// UTF-16 units a key press types into `buf`, dead keys handled as explained
// at the top of the file; returns their number, 0 for none.
int key_text(Collector& c, UINT vk, UINT scan, wchar_t* buf, int size)
{
    HKL layout = front_layout();
    if (!c.own_dead_keys) {
        int n = ToUnicodeEx(vk, scan, c.state, buf, size, 0, layout);
        return n < 0 ? 0 : n;
    }
    int n = ToUnicodeEx(vk, scan, c.state, buf, size, keep_state, layout);
    if (n == 0)
        return 0;  // Shift, an arrow, ...: a pending dead key keeps waiting
    if (!c.dead.pending && n > 0)
        return n;
    if (c.dead.pending) {
        wchar_t scratch[8];
        ToUnicodeEx(c.dead.vk, c.dead.scan, c.dead.state, scratch, 8, 0, c.dead.layout);
        n = ToUnicodeEx(vk, scan, c.state, buf, size, 0, layout);
        c.dead.pending = false;
        if (n >= 0)
            return n;
        // The layout chains dead keys and still waits. Rare: give the system
        // back its empty state and keep only the last dead key.
        forget_system_dead_key(layout);
    }
    c.dead.pending = true;
    c.dead.vk = vk;
    c.dead.scan = scan;
    c.dead.layout = layout;
    CopyMemory(c.dead.state, c.state, sizeof(c.state));
    return 0;
}

bool typable(char32_t ch)
{
    return ch >= 0x20 && !(ch >= 0x7F && ch <= 0x9F);
}

// Turns UTF-16 units into characters, a surrogate pair into one; a half
// pair that ends `units` is kept in c.high_surrogate for the next key.
int to_chars(Collector& c, const wchar_t* units, int n, char32_t* out)
{
    int count = 0;
    for (int i = 0; i < n; i++) {
        wchar_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            c.high_surrogate = u;
            continue;
        }
        char32_t ch = u;
        if (u >= 0xDC00 && u <= 0xDFFF) {
            if (!c.high_surrogate)
                continue;  // a lone low half types nothing
            ch = 0x10000 + ((static_cast<char32_t>(c.high_surrogate) - 0xD800) << 10) + (u - 0xDC00);
        }
        c.high_surrogate = 0;
        if (typable(ch))
            out[count++] = ch;
    }
    return count;
}

// Ends the taking, the hook's lock held: from now on every key goes on to
// whichever window has the focus, ours by then, and is read in there.
void end_taking(TypeAhead& s)
{
    if (!s.taking.exchange(false))
        return;
    s.rest = keys_end(s.keys);
    ZYL_TRACE_KEY("hook", "ended: events left to hand over", s.rest.size(), 0);
}

// Under Wine, how long the hook goes on taking keys once our window has the
// focus: keys typed as it took the focus reached no one when the hook went
// at once (see "Wine, where two things differ"). Measured with the
// type-ahead suite: without this, 3 of 4 runs lost such a key; with it, 1
// of 10.
constexpr ULONGLONG wine_hold_after_focus_ms = 300;

// True once our window has the keyboard focus and no key taken is down, the
// hook's lock held: every key from then on can go to the window whole.
bool window_can_have_keys(Collector& c, TypeAhead& s)
{
    if (!(s.focused.load() || own_window_has_focus()) || keys_ours_down(s.keys))
        return false;
    if (!s.wine.load())
        return true;
    const ULONGLONG now = GetTickCount64();
    if (!c.focus_seen_at)
        c.focus_seen_at = now;
    return now - c.focus_seen_at >= wine_hold_after_focus_ms;
}

// Decides about one key event: true if it is taken (and recorded), false if
// it goes on to the system; `recorded` says whether it was recorded (a
// release is recorded and still goes on).
bool take_key(Collector& c, WPARAM message, const KBDLLHOOKSTRUCT& k, bool& recorded)
{
    recorded = false;
    UINT vk = sided_vk(k);
    bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const int id = key_id(k);
    TypeAhead& s = *c.shared;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.taking.load() && (window_can_have_keys(c, s) || GetTickCount64() >= c.give_back_at))
        end_taking(s);
    update_state(c, vk, press);
    if (!s.taking.load()) {
        ZYL_TRACE_KEY("hook", press ? "press passed on (taking ended)" : "release passed on (taking ended)", id,
                      vk);
        return false;  // the window reads it in
    }
    unsigned mods = current_mods(c);

    const KeyVerdict verdict = key_taken(s.keys, id, press);
    if (verdict == KeyVerdict::NotOurs) {
        // A repeat or the release of a key held for someone else goes to
        // them: otherwise the modifiers of the hotkey that started us would
        // stay down over there. If that is our window by now, it reads the
        // event in itself, in its order.
        const bool to_us = own_window_has_focus();
        if (!to_us)
            key_not_ours(s.keys, id, press);
        ZYL_TRACE_KEY("hook", to_us ? "not ours, passed on to our window" : "not ours, passed on", id, vk);
        return false;
    }
    // The Windows keys and everything typed with one held belong to the
    // system's shortcuts; lock keys are passed on so that the system's
    // toggle state, its lights and ours stay the same.
    if (verdict == KeyVerdict::Press && (vk == VK_LWIN || vk == VK_RWIN || (mods & ModSuper) ||
                                         vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)) {
        key_let_go(s.keys, id);
        ZYL_TRACE_KEY("hook", "press let go (system key)", id, vk);
        return false;
    }

    char32_t chars[16];
    int count = 0;
    // No text with Control or Alt held, as those are shortcuts, except with
    // both: that is AltGr, which Windows reports as Control + Alt.
    bool control = (mods & ModControl) != 0, alt = (mods & ModAlt) != 0;
    if (press && control == alt) {
        wchar_t units[16];
        int n = 0;
        if (vk == VK_PACKET) {
            // SendInput's KEYEVENTF_UNICODE: the scan code is the UTF-16 unit.
            units[0] = static_cast<wchar_t>(k.scanCode);
            n = 1;
        } else {
            n = key_text(c, vk, k.scanCode, units, 16);
        }
        count = to_chars(c, units, n, chars);
        ZYL_TRACE_KEY("hook", "translated: vk, first character", vk, count ? static_cast<long>(chars[0]) : -1);
    }
    keys_record(s.keys, id, verdict, key_from_vk(vk, (k.flags & LLKHF_EXTENDED) != 0), mods, chars, count,
                s.wine.load() ? k.time : 0);
    ZYL_TRACE_KEY("hook", verdict == KeyVerdict::Release ? "release taken, passed on"
                          : verdict == KeyVerdict::Repeat ? "repeat taken" : "press taken", id, k.time);
    // A release taken is passed on all the same: no window saw the press, so
    // none acts on it, but the system's record of the key is set right.
    // Wine marks a key held while our window gets the focus as down (from
    // the X server's keymap), and a swallowed release left Control down for
    // good: the next letter typed a control character.
    recorded = true;
    return verdict != KeyVerdict::Release;
}

// The mark of the key events we send ourselves (in dwExtraInfo), ours
// alone: another launcher sending at the same time marks its own. Two kinds:
// keys handed over to another launcher, and keys sent on after the hook
// kept them early (Collector::early).
enum class Sent : ULONG_PTR { HandedOver = 0, SentOn = 1 };

ULONG_PTR sent_mark(Sent kind)
{
    return (static_cast<ULONG_PTR>(0x7A796C72u) << 16) ^ (static_cast<ULONG_PTR>(GetCurrentProcessId()) << 1) ^
           static_cast<ULONG_PTR>(kind);
}

bool sent_by_us(const KBDLLHOOKSTRUCT& k, Sent kind)
{
    return (k.flags & LLKHF_INJECTED) && k.dwExtraInfo == sent_mark(kind);
}

// The key event as SendInput sends it again, as it came (virtual key, scan
// code, extended flag, press or release).
INPUT key_input(WPARAM message, const KBDLLHOOKSTRUCT& k, Sent kind)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    if (k.vkCode == VK_PACKET) {  // a character sent as such (KEYEVENTF_UNICODE)
        input.ki.wScan = static_cast<WORD>(k.scanCode);
        input.ki.dwFlags = KEYEVENTF_UNICODE;
    } else {
        input.ki.wVk = static_cast<WORD>(k.vkCode);
        input.ki.wScan = static_cast<WORD>(k.scanCode);
        input.ki.dwFlags = (k.flags & LLKHF_EXTENDED) ? KEYEVENTF_EXTENDEDKEY : 0;
    }
    if (message == WM_KEYUP || message == WM_SYSKEYUP)
        input.ki.dwFlags |= KEYEVENTF_KEYUP;
    input.ki.dwExtraInfo = sent_mark(kind);
    return input;
}

// take_key, or what handing the keys over to another launcher makes of the
// key (typeahead_hand_over, at the end of this file).
bool take_or_hand_over(Collector& c, WPARAM message, const KBDLLHOOKSTRUCT& key);

// The keys the hook kept before it could judge them, judged now, in order,
// after `passed` (keys already judged to go on); those that go on are sent
// again, marked so that the hook lets them through, and go on as they would
// have. A key kept meanwhile is judged too.
void judge_kept(Collector& c, std::vector<INPUT> passed = {})
{
    c.busy = true;
    for (;;) {
        std::vector<std::pair<WPARAM, KBDLLHOOKSTRUCT>> kept;
        kept.swap(c.early);
        for (const auto& [message, key] : kept)
            if (!take_or_hand_over(c, message, key))
                passed.push_back(key_input(message, key, Sent::SentOn));
        if (!passed.empty())
            SendInput(static_cast<UINT>(passed.size()), passed.data(), sizeof(INPUT));
        passed.clear();
        if (c.early.empty())
            break;
    }
    c.busy = false;
}

LRESULT CALLBACK hook_proc(int code, WPARAM message, LPARAM data)
{
    // Injected keys (LLKHF_INJECTED, from SendInput) count like typed ones.
    if (code == HC_ACTION && collector) {
        const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        if (sent_by_us(key, Sent::SentOn))
            return CallNextHookEx(nullptr, code, message, data);
        Collector& c = *collector;
        if (!c.begun || c.busy) {
            c.early.emplace_back(message, key);
            ZYL_TRACE_KEY("hook", c.begun ? "kept while a key is judged"
                                          : "kept until the keys down at the start are known",
                          key_id(key), key.vkCode);
            return 1;
        }
        if (!c.early.empty()) {  // kept while the last send went out: after them
            c.early.emplace_back(message, key);
            judge_kept(c);
            platform_wake_loop();
            return 1;
        }
        c.busy = true;
        bool taken = take_or_hand_over(c, message, key);
        c.busy = false;
        if (!c.early.empty()) {
            // Keys came while this one was judged: this one goes first, so
            // if it goes on, it is sent again ahead of them.
            std::vector<INPUT> passed;
            if (!taken)
                passed.push_back(key_input(message, key, Sent::SentOn));
            taken = true;
            judge_kept(c, std::move(passed));
        }
        platform_wake_loop();
        if (taken)
            return 1;  // swallowed: no window gets it
    }
    return CallNextHookEx(nullptr, code, message, data);
}

void run(TypeAhead& s)
{
    ZYL_TRACE_MARK("hook", "hook: thread running");
    Collector c;
    c.shared = &s;
    c.own_dead_keys = tounicode_keeps_state_on_request();
    s.wine = running_on_wine();

    // What the first key calls into, called once now, while typeahead_begin
    // waits: a first call may load what it needs under the loader's lock,
    // which the window's thread holds for long spells later (the OpenGL
    // driver). Under Wine this thread was seen stuck on that lock at its
    // first key, for over a minute, and that key lost.
    {
        ZYL_TRACE_SCOPE("hook", "hook: first key's calls (focus, layout, translation)");
        (void)own_window_has_focus();
        const HKL layout = front_layout();
        BYTE empty[256] = {};
        wchar_t scratch[8];
        ToUnicodeEx('A', MapVirtualKeyExW('A', MAPVK_VK_TO_VSC, layout), empty, scratch, 8, keep_state, layout);
    }

    // A key down both before and after the hook came is someone else's; one
    // pressed in between may still reach the hook, so it is not marked.
    // Shift, Control and Alt are asked by side only: the generic codes name
    // the left key's scan code.
    auto counted = [](int vk) { return vk >= 8 && vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU; };
    // Their key ids too, before the hook: the first lookup loads the layout
    // (tens of milliseconds under Wine), and keys meanwhile wait.
    int down_before[256];  // the key id, or -1
    for (int vk = 0; vk < 256; vk++)
        down_before[vk] = counted(vk) && (GetAsyncKeyState(vk) & 0x8000) ? key_id_of_vk(static_cast<UINT>(vk)) : -1;

    collector = &c;
    // A low-level hook is called on this thread, through its message queue.
    HHOOK hook = nullptr;
    {
        ZYL_TRACE_SCOPE("hook", "hook: set (SetWindowsHookEx)");
        hook = SetWindowsHookExW(WH_KEYBOARD_LL, hook_proc, GetModuleHandleW(nullptr), 0);
    }
    if (!hook) {
        collector = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            end_taking(s);
        }
        SetEvent(s.ready);
        return;
    }
    ZYL_TRACE_KEY("hook", "keyboard taken", 0, 0);
    c.give_back_at = GetTickCount64() + hold_for_ms;

    {
        std::vector<int> down;
        for (int vk = 0; vk < 256; vk++) {
            if (!counted(vk) || !(GetAsyncKeyState(vk) & 0x8000))
                continue;
            c.state[vk] = 0x80;
            if (down_before[vk] >= 0) {
                down.push_back(down_before[vk]);
                ZYL_TRACE_KEY("hook", "down before the start", down.back(), vk);
            }
        }
        for (int vk : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL})
            c.state[vk] |= static_cast<BYTE>(GetKeyState(vk) & 0x01);
        fill_in_generic_mods(c);
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            keys_begin(s.keys, down, !s.wine.load());
        }
        c.begun = true;
        judge_kept(c);
        platform_wake_loop();  // what was kept early may be taken now
    }
    SetEvent(s.ready);

    for (;;) {
        bool taking = true;
        c.busy = true;  // asking for the focus may call the hook
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.taking.load() && (window_can_have_keys(c, s) || GetTickCount64() >= c.give_back_at))
                end_taking(s);
            taking = s.taking.load();
        }
        c.busy = false;
        judge_kept(c);
        if (!taking)
            break;
        ULONGLONG now = GetTickCount64();
        DWORD wait = c.give_back_at - now < look_every_ms ? static_cast<DWORD>(c.give_back_at - now) : look_every_ms;
        // MWMO_INPUTAVAILABLE: wake for messages already in the queue too.
        if (MsgWaitForMultipleObjectsEx(1, &s.stop, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0)
            break;
        // Looking at the queue is what calls the hook.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        end_taking(s);
    }
    UnhookWindowsHookEx(hook);
    // A key that came while the hook was being removed waits in this
    // thread's queue for the hook's answer: answered now (the hook passes
    // everything by now), it goes on at once instead of after the system's
    // time-out for hooks.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    collector = nullptr;
    ZYL_TRACE_KEY("hook", "keyboard given back", 0, 0);
}

void stop_at_exit()
{
    // Gives the keyboard back and ends the thread while the process is still
    // whole, instead of leaving ExitProcess to kill it wherever it is. Runs
    // before static objects are destroyed, as it was registered after them.
    typeahead_end();
}

// The window's key messages, before its toolkit (which drops a release
// whose press it did not see, so it could never tell that a key held for
// someone else was let go). The characters a dropped key press types come
// right after it (TranslateMessage posts them), so they go too.
WNDPROC toolkit_proc = nullptr;
bool dropping_chars = false;

LRESULT CALLBACK window_keys_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool press = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        const int id = wparam == VK_PACKET ? -1 : static_cast<int>(HIWORD(lparam) & 0x1FF);
        TypeAhead& s = shared();
        bool ours = true;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            ours = key_in_window(s.keys, id, press);
        }
        ZYL_TRACE_KEY("window", press ? (ours ? "WM_KEYDOWN" : "WM_KEYDOWN not ours, dropped")
                                      : (ours ? "WM_KEYUP" : "WM_KEYUP not ours, dropped"), id, wparam);
        dropping_chars = !ours && press;
        if (!ours)
            return 0;
        break;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
        ZYL_TRACE_KEY("window", dropping_chars ? "WM_CHAR not ours, dropped" : "WM_CHAR", wparam, message);
        if (dropping_chars)
            return 0;
        break;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(toolkit_proc));
        break;
    default:
        break;
    }
    return CallWindowProcW(toolkit_proc, window, message, wparam, lparam);
}

} // namespace

// The hook is set from typeahead_begin: nothing to ready before it.
void typeahead_prepare() {}

// The hook's thread is the taker, started by typeahead_begin: a low-level
// hook is set by the thread that reads its messages, and must be set before
// the keyboard is ours.
void typeahead_run() {}

void typeahead_begin()
{
    TypeAhead& s = shared();
    if (s.thread.joinable())
        return;  // already running
    if (!s.stop) {
        s.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        s.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!s.stop || !s.ready)
            return;
        std::atexit(stop_at_exit);  // once: the events are never closed
    }
    ResetEvent(s.stop);
    ResetEvent(s.ready);
    s.taking = true;
    try {
        ZYL_TRACE_SCOPE("main", "type-ahead: hook thread started");
        s.thread = std::thread(run, std::ref(s));
    } catch (...) {
        s.taking = false;  // no thread, no type-ahead; the window still works
        return;
    }
    // The keyboard is taken before anything else starts, and the hook
    // thread's first calls into the system (which load the window system's
    // driver and the layout, under the loader's lock) do not meet those of
    // the thread that goes on to make the window: under Wine the hook
    // thread was seen waiting on that lock for over 15 s, held by another
    // thread of ours, with a key held from before the start. Bounded: a
    // hook that cannot be set holds nothing up for long.
    WaitForSingleObject(s.ready, ready_within_ms);
}

void typeahead_window_focused()
{
    TypeAhead& s = shared();
    if (!s.focused.exchange(true))
        ZYL_TRACE_KEY("window", "has the focus", 0, 0);
}

bool typeahead_taking()
{
    return shared().taking.load();
}

std::vector<InputEvent> typeahead_take()
{
    TypeAhead& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Under Wine a key typed as our window took the focus can reach the hook
    // a few milliseconds after keys typed later (seen in the key trace: "y"
    // and Return before "a"): the keys are put back in the order they were
    // typed, and handed out once no earlier one can still come.
    std::vector<InputEvent> taken = s.wine.load() ? keys_hand_out(s.keys, GetTickCount() - wine_late_keys_ms)
                                                  : keys_hand_out(s.keys);
    if (!s.taking.load()) {
        taken.insert(taken.end(), s.rest.begin(), s.rest.end());
        s.rest.clear();
    }
    return taken;
}

std::vector<InputEvent> typeahead_end()
{
    TypeAhead& s = shared();
    if (s.thread.joinable()) {
        SetEvent(s.stop);
        s.thread.join();  // the hook is removed when this returns
    }
    std::vector<InputEvent> rest = typeahead_take();
    ZYL_TRACE_KEY("shell", "type-ahead ended: events handed over", rest.size(), 0);
    return rest;
}

void typeahead_watch_window(const NativeWindow& window)
{
    HWND hwnd = static_cast<HWND>(window.hwnd);
    if (!hwnd || toolkit_proc)
        return;
    launcher_window = hwnd;
    toolkit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window_keys_proc)));
}

// --- Handing the keys over to another launcher ----------------------------
//
// Every key event the hook swallowed is replayed with SendInput, in order,
// as it came (virtual key, scan code, extended flag, press or release), once
// the other launcher's window has the keyboard focus: the system then
// delivers them as if they were typed now, to the window in front, with its
// layout, and the other launcher's own hook, if it still takes keys, sees
// them too. The replayed events carry a mark of ours in dwExtraInfo, so our
// hook lets them through. A key typed meanwhile is taken too and replayed
// after them; once all have come through and keys have stopped coming for a
// moment, the hook is removed. So nothing is lost, doubled or reordered,
// whatever is typed meanwhile.

namespace {

using Clock = std::chrono::steady_clock;

// Waiting longer than this for our replayed keys to come through the hook
// (none is lost, but the hook may be gone: its time was up).
constexpr auto replay_within = std::chrono::milliseconds(1000);
// Once all have come through, the hook stays until no key has come for this
// long: under Wine a key typed while another window had the focus may still
// be on its way from that window's process (which waits for our hook key by
// key), and let through once the hook is gone it would be dropped (see
// take_or_hand_over). Any key that comes meanwhile is replayed like the
// others, so waiting longer loses nothing.
constexpr auto quiet_for = std::chrono::milliseconds(200);

struct TakenKey {
    WPARAM message;
    KBDLLHOOKSTRUCT key;
};

struct HandOver {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<TakenKey> keys;  // swallowed and not replayed yet, in order
    bool replaying = false;      // the hook decides by take_or_hand_over's rules alone
    bool finished = false;       // everything is replayed: keys go their usual way
    size_t in_flight = 0;        // replayed, not yet back through the hook
    Clock::time_point last_key;  // when the hook last saw a key while replaying
    int being_taken = 0;         // keys in take_key now
};

HandOver& hand_over()
{
    static HandOver* h = new HandOver;
    return *h;
}


// Until the hand-over, type-ahead decides, and what it swallows is kept for
// a replay. Not under the lock: the hook may be called again while
// take_key waits in the system (under Wine). A key still being taken (the
// first translation loads the layout: 20 ms under Wine) is counted, and the
// hand-over waits for it.
//
// While replaying, ours pass and every other key is swallowed and replayed
// after them, until all have come through. A key let through instead would
// come after ours on Windows, but not always under Wine: there the input of
// different processes does not form one stream, and a key typed while
// another window had the focus is sent for that window and dropped once
// that window's thread is no longer the active one (the other launcher's
// window is by then); replayed, it goes to the window in front.
bool take_or_hand_over(Collector& c, WPARAM message, const KBDLLHOOKSTRUCT& key)
{
    HandOver& h = hand_over();
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        if (h.replaying) {
            h.last_key = Clock::now();
            h.changed.notify_all();
            if (sent_by_us(key, Sent::HandedOver)) {
                if (h.in_flight > 0)
                    h.in_flight--;
                return false;
            }
            if (h.finished)
                return false;
            h.keys.push_back({message, key});
            return true;
        }
        h.being_taken++;
    }
    bool recorded = false;
    const bool taken = take_key(c, message, key, recorded);
    std::lock_guard<std::mutex> lock(h.mutex);
    h.being_taken--;
    if (recorded)
        h.keys.push_back({message, key});
    h.changed.notify_all();
    return taken;
}

} // namespace

void typeahead_hand_over(unsigned long)
{
    TypeAhead& s = shared();
    HandOver& h = hand_over();
    // With the hook gone already (its time was up), what it took is
    // replayed all the same, but nothing can come back through it.
    const bool hooked = s.taking.load();
    const auto give_up = Clock::now() + replay_within;
    std::unique_lock<std::mutex> lock(h.mutex);
    h.replaying = hooked;
    h.last_key = Clock::now();
    for (;;) {
        if (h.being_taken > 0 && Clock::now() < give_up) {
            h.changed.wait_until(lock, give_up);
            continue;
        }
        if (!h.keys.empty()) {
            std::vector<INPUT> inputs;
            for (const TakenKey& taken : h.keys)
                inputs.push_back(key_input(taken.message, taken.key, Sent::HandedOver));
            h.keys.clear();
            if (hooked)
                h.in_flight += inputs.size();
            lock.unlock();  // the hook must get on while they are sent
            const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
            lock.lock();
            const size_t refused = inputs.size() - sent;  // these never come back
            if (hooked)
                h.in_flight = h.in_flight > refused ? h.in_flight - refused : 0;
            continue;
        }
        const auto now = Clock::now();
        const auto quiet_at = h.last_key + quiet_for;
        if (!hooked || now >= give_up || (h.in_flight == 0 && now >= quiet_at))
            break;
        h.changed.wait_until(lock, h.in_flight == 0 && quiet_at < give_up ? quiet_at : give_up);
    }
    h.finished = true;  // until the hook is gone, it lets everything through
    lock.unlock();
    typeahead_end();  // removes the hook
}
