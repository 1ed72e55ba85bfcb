// One launcher at a time on Windows. The launcher owns a mutex named for it
// in the logon session's namespace (Local\) for its life; the kernel lets
// go of it when the process ends, however it ends (a later waiter gets it
// as abandoned). Beside it, a small shared record (a named file mapping)
// holds the launcher's process id and, once it exists, its window.
//
// A later start that finds the mutex owned waits for the window (the
// launcher may still be starting), lends the launcher its own right to set
// the foreground window (AllowSetForegroundWindow: the later start was just
// started by the user, the launcher was not), and posts the window a
// message. The launcher brings itself to the front on that message and,
// once its window has the keyboard focus, counts an answer in the record.
// The later start then replays the keys it took (typeahead_hand_over) and
// ends. Whenever the mutex comes free meanwhile, the later start takes it
// and is the launcher itself.

#include "platform/instance.h"

#include "platform/keyboard.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

const wchar_t mutex_name[] = L"Local\\zyl_run-instance";
const wchar_t record_name[] = L"Local\\zyl_run-instance-window";
const wchar_t message_name[] = L"zyl_run-activate";

// How long a later start waits for the launcher's window to exist, and then
// for its answer. After either it opens its own window, as if there were
// none: a launcher that does not answer may hang.
constexpr ULONGLONG window_within_ms = 2000;
constexpr ULONGLONG answer_within_ms = 2000;
// How often a later start looks meanwhile (it waits on the mutex so long).
constexpr DWORD look_every_ms = 10;
// How long the launcher waits for the keyboard focus after a request before
// it answers anyway (the system may refuse the foreground).
constexpr ULONGLONG focus_within_ms = 1000;

// The shared record; written with interlocked operations.
struct Record {
    volatile LONG pid;
    volatile LONG64 window;  // the HWND, 0 until it exists
    volatile LONG answers;   // one more each time the launcher answers
};

struct Instance {
    HANDLE mutex = nullptr;    // owned while we are the launcher
    HANDLE mapping = nullptr;
    Record* record = nullptr;
    HWND window = nullptr;
    WNDPROC previous = nullptr;  // the window's own procedure (GLFW's)
    UINT activate = 0;           // the registered message
    bool asked = false;          // a later start asked since the last answer
    ULONGLONG asked_at = 0;
};

Instance& state()
{
    static Instance* s = new Instance;
    return *s;
}

void close_all(Instance& s)
{
    if (s.record)
        UnmapViewOfFile(const_cast<Record*>(s.record));
    if (s.mapping)
        CloseHandle(s.mapping);
    if (s.mutex)
        CloseHandle(s.mutex);
    s = Instance{};
}

// As glfwFocusWindow does.
void come_to_front(HWND window)
{
    BringWindowToTop(window);
    SetForegroundWindow(window);
    SetFocus(window);
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    Instance& s = state();
    if (message == s.activate && message != 0) {
        // At once, while the right lent by the later start holds.
        come_to_front(window);
        if (!s.asked)
            s.asked_at = GetTickCount64();
        s.asked = true;
        return 0;
    }
    return CallWindowProcW(s.previous, window, message, wparam, lparam);
}

// We own the mutex: we are the launcher, the record is ours.
bool become_launcher(Instance& s)
{
    InterlockedExchange64(&s.record->window, 0);
    InterlockedExchange(&s.record->pid, static_cast<LONG>(GetCurrentProcessId()));
    return true;
}

// True once we own the mutex (free, or left by a launcher that ended);
// waits up to `ms` for that.
bool take_mutex(Instance& s, DWORD ms)
{
    const DWORD got = WaitForSingleObject(s.mutex, ms);
    return got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
}

// The launcher's window once it has one that is its own, else nullptr.
HWND launcher_window(const Instance& s, DWORD& pid)
{
    HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(InterlockedCompareExchange64(&s.record->window, 0, 0)));
    pid = static_cast<DWORD>(InterlockedCompareExchange(&s.record->pid, 0, 0));
    DWORD owner = 0;
    if (!window || !GetWindowThreadProcessId(window, &owner) || owner != pid)
        return nullptr;
    return window;
}

enum class Outcome { Launcher, HandedOver, Alone };

// A later start, the mutex owned by another launcher.
Outcome ask_launcher(Instance& s)
{
    DWORD pid = 0;
    HWND window = nullptr;
    for (ULONGLONG until = GetTickCount64() + window_within_ms; !(window = launcher_window(s, pid));) {
        if (take_mutex(s, look_every_ms))
            return Outcome::Launcher;
        if (GetTickCount64() >= until)
            return Outcome::Alone;
    }
    const LONG answers = InterlockedCompareExchange(&s.record->answers, 0, 0);
    AllowSetForegroundWindow(pid);
    if (!PostMessageW(window, s.activate, 0, 0))
        return Outcome::Alone;
    for (ULONGLONG until = GetTickCount64() + answer_within_ms;
         InterlockedCompareExchange(&s.record->answers, 0, 0) == answers;) {
        if (take_mutex(s, look_every_ms))
            return Outcome::Launcher;
        if (GetTickCount64() >= until)
            return Outcome::Alone;
    }
    return Outcome::HandedOver;
}

} // namespace

bool instance_claim()
{
    Instance& s = state();
    if (s.mutex)
        return true;  // claimed already
    s.activate = RegisterWindowMessageW(message_name);
    s.mutex = CreateMutexW(nullptr, FALSE, mutex_name);
    s.mapping = s.mutex ? CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Record),
                                             record_name)
                        : nullptr;
    s.record = s.mapping ? static_cast<Record*>(MapViewOfFile(s.mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Record)))
                         : nullptr;
    if (!s.activate || !s.record) {
        close_all(s);
        return true;  // no way to tell: our own window
    }
    if (take_mutex(s, 0))
        return become_launcher(s);
    switch (ask_launcher(s)) {
    case Outcome::Launcher:
        return become_launcher(s);
    case Outcome::HandedOver:
        close_all(s);
        typeahead_hand_over(0);
        return false;
    case Outcome::Alone:
        break;
    }
    close_all(s);
    return true;
}

void instance_attach(const NativeWindow& native)
{
    Instance& s = state();
    HWND window = static_cast<HWND>(native.hwnd);
    if (!s.record || !window || s.window)
        return;
    s.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window_proc)));
    if (!s.previous)
        return;
    s.window = window;
    InterlockedExchange64(&s.record->window, static_cast<LONG64>(reinterpret_cast<INT_PTR>(window)));
}

void instance_serve()
{
    Instance& s = state();
    if (!s.asked || !s.window)
        return;
    // Our own type-ahead first: it ends once our window has the keyboard.
    if (typeahead_taking())
        return;
    const bool focused = GetForegroundWindow() == s.window && GetFocus() == s.window;
    if (!focused && GetTickCount64() - s.asked_at < focus_within_ms)
        return;
    InterlockedIncrement(&s.record->answers);
    s.asked = false;
}

// The request is a message posted to the window: it wakes the loop itself.
bool instance_waiting()
{
    return state().asked;
}

void instance_release()
{
    Instance& s = state();
    if (!s.mutex)
        return;
    if (s.window) {
        InterlockedExchange64(&s.record->window, 0);
        if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(s.window, GWLP_WNDPROC)) == window_proc)
            SetWindowLongPtrW(s.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s.previous));
    }
    ReleaseMutex(s.mutex);
    close_all(s);
}
