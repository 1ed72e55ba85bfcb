/*
 * Answers screen readers through ATK objects that live on a thread of their own, apart from the
 * window's loop. That thread loads the ATK bridge at run time, asks the session bus whether a
 * client is there, builds a small tree (application, frame, search field, list, rows made on
 * demand) and then runs a GLib loop. The window's side leaves its newest view under a mutex and
 * queues a callback; the loop swaps the view in and signals what changed. ATK's callbacks answer
 * from the view then in the tree, and stopping either ends the loop or tells a bridge still
 * starting to give up.
 */
#include "platform/accessibility.h"
#include "platform/platform_parts.h"

#ifndef ZYL_WITH_ATK

// Built without ATK's headers: nothing to tell.
void access_start(const NativeWindow&) {}
bool access_listening() { return false; }
void access_show(AccessView) {}
void access_stop() {}

#else

#include "platform/key_owners.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The bridge and what it brings (GLib, GObject, ATK, libdbus, libatspi, a
// dozen more) are loaded by the thread that starts it, only when a screen
// reader runs: they stay off the start-up path.
#define ZYL_ATK_FUNCTIONS(X)                                                                                    \
    X(g_type_register_static) X(g_type_add_interface_static) X(g_type_class_ref) X(g_type_class_peek_parent)     \
    X(g_object_new) X(g_object_unref) X(g_object_ref) X(g_object_notify) X(g_signal_emit_by_name)                 \
    X(g_main_loop_new) X(g_main_loop_run) X(g_main_loop_quit) X(g_main_loop_unref) X(g_idle_add) X(g_strdup)     \
    X(g_strndup) X(g_utf8_strlen) X(g_utf8_offset_to_pointer) X(atk_object_get_type) X(atk_util_get_type)        \
    X(atk_text_get_type) X(atk_state_set_new) X(atk_state_set_add_state) X(atk_object_notify_state_change)      \
    X(atk_bridge_adaptor_init) X(dbus_error_init) X(dbus_error_free) X(dbus_bus_get_private)                      \
    X(dbus_connection_set_exit_on_disconnect) X(dbus_connection_close) X(dbus_connection_unref)                   \
    X(dbus_message_new_method_call) X(dbus_message_append_args) X(dbus_connection_send_with_reply_and_block)     \
    X(dbus_message_unref) X(dbus_message_iter_init) X(dbus_message_iter_recurse) X(dbus_message_iter_get_arg_type) \
    X(dbus_message_iter_get_basic)

// One pointer per listed function, typed from the headers' own declarations, so calls through it
// are type-checked although nothing is linked.
struct Library {
#define ZYL_ATK_POINTER(name) decltype(&::name) name = nullptr;
    ZYL_ATK_FUNCTIONS(ZYL_ATK_POINTER)
#undef ZYL_ATK_POINTER
};

// Filled on the bridge's thread. The window's side may call through it only after seeing loop set
// under the mutex, which also makes these pointers visible to it.
Library lib;

