#include "platform/accessibility.h"

#include "platform/win32_text.h"

#include <ole2.h>
#include <oleacc.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "platform/uia_win32.h"

// UI Automation first, for the clients that ask for it (NVDA, Narrator), and
// MSAA for the others; both read the same view.
//
// MSAA: the window's client area is an IAccessible of ours whose children are
// the search field (on the lists; a simple element) and the list, an
// IAccessible of its own whose rows are its simple elements 1..n. The list
// answers WM_GETOBJECT under an object id of its own, so that the system
// finds a row named by an event (EVENT_OBJECT_FOCUS, list_object_id, row).
// Everything runs on the window's thread: its messages carry the clients'
// calls (a single-threaded apartment).

namespace {

// Linked from liboleacc the name would be an import thunk, not the GUID.
constexpr GUID iid_accessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr GUID iid_dispatch = {0x00020400, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID iid_unknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A function of a library loaded at run time; nullptr when it lacks it.
template <class Function>
void load_function(HMODULE dll, Function& function, const char* name)
{
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// COM's, MSAA's and OLE Automation's functions (ole32.dll, oleacc.dll,
// oleaut32.dll), loaded when the first client asks for the window's objects:
// a launcher nobody reads aloud never loads them. Under Wine they are 0.6 MiB
// of its memory, and ole32 imported would be loaded, with combase and rpcrt4,
// before the program starts. Everything that calls them runs for a client,
// after that question.
#define ZYL_OLE32_FUNCTIONS(X) X(CoInitializeEx) X(CoUninitialize) X(CoDisconnectObject)
#define ZYL_OLEACC_FUNCTIONS(X) X(LresultFromObject) X(AccessibleObjectFromWindow)
#define ZYL_OLEAUT_FUNCTIONS(X) \
    X(SysAllocStringLen) X(SysFreeString) X(VariantInit) X(VariantClear) X(SafeArrayCreateVector) X(SafeArrayPutElement)

struct Automation {
#define ZYL_AUTOMATION_POINTER(name) decltype(&::name) name = nullptr;
    ZYL_OLE32_FUNCTIONS(ZYL_AUTOMATION_POINTER)
    ZYL_OLEACC_FUNCTIONS(ZYL_AUTOMATION_POINTER)
    ZYL_OLEAUT_FUNCTIONS(ZYL_AUTOMATION_POINTER)
#undef ZYL_AUTOMATION_POINTER
};

// All of them, or none.
const Automation* automation()
{
    static const Automation loaded = [] {
        Automation a;
        HMODULE ole32 = LoadLibraryW(L"ole32.dll"), oleacc = LoadLibraryW(L"oleacc.dll"),
                oleaut = LoadLibraryW(L"oleaut32.dll");
        if (!ole32 || !oleacc || !oleaut)
            return Automation{};
        bool all = true;
#define ZYL_AUTOMATION_LOAD(dll, name) \
    load_function(dll, a.name, #name); \
    all = all && a.name;
#define ZYL_OLE32_LOAD(name) ZYL_AUTOMATION_LOAD(ole32, name)
#define ZYL_OLEACC_LOAD(name) ZYL_AUTOMATION_LOAD(oleacc, name)
#define ZYL_OLEAUT_LOAD(name) ZYL_AUTOMATION_LOAD(oleaut, name)
        ZYL_OLE32_FUNCTIONS(ZYL_OLE32_LOAD)
        ZYL_OLEACC_FUNCTIONS(ZYL_OLEACC_LOAD)
        ZYL_OLEAUT_FUNCTIONS(ZYL_OLEAUT_LOAD)
#undef ZYL_OLEAUT_LOAD
#undef ZYL_OLEACC_LOAD
#undef ZYL_OLE32_LOAD
#undef ZYL_AUTOMATION_LOAD
        return all ? a : Automation{};
    }();
    return loaded.LresultFromObject ? &loaded : nullptr;
}

// The calls of the objects' methods, made only once automation() has them.
BSTR alloc_string(const OLECHAR* text, UINT length) { return automation()->SysAllocStringLen(text, length); }
void free_string(BSTR text) { automation()->SysFreeString(text); }
void variant_init(VARIANT* v) { automation()->VariantInit(v); }
HRESULT variant_clear(VARIANT* v) { return automation()->VariantClear(v); }
SAFEARRAY* array_create(VARTYPE type, LONG low, ULONG count)
{
    return automation()->SafeArrayCreateVector(type, low, count);
}
HRESULT array_put(SAFEARRAY* array, LONG* at, void* value)
{
    return automation()->SafeArrayPutElement(array, at, value);
}
HRESULT window_object(HWND hwnd, DWORD id, REFIID iid, void** out)
{
    return automation()->AccessibleObjectFromWindow(hwnd, id, iid, out);
}

constexpr LONG list_object_id = 1;  // positive: an id of the program's own
constexpr LONG search_child = 1;    // of the client area, on the lists

struct Node;

struct State {
    HWND hwnd = nullptr;
    WNDPROC toolkit_proc = nullptr;
    bool asked = false;  // a client has asked for the window's objects
    bool com = false;    // this thread entered its apartment then
    std::shared_ptr<const AccessView> view;
    Node* client = nullptr;
    Node* list = nullptr;
};
State state;
std::atomic<bool> listening{false};

bool has_view() { return state.view != nullptr; }
const AccessView& view() { return *state.view; }
size_t row_count() { return has_view() ? view().rows->size() : 0; }

BSTR bstr(const std::string& utf8)
{
    const std::wstring wide = widen(utf8);
    return alloc_string(wide.data(), static_cast<UINT>(wide.size()));
}

bool simple(const VARIANT& child, LONG& id)
{
    if (child.vt != VT_I4)
        return false;
    id = child.lVal;
    return true;
}

// The end of a COM object of ours: deleted with its last reference.
template <class Object>
ULONG release_counted(Object* object, LONG& refs)
{
    const LONG left = InterlockedDecrement(&refs);
    if (left == 0)
        delete object;
    return static_cast<ULONG>(left);
}

struct Node final : IAccessible {
    enum class Part { Client, List } part;
    LONG refs = 1;
    explicit Node(Part p) : part(p) {}

    // IUnknown, IDispatch (no type information: clients call IAccessible directly)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualGUID(iid, iid_accessible) || IsEqualGUID(iid, iid_dispatch) || IsEqualGUID(iid, iid_unknown)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    ULONG STDMETHODCALLTYPE Release() override { return release_counted(this, refs); }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // The tree
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        *parent = nullptr;
        if (!state.hwnd)
            return E_FAIL;
        if (part == Part::List) {
            state.client->AddRef();
            *parent = state.client;
            return S_OK;
        }
        return window_object(state.hwnd, static_cast<DWORD>(OBJID_WINDOW), iid_dispatch,
                                          reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override
    {
        if (!has_view())
            *count = 0;
        else if (part == Part::Client)
            *count = view().menu ? 1 : 2;
        else
            *count = static_cast<LONG>(row_count());
        return S_OK;
    }
    // The list is an object; every other child is a simple element.
    bool is_list_child(LONG id) const
    {
        return part == Part::Client && has_view() && id == (view().menu ? 1 : 2);
    }
    bool valid(LONG id) const
    {
        if (id == CHILDID_SELF)
            return true;
        if (!has_view() || id < 0)
            return false;
        if (part == Part::Client)
            return id == search_child ? true : is_list_child(id);
        return static_cast<size_t>(id) <= row_count();
    }
    bool is_search(LONG id) const { return part == Part::Client && has_view() && !view().menu && id == search_child; }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        *out = nullptr;
        LONG id = 0;
        if (!simple(child, id) || !valid(id) || id == CHILDID_SELF)
            return E_INVALIDARG;
        if (is_list_child(id)) {
            state.list->AddRef();
            *out = state.list;
            return S_OK;
        }
        return S_FALSE;  // a simple element: asked of this object with its id
    }

    // A text of a child: `text` gives it, or false where the child has none.
    template <class Text>
    HRESULT answer_text(VARIANT child, BSTR* out, Text text) const
    {
        *out = nullptr;
        LONG id = 0;
        if (!simple(child, id) || !valid(id))
            return E_INVALIDARG;
        std::string value;
        if (!has_view() || !text(id, value))
            return S_FALSE;
        *out = bstr(value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        return answer_text(child, name, [this](LONG id, std::string& out) {
            if (part == Part::Client)
                out = id == CHILDID_SELF ? view().window_name : "Search";
            else if (id == CHILDID_SELF)
                out = view().list_name;
            else
                out = view().rows->row(static_cast<size_t>(id - 1)).name;
            return true;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return answer_text(child, value, [this](LONG id, std::string& out) {
            if (!is_search(id))
                return false;
            out = view().search_text;
            return true;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        return answer_text(child, description, [this](LONG id, std::string& out) {
            if (part != Part::List || id == CHILDID_SELF)
                return false;
            out = view().rows->row(static_cast<size_t>(id - 1)).description;
            return true;
        });
    }
    // A number of a child (its role, its state), as `number` gives it.
    template <class Number>
    HRESULT answer_number(VARIANT child, VARIANT* out, Number number) const
    {
        LONG id = 0;
        if (!simple(child, id) || !valid(id))
            return E_INVALIDARG;
        out->vt = VT_I4;
        out->lVal = number(id);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        return answer_number(child, role, [this](LONG id) -> LONG {
            if (part == Part::Client)
                return id == CHILDID_SELF ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_TEXT;
            return id == CHILDID_SELF ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return answer_number(child, state, [this](LONG id) -> LONG {
            LONG flags = STATE_SYSTEM_FOCUSABLE;
            if (part == Part::List && id != CHILDID_SELF) {
                flags |= STATE_SYSTEM_SELECTABLE;
                if (static_cast<size_t>(id - 1) == view().highlighted)
                    flags |= STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED;
            }
            return flags;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override
    {
        *help = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override
    {
        *file = nullptr;
        *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override
    {
        *shortcut = nullptr;
        return S_FALSE;
    }
    // The highlighted row has the focus and is the selection.
    HRESULT highlighted_row(VARIANT* out)
    {
        variant_init(out);
        if (!has_view() || view().highlighted == AccessView::no_row)
            return S_FALSE;
        if (part == Part::Client) {
            out->vt = VT_DISPATCH;
            state.list->AddRef();
            out->pdispVal = state.list;
            return S_OK;
        }
        out->vt = VT_I4;
        out->lVal = static_cast<LONG>(view().highlighted + 1);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override { return highlighted_row(out); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override { return highlighted_row(out); }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT, BSTR* action) override
    {
        *action = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    // Everything is placed at the client area: the rows' places are the toolkit's.
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT) override
    {
        RECT r{};
        if (!state.hwnd || !GetClientRect(state.hwnd, &r))
            return E_FAIL;
        POINT origin{0, 0};
        ClientToScreen(state.hwnd, &origin);
        *x = origin.x;
        *y = origin.y;
        *w = r.right;
        *h = r.bottom;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT* out) override
    {
        variant_init(out);
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG, LONG, VARIANT* out) override
    {
        variant_init(out);
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }
};

// ---- UI Automation: a fragment provider for the same tree ------------------------
//
// The root is the window's (its host provider gives the window's own
// properties); under it the Edit (the search field, Value pattern) and the
// List (Selection pattern), whose ListItems carry SelectionItem, their
// position and "missing". Elements are made when a client asks; an item
// belongs to the rows of one view (its generation) and is gone with them.

uia::Core core;
bool core_loaded = false;
unsigned generation = 0;  // of the rows shown: a new one with each new list

// UI Automation calls the elements on threads of its own: they read what is
// shown through a copy taken under the lock, which the window's thread
// holds while it changes what is shown.
struct Shown {
    std::shared_ptr<const AccessView> view;
    unsigned generation = 0;
    HWND hwnd = nullptr;
};
std::mutex shown_mutex;

Shown shown()
{
    std::lock_guard<std::mutex> lock(shown_mutex);
    return {state.view, generation, state.hwnd};
}

bool load_core()
{
    if (core_loaded)
        return core.UiaReturnRawElementProvider != nullptr;
    core_loaded = true;
    HMODULE dll = LoadLibraryW(L"UIAutomationCore.dll");
    if (!dll || !automation())
        return false;
    load_function(dll, core.UiaReturnRawElementProvider, "UiaReturnRawElementProvider");
    load_function(dll, core.UiaHostProviderFromHwnd, "UiaHostProviderFromHwnd");
    load_function(dll, core.UiaRaiseAutomationEvent, "UiaRaiseAutomationEvent");
    load_function(dll, core.UiaRaiseAutomationPropertyChangedEvent, "UiaRaiseAutomationPropertyChangedEvent");
    load_function(dll, core.UiaRaiseNotificationEvent, "UiaRaiseNotificationEvent");
    load_function(dll, core.UiaClientsAreListening, "UiaClientsAreListening");
    if (!core.UiaHostProviderFromHwnd)
        core.UiaReturnRawElementProvider = nullptr;
    return core.UiaReturnRawElementProvider != nullptr;
}

VARIANT variant_bool(bool on)
{
    VARIANT v;
    variant_init(&v);
    v.vt = VT_BOOL;
    v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT variant_int(LONG n)
{
    VARIANT v;
    variant_init(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

VARIANT variant_text(const std::string& text)
{
    VARIANT v;
    variant_init(&v);
    v.vt = VT_BSTR;
    v.bstrVal = bstr(text);
    return v;
}

struct Element final : IRawElementProviderSimple,
                       IRawElementProviderFragment,
                       IRawElementProviderFragmentRoot,
                       uia::IValueProvider,
                       uia::ISelectionProvider,
                       uia::ISelectionItemProvider {
    enum class Part { Root, Search, List, Item } part;
    size_t index = 0;         // an item's row
    unsigned rows_of = 0;     // an item's generation
    LONG refs = 1;
    Element(Part p, size_t i, unsigned of) : part(p), index(i), rows_of(of) {}
    Element(Part p, const Shown& s, size_t i = 0) : Element(p, i, s.generation) {}

    // Still on screen: an item of the rows shown, the search field on a list.
    bool current(const Shown& s) const
    {
        if (!s.hwnd)
            return false;
        if (part == Part::Root)
            return true;
        if (!s.view)
            return false;
        if (part == Part::Search)
            return !s.view->menu;
        if (part == Part::Item)
            return rows_of == s.generation && index < s.view->rows->size();
        return true;
    }
    bool highlighted(const Shown& s) const
    {
        return part == Part::Item && current(s) && index == s.view->highlighted;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (IsEqualGUID(iid, iid_unknown) || IsEqualGUID(iid, uia::iid_simple))
            *out = static_cast<IRawElementProviderSimple*>(this);
        else if (IsEqualGUID(iid, uia::iid_fragment))
            *out = static_cast<IRawElementProviderFragment*>(this);
        else if (IsEqualGUID(iid, uia::iid_fragment_root) && part == Part::Root)
            *out = static_cast<IRawElementProviderFragmentRoot*>(this);
        else if (IsEqualGUID(iid, uia::iid_value) && part == Part::Search)
            *out = static_cast<uia::IValueProvider*>(this);
        else if (IsEqualGUID(iid, uia::iid_selection) && part == Part::List)
            *out = static_cast<uia::ISelectionProvider*>(this);
        else if (IsEqualGUID(iid, uia::iid_selection_item) && part == Part::Item)
            *out = static_cast<uia::ISelectionItemProvider*>(this);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    ULONG STDMETHODCALLTYPE Release() override { return release_counted(this, refs); }

    // IRawElementProviderSimple
    // Without COM's threading rules: with them, Wine 8's calls from another
    // process never reached the elements (its stub was not found and the
    // client waited for ever). So UI Automation may call from threads of its
    // own, which the lock of Shown allows.
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override
    {
        *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override
    {
        const Shown s = shown();
        *out = nullptr;
        if (!current(s))
            return uia::element_not_available;
        if ((pattern == uia::value_pattern && part == Part::Search) ||
            (pattern == uia::selection_pattern && part == Part::List) ||
            (pattern == uia::selection_item_pattern && part == Part::Item)) {
            *out = static_cast<IRawElementProviderSimple*>(this);
            AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* out) override
    {
        const Shown s = shown();
        variant_init(out);
        if (!current(s))
            return uia::element_not_available;
        if (!s.view || part == Part::Root) {
            if (property == uia::name_property && s.view)
                *out = variant_text(s.view->window_name);
            return S_OK;
        }
        const bool item = part == Part::Item;
        switch (property) {
        case uia::control_type_property:
            *out = variant_int(part == Part::Search ? uia::edit_control : item ? uia::list_item_control
                                                                                : uia::list_control);
            break;
        case uia::name_property:
            *out = variant_text(part == Part::Search ? std::string("Search")
                                : item               ? s.view->rows->row(index).name
                                                     : s.view->list_name);
            break;
        case uia::has_keyboard_focus_property: *out = variant_bool(highlighted(s)); break;
        case uia::is_keyboard_focusable_property: *out = variant_bool(part != Part::List); break;
        case uia::is_enabled_property: *out = variant_bool(true); break;
        case uia::item_status_property:
            if (item && s.view->rows->row(index).missing)
                *out = variant_text("missing");
            break;
        case uia::position_in_set_property:
            if (item)
                *out = variant_int(static_cast<LONG>(index + 1));
            break;
        case uia::size_of_set_property:
            if (item)
                *out = variant_int(static_cast<LONG>(s.view->rows->size()));
            break;
        case uia::full_description_property:
            if (item)
                *out = variant_text(s.view->rows->row(index).description);
            break;
        default: break;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override
    {
        const Shown s = shown();
        *host = nullptr;
        if (part == Part::Root && s.hwnd)
            return core.UiaHostProviderFromHwnd(s.hwnd, host);
        return S_OK;
    }

    // IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction, IRawElementProviderFragment** out) override
    {
        const Shown s = shown();
        *out = nullptr;
        if (!current(s))
            return uia::element_not_available;
        if (!s.view)
            return S_OK;
        const bool menu = s.view->menu;
        const size_t n = s.view->rows->size();
        Element* to = nullptr;
        switch (part) {
        case Part::Root:
            if (direction == NavigateDirection_FirstChild)
                to = menu ? new Element(Part::List, s) : new Element(Part::Search, s);
            else if (direction == NavigateDirection_LastChild)
                to = new Element(Part::List, s);
            break;
        case Part::Search:
            if (direction == NavigateDirection_Parent)
                return get_FragmentRoot(reinterpret_cast<IRawElementProviderFragmentRoot**>(out));
            if (direction == NavigateDirection_NextSibling)
                to = new Element(Part::List, s);
            break;
        case Part::List:
            if (direction == NavigateDirection_Parent)
                return get_FragmentRoot(reinterpret_cast<IRawElementProviderFragmentRoot**>(out));
            if (direction == NavigateDirection_PreviousSibling && !menu)
                to = new Element(Part::Search, s);
            else if (direction == NavigateDirection_FirstChild && n > 0)
                to = new Element(Part::Item, s, 0);
            else if (direction == NavigateDirection_LastChild && n > 0)
                to = new Element(Part::Item, s, n - 1);
            break;
        case Part::Item:
            if (direction == NavigateDirection_Parent)
                to = new Element(Part::List, s);
            else if (direction == NavigateDirection_NextSibling && index + 1 < n)
                to = new Element(Part::Item, s, index + 1);
            else if (direction == NavigateDirection_PreviousSibling && index > 0)
                to = new Element(Part::Item, s, index - 1);
            break;
        }
        *out = to;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override
    {
        *out = nullptr;
        if (part == Part::Root)
            return S_OK;  // the host's
        const int id[4] = {uia::append_runtime_id, static_cast<int>(part), static_cast<int>(rows_of),
                           static_cast<int>(index)};
        *out = array_create(VT_I4, 0, 4);
        if (!*out)
            return E_OUTOFMEMORY;
        for (LONG i = 0; i < 4; ++i)
            array_put(*out, &i, const_cast<int*>(&id[i]));
        return S_OK;
    }
    // The rows' places are the toolkit's: the elements are placed at the client area.
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override
    {
        const Shown s = shown();
        *out = UiaRect{0, 0, 0, 0};
        RECT r{};
        if (part == Part::Root || !s.hwnd || !GetClientRect(s.hwnd, &r))
            return S_OK;  // the root's is its window's
        POINT origin{0, 0};
        ClientToScreen(s.hwnd, &origin);
        *out = UiaRect{double(origin.x), double(origin.y), double(r.right), double(r.bottom)};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override
    {
        *out = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFocus() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override;

    // IRawElementProviderFragmentRoot
    HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double, double, IRawElementProviderFragment** out) override
    {
        *out = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override
    {
        const Shown s = shown();
        *out = nullptr;
        if (s.view && s.view->highlighted != AccessView::no_row)
            *out = new Element(Part::Item, s, s.view->highlighted);
        return S_OK;
    }

    // IValueProvider: the search text; typed, not set from outside.
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) override
    {
        const Shown s = shown();
        *out = current(s) ? bstr(s.view->search_text) : nullptr;
        return current(s) ? S_OK : uia::element_not_available;
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override
    {
        *out = FALSE;
        return S_OK;
    }

    // ISelectionProvider: the highlighted row.
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) override
    {
        const Shown s = shown();
        const bool one = current(s) && s.view->highlighted != AccessView::no_row;
        *out = array_create(VT_UNKNOWN, 0, one ? 1 : 0);
        if (!*out)
            return E_OUTOFMEMORY;
        if (one) {
            LONG at = 0;
            Element* item = new Element(Part::Item, s, s.view->highlighted);
            array_put(*out, &at, static_cast<IRawElementProviderSimple*>(item));  // adds its reference
            item->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* out) override
    {
        *out = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* out) override
    {
        *out = TRUE;
        return S_OK;
    }

    // ISelectionItemProvider: the highlight moves by the keyboard only.
    HRESULT STDMETHODCALLTYPE Select() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddToSelection() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* out) override
    {
        const Shown s = shown();
        *out = highlighted(s) ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** out) override
    {
        const Shown s = shown();
        *out = new Element(Part::List, s);
        return S_OK;
    }
};

Element* uia_root = nullptr;

HRESULT Element::get_FragmentRoot(IRawElementProviderFragmentRoot** out)
{
    std::lock_guard<std::mutex> lock(shown_mutex);
    *out = uia_root;
    if (uia_root)
        uia_root->AddRef();
    return S_OK;
}

bool uia_heard()
{
    return uia_root && core.UiaClientsAreListening && core.UiaClientsAreListening();
}

// Raises `event` on a new element of `part`.
void raise(Element::Part part, size_t index, EVENTID event)
{
    if (!core.UiaRaiseAutomationEvent)
        return;
    Element* element = new Element(part, index, generation);
    core.UiaRaiseAutomationEvent(element, event);
    element->Release();
}

void raise_changed(Element::Part part, PROPERTYID property, const std::string& before, const std::string& after)
{
    if (!core.UiaRaiseAutomationPropertyChangedEvent)
        return;
    Element* element = new Element(part, 0, generation);
    VARIANT old_value = variant_text(before), new_value = variant_text(after);
    core.UiaRaiseAutomationPropertyChangedEvent(element, property, old_value, new_value);
    variant_clear(&old_value);
    variant_clear(&new_value);
    element->Release();
}

// What UI Automation's clients hear of a new view.
void tell_uia(const AccessView* last, const AccessView& now, bool same_rows)
{
    if (!uia_heard())
        return;
    if (!now.menu && (!last || last->search_text != now.search_text))
        raise_changed(Element::Part::Search, uia::value_value_property, last ? last->search_text : "",
                      now.search_text);
    if (!same_rows) {
        raise_changed(Element::Part::List, uia::name_property, last ? last->list_name : "", now.list_name);
        if (core.UiaRaiseNotificationEvent && !now.menu) {
            Element* list = new Element(Element::Part::List, 0, generation);
            BSTR text = bstr(now.count), activity = bstr("zyl_run.count");
            core.UiaRaiseNotificationEvent(list, uia::notification_other, uia::notification_most_recent, text,
                                           activity);
            free_string(text);
            free_string(activity);
            list->Release();
        }
    }
    if (now.highlighted != AccessView::no_row && (!same_rows || last->highlighted != now.highlighted)) {
        raise(Element::Part::Item, now.highlighted, uia::focus_changed_event);
        raise(Element::Part::Item, now.highlighted, uia::element_selected_event);
    }
}

// The clients' calls come through this thread's messages, in its
// single-threaded apartment, entered at the first question.
bool com_ready()
{
    const Automation* a = automation();
    if (a && !state.asked) {
        state.asked = true;
        state.com = SUCCEEDED(a->CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    }
    return a != nullptr;
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_GETOBJECT && state.client) {
        const LONG object = static_cast<LONG>(lparam);
        if ((object == OBJID_CLIENT || object == list_object_id) && com_ready()) {
            if (!listening.exchange(true))
                PostMessageW(hwnd, WM_NULL, 0, 0);  // a frame soon, which describes the screen
            IAccessible* answer = object == OBJID_CLIENT ? state.client : state.list;
            return automation()->LresultFromObject(iid_accessible, wparam, answer);
        }
        if (object == uia::root_object_id && com_ready() && load_core()) {
            if (!listening.exchange(true))
                PostMessageW(hwnd, WM_NULL, 0, 0);
            {
                std::lock_guard<std::mutex> lock(shown_mutex);
                if (!uia_root)
                    uia_root = new Element(Element::Part::Root, 0, generation);
            }
            return core.UiaReturnRawElementProvider(hwnd, wparam, lparam, uia_root);
        }
    }
    return CallWindowProcW(state.toolkit_proc, hwnd, message, wparam, lparam);
}

void notify(DWORD event, LONG object, LONG child)
{
    NotifyWinEvent(event, state.hwnd, object, child);
}

}  // namespace

void access_start(const NativeWindow& window)
{
    HWND hwnd = static_cast<HWND>(window.hwnd);
    if (!hwnd || state.hwnd)
        return;
    state.hwnd = hwnd;
    state.client = new Node(Node::Part::Client);
    state.list = new Node(Node::Part::List);
    state.toolkit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(window_proc)));
    // A screen reader that runs says so to the system: no need to wait for its first question.
    BOOL reader = FALSE;
    if (SystemParametersInfoW(SPI_GETSCREENREADER, 0, &reader, 0) && reader)
        listening = true;
}

bool access_listening()
{
    return listening.load(std::memory_order_relaxed);
}

void access_show(AccessView next)
{
    if (!state.hwnd)
        return;
    auto shown_next = std::make_shared<const AccessView>(std::move(next));
    std::shared_ptr<const AccessView> last;
    {
        std::lock_guard<std::mutex> lock(shown_mutex);
        last = std::move(state.view);
        state.view = shown_next;
        if (!last || last->rows != shown_next->rows)
            ++generation;
    }
    const AccessView& now = *shown_next;
    const bool same_rows = last && last->rows == now.rows;
    if (last && last->menu != now.menu)
        notify(EVENT_OBJECT_REORDER, OBJID_CLIENT, CHILDID_SELF);
    if (!now.menu && (!last || last->search_text != now.search_text))
        notify(EVENT_OBJECT_VALUECHANGE, OBJID_CLIENT, search_child);
    if (!same_rows) {
        notify(EVENT_OBJECT_REORDER, list_object_id, CHILDID_SELF);
        notify(EVENT_OBJECT_NAMECHANGE, list_object_id, CHILDID_SELF);  // the count
    }
    if (now.highlighted != AccessView::no_row && (!same_rows || last->highlighted != now.highlighted)) {
        const LONG row = static_cast<LONG>(now.highlighted + 1);
        notify(EVENT_OBJECT_FOCUS, list_object_id, row);
        notify(EVENT_OBJECT_SELECTION, list_object_id, row);
    }
    tell_uia(last.get(), now, same_rows);
}

void access_stop()
{
    if (!state.hwnd)
        return;
    SetWindowLongPtrW(state.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state.toolkit_proc));
    listening = false;
    Element* root = nullptr;
    {
        std::lock_guard<std::mutex> lock(shown_mutex);
        std::swap(root, uia_root);
        state.view.reset();
    }
    // Only a client that asked holds references: they end here, and the
    // objects then answer nothing.
    const Automation* a = state.asked ? automation() : nullptr;
    if (root) {  // made for a client that asked
        core.UiaReturnRawElementProvider(state.hwnd, 0, 0, nullptr);  // the window's provider is gone
        if (a)
            a->CoDisconnectObject(static_cast<IRawElementProviderSimple*>(root), 0);
        root->Release();
    }
    if (a) {
        a->CoDisconnectObject(state.client, 0);
        a->CoDisconnectObject(state.list, 0);
    }
    state.client->Release();
    state.list->Release();
    state.client = state.list = nullptr;
    std::lock_guard<std::mutex> lock(shown_mutex);
    state.hwnd = nullptr;
    if (state.com)
        a->CoUninitialize();
    state.asked = state.com = false;
}
