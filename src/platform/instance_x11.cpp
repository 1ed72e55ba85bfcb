// One launcher at a time on X11. The launcher owns a selection named for it
// and the screen (_ZYL_RUN_S0), as window managers and compositors own
// theirs (WM_S0, _NET_WM_CM_S0): held by a small window on a connection of
// its own, kept open for the process's life. The server ends the ownership
// with that connection, however the process ends.
//
// A later start finds the owner and sends its window a request (a client
// message with the start's time, and a window of the start's own for the
// answer). A thread of the launcher's reads them as they come (the window's
// loop, asleep in the toolkit's wait, does not see this connection) and
// wakes the loop; once a frame the loop asks the window manager to activate
// its window (_NET_ACTIVE_WINDOW), focuses it, and once the window has the
// keyboard and its own type-ahead is over, answers with the window's id. The later start then hands the keys it took over to that
// window (typeahead_hand_over) and ends. A launcher still starting reads the
// request once its frames begin; the later start waits for that, bounded.

#include "platform/instance.h"
#include "platform/platform_parts.h"

#include "platform/key_owners.h"
#include "platform/keyboard.h"
#include "platform/xcb_screen.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long a later start waits for the launcher's answer. A launcher still
// starting answers once its window is up and focused (a fifth of a second
// here, longer on a busy machine). After that the start opens its own
// window, as if there were none: a launcher that does not answer may hang.
constexpr auto answer_within = std::chrono::milliseconds(2500);
// How long the launcher waits for the keyboard focus after asking for it;
// then it answers anyway (the window manager may refuse it), and the keys
// go to its window all the same.
constexpr auto focus_within = std::chrono::milliseconds(1000);
// An owner found may be gone before it is asked (it was ending): look again
// this many times.
constexpr int claim_tries = 3;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct Atoms {
    xcb_atom_t selection = XCB_NONE;  // _ZYL_RUN_S<screen>: who the launcher is
    xcb_atom_t activate = XCB_NONE;   // request: data 0 the start's time, 1 the window to answer to
    xcb_atom_t ready = XCB_NONE;      // answer: data 0 the launcher's window
    xcb_atom_t net_active_window = XCB_NONE;
};

// A later start's request, kept until it is answered.
struct Request {
    xcb_window_t answer_to;
    xcb_timestamp_t time;
};

struct Instance {
    xcb_connection_t* connection = nullptr;  // the launcher keeps it until instance_release
    xcb_window_t root = XCB_NONE;
    xcb_window_t own = XCB_NONE;  // owns the selection (a later start: gets the answer)
    Atoms atoms;
    xcb_window_t window = XCB_NONE;  // the launcher's window, once attached
    // The launcher's reader of requests, from instance_attach to
    // instance_release; only it takes events from the connection then (xcb
    // lets the loop's thread make its requests meanwhile).
    std::thread reader;
    std::mutex mutex;               // guards requests
    std::vector<Request> requests;  // in arrival order, until answered
    bool focus_asked = false;
    Clock::time_point asked_at;
};

Instance& state()
{
    static Instance* s = new Instance;
    return *s;
}

// The connection, the atoms (asked together: one round trip) and our small
// window: never mapped, so no window manager sees it; it reports its
// property changes, for the server's time.
bool open_connection(Instance& s)
{
    int screen = 0;
    s.connection = xcb_connect(nullptr, &screen);
    xcb_connection_t* c = s.connection;
    s.root = xcb_connection_has_error(c) ? XCB_NONE : xcb_root_window(c, screen);
    if (s.root == XCB_NONE)
        return false;
    const std::string selection = "_ZYL_RUN_S" + std::to_string(screen);
    const char* names[] = {selection.c_str(), "_ZYL_RUN_ACTIVATE", "_ZYL_RUN_READY", "_NET_ACTIVE_WINDOW"};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; i++)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    s.own = xcb_generate_id(c);
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, 0, s.own, s.root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_atom_t* atoms[] = {&s.atoms.selection, &s.atoms.activate, &s.atoms.ready, &s.atoms.net_active_window};
    for (int i = 0; i < 4; i++) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr), std::free);
        if (!reply)
            return false;
        *atoms[i] = reply->atom;
    }
    return true;
}