// False when the bridge library or a single one of the functions is absent. The handle is never
// closed, since the pointers must stay valid for the rest of the process.
bool load_library()
{
    void* bridge = dlopen("libatk-bridge-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!bridge)
        return false;
    bool complete = true;
#define ZYL_ATK_LOAD(name)                                                    \
    lib.name = reinterpret_cast<decltype(&::name)>(dlsym(bridge, #name)); \
    complete = complete && lib.name;
    // dlsym on the bridge's handle also searches the libraries it depends on, so the GLib, ATK and
    // libdbus functions are found through this one handle.
    ZYL_ATK_FUNCTIONS(ZYL_ATK_LOAD)
#undef ZYL_ATK_LOAD
    return complete;
}

// ---- is a screen reader running? ---------------------------------------------

// A session bus to ask, without starting one: libdbus would launch one
// (dbus-launch) where the session has none.
bool session_bus_known()
{
    // A set, non-empty address is enough here; whether the bus answers shows when connecting.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    // The usual socket of a user's session: with XDG_RUNTIME_DIR=/run/user/1000 this looks for
    // /run/user/1000/bus. Only its existence is checked.
    return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0;
}

// The reply's first value, a boolean itself or inside a variant.
bool reply_true(DBusMessage* reply)
{
    // A null reply, which is what an error or a timeout leaves, counts as false, as does a reply
    // without values.
    DBusMessageIter iter;
    if (!reply || !lib.dbus_message_iter_init(reply, &iter))
        return false;
    // Properties.Get wraps its value in a variant, NameHasOwner returns a bare boolean; one level
    // is unwrapped so that both read alike.
    if (lib.dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        lib.dbus_message_iter_recurse(&iter, &inner);
        iter = inner;
    }
    if (lib.dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_BOOLEAN)
        return false;
    // dbus_bool_t is 32 bits wide and get_basic writes all of them; a C++ bool would be too small.
    dbus_bool_t value = FALSE;
    lib.dbus_message_iter_get_basic(&iter, &value);
    return value;
}

// Makes one blocking call with one or two string arguments (second may be null) and waits at most
// 2000 ms for the answer. Each failure reads as "no", so the caller cannot tell a missing service
// from a false value. It would stall a frame, so it belongs on the bridge's thread.
bool ask(DBusConnection* bus, const char* name, const char* path, const char* interface, const char* method,
         const char* first, const char* second)
{
    DBusMessage* call = lib.dbus_message_new_method_call(name, path, interface, method);
    if (!call)
        return false;
    if (second)
        lib.dbus_message_append_args(call, DBUS_TYPE_STRING, &first, DBUS_TYPE_STRING, &second, DBUS_TYPE_INVALID);
    else
        lib.dbus_message_append_args(call, DBUS_TYPE_STRING, &first, DBUS_TYPE_INVALID);
    DBusError error;
    lib.dbus_error_init(&error);
    DBusMessage* reply = lib.dbus_connection_send_with_reply_and_block(bus, call, 2000, &error);
    lib.dbus_message_unref(call);
    const bool yes = reply_true(reply);
    if (reply)
        lib.dbus_message_unref(reply);
    lib.dbus_error_free(&error);
    return yes;
}

// As toolkits decide: the accessibility bus runs (it is not started for
// the question) and a screen reader, or another client, has said so.
bool screen_reader_running()
{
    DBusError error;
    lib.dbus_error_init(&error);
    // A private connection can be closed below without disturbing another user of a shared one.
    DBusConnection* bus = lib.dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    lib.dbus_error_free(&error);
    if (!bus)
        return false;
    // libdbus by default ends the process when a bus connection from dbus_bus_get_private drops; a
    // vanished bus must not take the launcher with it.
    lib.dbus_connection_set_exit_on_disconnect(bus, FALSE);
    const char* props = "org.freedesktop.DBus.Properties";
    // The order matters: a call addressed to org.a11y.Bus could make the session bus start that
    // service, so its owner is asked for first and the && stops there when it has none.
    const bool running =
        ask(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            "org.a11y.Bus", nullptr) &&
        (ask(bus, "org.a11y.Bus", "/org/a11y/bus", props, "Get", "org.a11y.Status", "ScreenReaderEnabled") ||
         ask(bus, "org.a11y.Bus", "/org/a11y/bus", props, "Get", "org.a11y.Status", "IsEnabled"));
    // libdbus requires a private connection to be closed before its last reference goes.
    lib.dbus_connection_close(bus);
    lib.dbus_connection_unref(bus);
    return running;
}

// ---- the objects ----------------------------------------------------------------

enum class Part : unsigned char { Application, Frame, Search, List, Row };

// The C++ half of an accessible object, made by instance_init and deleted by finalize. It holds no
// text of its own beyond the last answers: names and descriptions are read anew from the current
// view.
struct Node {
    Part part = Part::Row;
    size_t index = 0;  // a row's
    std::string name, description;  // kept for the caller of get_name / get_description
};

// GObject allocates this as raw memory and runs no C++ constructors, hence the pointer to Node.
// The AtkObject must stay first, as the same address is cast to both types.
struct Accessible {
    AtkObject parent;
    Node* node;
};

GType accessible_type = 0, search_type = 0;
AtkObjectClass* parent_class = nullptr;

// Everything below runs on the bridge's thread only.
struct Tree {
    // Null until the first view is shown; the callbacks must cope with that, since clients may ask
    // before.
    std::shared_ptr<const AccessView> view;
    AtkObject* application = nullptr;
    AtkObject* frame = nullptr;
    AtkObject* search = nullptr;
    AtkObject* list = nullptr;
    // Empty or as long as the view's rows, with null for those not yet asked for. Each object here
    // holds one reference, given up by drop_rows.
    std::vector<AtkObject*> rows;  // of the view's rows, made when first asked for
};
// Never destroyed: a bridge still starting when the process ends may yet write it.
Tree& tree = *new Tree;

// Valid only for objects of the two types registered below.
Node& node_of(AtkObject* object) { return *reinterpret_cast<Accessible*>(object)->node; }
GObject* as_gobject(AtkObject* object) { return reinterpret_cast<GObject*>(object); }

// The caller gets the new object's one reference. The search field needs its own type because it
// alone implements AtkText.
AtkObject* make(Part part, size_t index = 0)
{
    auto* object = static_cast<AtkObject*>(lib.g_object_new(part == Part::Search ? search_type : accessible_type,
                                                             nullptr));
    node_of(object).part = part;
    node_of(object).index = index;
    return object;
}

// Needs a view: callers check tree.view first.
const AccessView& view() { return *tree.view; }
size_t row_count() { return tree.view ? view().rows->size() : 0; }

// The returned object is borrowed from the tree. no_row, the largest size_t, fails the range check
// and so yields null, as does every index before the first view.
AtkObject* row_object(size_t index)
{
    if (index >= row_count())
        return nullptr;
    // Sizes the table after drop_rows emptied it: for 12 rows it becomes 12 nulls, and only the
    // row asked for becomes an object.
    if (tree.rows.size() != row_count())
        tree.rows.assign(row_count(), nullptr);
    if (!tree.rows[index])
        tree.rows[index] = make(Part::Row, index);
    return tree.rows[index];
}

// Gives up the tree's references only; a row someone else still holds lives on, which show relies
// on for the old highlight.
void drop_rows()
{
    for (AtkObject* row : tree.rows)
        if (row)
            lib.g_object_unref(row);
    tree.rows.clear();
}

// ATK does not free the returned string, so it is kept in the node: the pointer holds until the
// next call for the same object.
const gchar* get_name(AtkObject* object)
{
    Node& node = node_of(object);
    if (!tree.view)
        return "";
    switch (node.part) {
    case Part::Application: node.name = "zyl_run"; break;
    case Part::Frame: node.name = view().window_name; break;
    case Part::Search: node.name = "Search"; break;
    case Part::List: node.name = view().list_name; break;
    case Part::Row: node.name = view().rows->row(node.index).name; break;
    }
    return node.name.c_str();
}

const gchar* get_description(AtkObject* object)
{
    Node& node = node_of(object);
    node.description.clear();
    if (tree.view && node.part == Part::Row)
        node.description = view().rows->row(node.index).description;
    return node.description.c_str();
}

// Must agree with child and get_index_in_parent: on the menu the list is the frame's child 0;
// elsewhere the search field is 0 and the list 1.
gint get_n_children(AtkObject* object)
{
    if (!tree.view)
        return 0;
    switch (node_of(object).part) {
    case Part::Application: return 1;
    case Part::Frame: return view().menu ? 1 : 2;
    case Part::List: return static_cast<gint>(row_count());
    default: return 0;
    }
}

AtkObject* child(AtkObject* object, gint i)
{
    // Negative indexes must be refused here, before the cast to size_t turns them into huge ones.
    if (!tree.view || i < 0)
        return nullptr;
    switch (node_of(object).part) {
    case Part::Application: return i == 0 ? tree.frame : nullptr;
    case Part::Frame:
        if (view().menu)
            return i == 0 ? tree.list : nullptr;
        return i == 0 ? tree.search : i == 1 ? tree.list : nullptr;
    case Part::List: return row_object(static_cast<size_t>(i));
    default: return nullptr;
    }
}

AtkObject* ref_child(AtkObject* object, gint i)
{
    AtkObject* c = child(object, i);
    // ATK expects the caller to own a reference to the child. The parentheses around the member
    // name keep GLib's g_object_ref macro from expanding.
    return c ? static_cast<AtkObject*>((lib.g_object_ref)(c)) : nullptr;
}

AtkObject* get_parent(AtkObject* object)
{
    switch (node_of(object).part) {
    case Part::Frame: return tree.application;
    case Part::Search:
    case Part::List: return tree.frame;
    case Part::Row: return tree.list;
    default: return nullptr;
    }
}

// The inverse of child; -1 stands for the application, which has no parent.
gint get_index_in_parent(AtkObject* object)
{
    const Node& node = node_of(object);
    switch (node.part) {
    case Part::List: return tree.view && !view().menu ? 1 : 0;
    case Part::Row: return static_cast<gint>(node.index);
    case Part::Application: return -1;
    default: return 0;
    }
}

AtkRole get_role(AtkObject* object)
{
    switch (node_of(object).part) {
    case Part::Application: return ATK_ROLE_APPLICATION;
    case Part::Frame: return ATK_ROLE_FRAME;
    case Part::Search: return ATK_ROLE_ENTRY;
    case Part::List: return ATK_ROLE_LIST;
    default: return ATK_ROLE_LIST_ITEM;
    }
}

bool highlighted(const Node& node)
{
    return tree.view && node.part == Part::Row && node.index == view().highlighted;
}

// Makes a new set for each call, owned by the caller. What a row reports here must match the
// changes highlight announces.
AtkStateSet* ref_state_set(AtkObject* object)
{
    AtkStateSet* set = lib.atk_state_set_new();
    const Node& node = node_of(object);
    if (node.part == Part::Application)
        return set;
    for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING})
        lib.atk_state_set_add_state(set, state);
    switch (node.part) {
    case Part::Frame: lib.atk_state_set_add_state(set, ATK_STATE_ACTIVE); break;
    case Part::Search:
        for (AtkStateType state : {ATK_STATE_EDITABLE, ATK_STATE_SINGLE_LINE, ATK_STATE_FOCUSABLE})
            lib.atk_state_set_add_state(set, state);
        break;
    // Tells clients not to walk the children, which may be many, but to follow the
    // active-descendant-changed signal that show emits.
    case Part::List: lib.atk_state_set_add_state(set, ATK_STATE_MANAGES_DESCENDANTS); break;
    case Part::Row:
        lib.atk_state_set_add_state(set, ATK_STATE_SELECTABLE);
        lib.atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
        if (highlighted(node)) {
            lib.atk_state_set_add_state(set, ATK_STATE_SELECTED);
            lib.atk_state_set_add_state(set, ATK_STATE_FOCUSED);
        }
        break;
    default: break;
    }
    return set;
}

// Frees the node first, then lets AtkObject release its own fields; without the chained call those
// would leak.
void finalize(GObject* object)
{
    delete reinterpret_cast<Accessible*>(object)->node;
    reinterpret_cast<GObjectClass*>(parent_class)->finalize(object);
}

// Runs once, for the base type. The search type starts from a copy of the filled class, so these
// functions serve it too.
void class_init(gpointer klass, gpointer)
{
    parent_class = static_cast<AtkObjectClass*>(lib.g_type_class_peek_parent(klass));
    auto* atk = static_cast<AtkObjectClass*>(klass);
    atk->get_name = get_name;
    atk->get_description = get_description;
    atk->get_n_children = get_n_children;
    atk->ref_child = ref_child;
    atk->get_parent = get_parent;
    atk->get_index_in_parent = get_index_in_parent;
    atk->get_role = get_role;
    atk->ref_state_set = ref_state_set;
    static_cast<GObjectClass*>(klass)->finalize = finalize;
}

void instance_init(GTypeInstance* instance, gpointer)
{
    // GObject also runs this for instances of the derived search type, so they get their node here
    // as well.
    reinterpret_cast<Accessible*>(instance)->node = new Node;
}

// The search field's text, in characters as ATK counts them; the caret at its end.
gint character_count(AtkText*)
{
    return tree.view ? static_cast<gint>(lib.g_utf8_strlen(view().search_text.c_str(), -1)) : 0;
}

// Returns a new string the caller frees. Offsets count characters, not bytes: in "zürich", 1 to 3
// gives "ür", which is 3 bytes. An end of -1 or past the text means its end.
gchar* get_text(AtkText* text, gint start, gint end)
{
    const gint count = character_count(text);
    if (end < 0 || end > count)
        end = count;
    // An out-of-range start yields an empty string: start 9 in a text of 6 becomes 6, equal to
    // end.
    if (start < 0 || start > end)
        start = end;
    const char* all = tree.view ? view().search_text.c_str() : "";
    const gchar* from = lib.g_utf8_offset_to_pointer(all, start);
    const gchar* to = lib.g_utf8_offset_to_pointer(all, end);
    return lib.g_strndup(from, static_cast<gsize>(to - from));
}

void text_init(gpointer iface, gpointer)
{
    auto* text = static_cast<AtkTextIface*>(iface);
    text->get_text = get_text;
    text->get_character_count = character_count;
    text->get_caret_offset = character_count;
}

AtkObject* get_root()
{
    return tree.application;
}

const gchar* toolkit_name() { return "zyl_run"; }
const gchar* toolkit_version() { return "1"; }

// Must run once, before the first make, because g_object_new needs the type numbers set here.
void register_types()
{
    GTypeInfo info{};
    info.class_size = sizeof(AtkObjectClass);
    info.class_init = class_init;
    info.instance_size = sizeof(Accessible);
    info.instance_init = instance_init;
    accessible_type = lib.g_type_register_static(lib.atk_object_get_type(), "ZylRunAccessible", &info,
                                                 static_cast<GTypeFlags>(0));
    // Has no class_init on purpose of inheritance: reusing the base's would point parent_class at
    // the base type itself, and finalize would then call itself.
    GTypeInfo search_info{};
    search_info.class_size = sizeof(AtkObjectClass);
    search_info.instance_size = sizeof(Accessible);
    search_type = lib.g_type_register_static(accessible_type, "ZylRunSearch", &search_info,
                                             static_cast<GTypeFlags>(0));
    GInterfaceInfo text_info{text_init, nullptr, nullptr};
    lib.g_type_add_interface_static(search_type, lib.atk_text_get_type(), &text_info);
    // ATK finds the root through this class. The reference is kept for good so that the class,
    // with these functions in it, stays loaded.
    auto* util = static_cast<AtkUtilClass*>(lib.g_type_class_ref(lib.atk_util_get_type()));
    util->get_root = get_root;
    util->get_toolkit_name = toolkit_name;
    util->get_toolkit_version = toolkit_version;
}

// ---- events: the new view against the one shown ------------------------------

void set_state(AtkObject* object, AtkStateType state, bool on)
{
    if (object)
        lib.atk_object_notify_state_change(object, state, on);
}

void highlight(AtkObject* row, bool on)
{
    set_state(row, ATK_STATE_SELECTED, on);
    set_state(row, ATK_STATE_FOCUSED, on);
}

// Puts the new view in place first and signals afterwards, because clients answer a signal by
// asking the callbacks, which must already see the new state.
void show(std::shared_ptr<const AccessView> next)
{
    const std::shared_ptr<const AccessView> last = tree.view;
    // Compares the rows by address, not content: a new rows object discards the row objects even
    // when the texts are equal.
    const bool same_rows = last && last->rows == next->rows;
    AtkObject* old_row = last && last->highlighted < tree.rows.size() ? tree.rows[last->highlighted] : nullptr;
    // Keeps the old row alive through drop_rows. Otherwise its address could be reused for the new
    // row, and the comparison below would take the two for one.
    if (old_row)
        (lib.g_object_ref)(old_row);
    tree.view = std::move(next);
    if (!same_rows)
        drop_rows();
    const AccessView& now = view();
    if (last && last->menu != now.menu)  // the search field comes and goes with the lists
        lib.g_signal_emit_by_name(tree.frame, now.menu ? "children-changed::remove" : "children-changed::add", 0u,
                                  tree.search);
    // A change is told as the whole old text deleted and the whole new one inserted: "ab" to "abc"
    // sends delete 0, 2 and insert 0, 3. The old length comes from last, as character_count
    // already reads the new view.
    if (!last || last->search_text != now.search_text) {
        if (last && !last->search_text.empty())
            lib.g_signal_emit_by_name(tree.search, "text-changed::delete", 0,
                                      static_cast<gint>(lib.g_utf8_strlen(last->search_text.c_str(), -1)));
        if (!now.search_text.empty())
            lib.g_signal_emit_by_name(tree.search, "text-changed::insert", 0,
                                      character_count(reinterpret_cast<AtkText*>(tree.search)));
    }
    if (!same_rows)
        lib.g_object_notify(as_gobject(tree.list), "accessible-name");  // its count
    // Makes the highlighted row's object even if no client asked for it; null when nothing is
    // highlighted.
    AtkObject* new_row = row_object(now.highlighted);
    // Moving from row 2 to row 3 of the same list clears both states on 2, sets them on 3 and
    // names 3 as the active descendant. The same row in the same list sends nothing.
    if (old_row != new_row || !same_rows) {
        if (old_row)
            highlight(old_row, false);
        if (new_row) {
            highlight(new_row, true);
            lib.g_signal_emit_by_name(tree.list, "active-descendant-changed", new_row);
        }
    }
    if (old_row)
        lib.g_object_unref(old_row);
}

// ---- the thread ------------------------------------------------------------------

std::mutex mutex;
// Joinable from access_start to access_stop. Destroying a joinable std::thread terminates the
// process, so a start needs its stop before exit.
std::thread thread;
// Atomic so that the check made each frame takes no lock.
std::atomic<bool> listening{false};
// Never cleared once set.
bool stopping = false;              // under mutex
GMainLoop* loop = nullptr;          // under mutex; set while the loop may run
// Holds just the newest view; one not yet shown is replaced.
std::shared_ptr<const AccessView> pending;  // under mutex
// True while a show_pending callback waits in the loop, so that at most one does.
bool show_queued = false;                   // under mutex

// Asked of the loop itself: a quit before the loop runs would be lost.
gboolean quit(gpointer)
{
    lib.g_main_loop_quit(loop);
    // FALSE removes the idle callback after this one run.
    return FALSE;
}

gboolean show_pending(gpointer)
{
    std::shared_ptr<const AccessView> next;
    {
        // The lock covers only the taking of the view; showing it outside keeps the window's
        // thread from waiting on signals.
        std::lock_guard<std::mutex> lock(mutex);
        next = std::move(pending);
        show_queued = false;
    }
    // Null when access_stop has withdrawn the view in the meantime.
    if (next)
        show(std::move(next));
    return FALSE;
}

// The order is fixed: the functions before the bus question that uses them, the types before the
// objects, and the objects before the bridge starts, since it asks get_root for the application.
void run_bridge()
{
    if (!load_library() || !screen_reader_running())
        return;
    register_types();
    tree.application = make(Part::Application);
    tree.frame = make(Part::Frame);
    tree.search = make(Part::Search);
    tree.list = make(Part::List);
    // Its own messages only: the launcher has no command line to give it.
    if (lib.atk_bridge_adaptor_init(nullptr, nullptr) != 0)
        return;
    // A null context means GLib's default one, where g_idle_add places its callbacks.
    GMainLoop* own = lib.g_main_loop_new(nullptr, FALSE);
    {
        // Checking stopping and setting loop under one lock leaves no gap: access_stop either
        // finds the loop and queues a quit, or has set stopping before this test.
        std::lock_guard<std::mutex> lock(mutex);
        if (stopping)
            return;
        loop = own;
    }
    // Set after loop, as access_show drops views while loop is null.
    listening = true;
    platform_wake_loop();  // a frame, which describes the screen: the loop may be asleep
    lib.g_main_loop_run(own);
}

}  // namespace

void access_start(const NativeWindow&)
{
    // A second call while the thread exists does nothing, and a session without a bus gets no
    // thread at all.
    if (thread.joinable() || !session_bus_known())
        return;
    thread = std::thread(run_bridge);
}

bool access_listening()
{
    // Relaxed is enough: the flag guards no data, and access_show takes the mutex itself.
    return listening.load(std::memory_order_relaxed);
}

void access_show(AccessView next)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!loop)
        return;
    pending = std::make_shared<const AccessView>(std::move(next));
    // If three views arrive before the loop turns, the first queues the callback, the others
    // replace pending, and only the third is shown.
    if (!show_queued) {
        show_queued = true;
        lib.g_idle_add(show_pending, nullptr);
    }
}

void access_stop()
{
    if (!thread.joinable())
        return;
    // Remembered outside the lock because the join must not hold the mutex: show_pending, which
    // may still be queued, takes it too, and both threads would wait for ever.
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        running = loop != nullptr;
        if (running)
            lib.g_idle_add(quit, nullptr);
        pending.reset();
    }
    listening = false;
    // A bridge still starting (a slow bus) is not waited for: it finds
    // stopping set and shows nothing. One that runs ends at once.
    if (running)
        thread.join();
    else
        thread.detach();
}

#endif