// Takes the selection if nobody has it; else returns its owner's window.
// Looking and taking happen under a server grab, so two starts at the same
// moment cannot both take it. `time` is the server's time, for the
// ownership and for a request: from a property change on our window, sent
// before the grab, so it costs no round trip of its own.
xcb_window_t take_or_find_owner(Instance& s, xcb_timestamp_t& time)
{
    xcb_connection_t* c = s.connection;
    xcb_change_property(c, XCB_PROP_MODE_APPEND, s.own, s.atoms.activate, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_grab_server(c);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, s.atoms.selection), nullptr), std::free);
    time = XCB_CURRENT_TIME;
    // The property's notice came before the reply: it is read already.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY)
            time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
    }
    const xcb_window_t found = owner ? owner->owner : XCB_NONE;
    if (found == XCB_NONE)
        xcb_set_selection_owner(c, s.own, s.atoms.selection, time);
    xcb_ungrab_server(c);
    xcb_flush(c);
    return found == XCB_NONE ? s.own : found;
}

void close_connection(Instance& s)
{
    if (s.connection)
        xcb_disconnect(s.connection);
    s.connection = nullptr;
    s.root = s.own = s.window = XCB_NONE;
    s.atoms = Atoms{};
    s.requests.clear();
    s.focus_asked = false;
}

void send_message(xcb_connection_t* c, xcb_window_t to, xcb_window_t about, xcb_atom_t type, uint32_t mask,
                  uint32_t d0, uint32_t d1, uint32_t d2)
{
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = about;
    message.type = type;
    message.data.data32[0] = d0;
    message.data.data32[1] = d1;
    message.data.data32[2] = d2;
    xcb_send_event(c, 0, to, mask, reinterpret_cast<const char*>(&message));
}

enum class Answer { Ready, OwnerGone, None };

// Waits for the launcher's answer (its window in `window`), or for the
// owner's window to go (the launcher ended), until `deadline`.
Answer await_answer(Instance& s, xcb_window_t owner, xcb_window_t& window, Clock::time_point deadline)
{
    xcb_connection_t* c = s.connection;
    pollfd fd = {xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const unsigned type = event->response_type & 0x7F;
            Answer answer = Answer::None;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->window == s.own && message->type == s.atoms.ready && message->format == 32) {
                    window = message->data.data32[0];
                    answer = Answer::Ready;
                }
            } else if (type == XCB_DESTROY_NOTIFY &&
                       reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == owner) {
                answer = Answer::OwnerGone;
            }
            std::free(event);
            if (answer != Answer::None)
                return answer;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (xcb_connection_has_error(c) || left <= 0)
            return Answer::None;
        poll(&fd, 1, static_cast<int>(left) + 1);
    }
}

// A later start: asks the launcher that owns `owner` to come to the front.
// Ready: it has the keyboard now, and its window is `window`.
Answer ask_owner(Instance& s, xcb_window_t owner, xcb_timestamp_t time, xcb_window_t& window)
{
    xcb_connection_t* c = s.connection;
    // Told when the owner goes: then this start may be the launcher itself.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (xcb_generic_error_t* error =
            xcb_request_check(c, xcb_change_window_attributes_checked(c, owner, XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        return Answer::OwnerGone;  // gone already
    }
    // No event mask: the message goes to the client that made the window.
    send_message(c, owner, owner, s.atoms.activate, XCB_EVENT_MASK_NO_EVENT, time, s.own, 0);
    xcb_flush(c);
    return await_answer(s, owner, window, Clock::now() + answer_within);
}

bool has_focus(Instance& s)
{
    Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(s.connection, xcb_get_input_focus(s.connection), nullptr), std::free);
    return focus && focus->focus == s.window;
}

// Asks the window manager to activate our window, as an application (source
// 1) on behalf of a user action at `time` (the later start's), and sets the
// focus too: with no window manager nobody else does, and with one this
// confirms what it does. A focus older than the latest change (the user
// moved on) is ignored by the server, as it should be.
void come_to_front(Instance& s, xcb_timestamp_t time)
{
    xcb_connection_t* c = s.connection;
    send_message(c, s.root, s.window, s.atoms.net_active_window,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, 1, time, 0);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, s.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, s.window, time);
    xcb_flush(c);
}

// The reader's thread: each request is kept and wakes the loop; our own
// "ready" to our own window (instance_release) ends it, as does a broken
// connection.
void read_requests(Instance& s)
{
    while (xcb_generic_event_t* event = xcb_wait_for_event(s.connection)) {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        const bool ours = (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE && message->window == s.own &&
                          message->format == 32;
        const bool request = ours && message->type == s.atoms.activate;
        const bool stop = ours && message->type == s.atoms.ready;
        if (request) {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.requests.push_back({message->data.data32[1], message->data.data32[0]});
        }
        std::free(event);  // errors too: about a start that is gone, say
        if (stop)
            return;
        if (request)
            platform_wake_loop();
    }
}

} // namespace

bool instance_claim()
{
    Instance& s = state();
    if (s.connection)
        return true;  // claimed already
    if (!open_connection(s)) {
        close_connection(s);
        return true;  // no display: the window reports what is wrong
    }
    for (int tries = 0; tries < claim_tries; tries++) {
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        const xcb_window_t owner = take_or_find_owner(s, time);
        if (xcb_connection_has_error(s.connection))
            break;
        if (owner == s.own)
            return true;  // ours: kept until instance_release
        typeahead_run();  // the keyboard is raced for while the owner answers
        xcb_window_t window = XCB_NONE;
        const Answer answer = ask_owner(s, owner, time, window);
        if (answer == Answer::OwnerGone)
            continue;
        close_connection(s);
        if (answer != Answer::Ready)
            return true;  // no answer: our own window, as if there were none
        typeahead_hand_over(window);
        return false;
    }
    close_connection(s);
    return true;
}

void instance_attach(const NativeWindow& window)
{
    Instance& s = state();
    if (!s.connection || s.window != XCB_NONE || s.reader.joinable())
        return;
    s.window = static_cast<xcb_window_t>(window.window);
    try {
        s.reader = std::thread(read_requests, std::ref(s));
    } catch (...) {
        // No thread: a later start is not answered and opens its own window.
    }
}

void instance_serve()
{
    Instance& s = state();
    if (!s.reader.joinable())
        return;
    std::vector<Request> requests;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        requests = s.requests;
    }
    if (requests.empty())
        return;
    if (!s.focus_asked) {
        come_to_front(s, requests.back().time);
        s.focus_asked = true;
        s.asked_at = Clock::now();
    }
    // Our own type-ahead first: what it took was typed before the start that
    // asks, and it must not take the keys that start hands over.
    if (typeahead_taking())
        return;
    if (!has_focus(s) && Clock::now() - s.asked_at < focus_within)
        return;
    for (const Request& request : requests)
        send_message(s.connection, request.answer_to, request.answer_to, s.atoms.ready, XCB_EVENT_MASK_NO_EVENT,
                     s.window, 0, 0);
    xcb_flush(s.connection);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.requests.erase(s.requests.begin(), s.requests.begin() + static_cast<std::ptrdiff_t>(requests.size()));
    }
    s.focus_asked = false;
}

bool instance_waiting()
{
    Instance& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return !s.requests.empty();
}

void instance_release()
{
    Instance& s = state();
    if (s.reader.joinable()) {
        // To our own window, so to this client: the reader's last event.
        send_message(s.connection, s.own, s.own, s.atoms.ready, XCB_EVENT_MASK_NO_EVENT, 0, 0, 0);
        xcb_flush(s.connection);
        s.reader.join();
    }
    close_connection(s);
}
