#include "platform/accessibility.h"

#include "platform/win32_text.h"

#include <ole2.h>
#include <oleacc.h>

#include <atomic>
#include <string>
#include <utility>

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

constexpr LONG list_object_id = 1;  // positive: an id of the program's own
constexpr LONG search_child = 1;    // of the client area, on the lists

struct Node;

struct State {
    HWND hwnd = nullptr;
    WNDPROC toolkit_proc = nullptr;
    bool com = false;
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
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

bool simple(const VARIANT& child, LONG& id)
{
    if (child.vt != VT_I4)
        return false;
    id = child.lVal;
    return true;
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
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&refs);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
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
        return AccessibleObjectFromWindow(state.hwnd, static_cast<DWORD>(OBJID_WINDOW), iid_dispatch,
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
        VariantInit(out);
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
        VariantInit(out);
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG, LONG, VARIANT* out) override
    {
        VariantInit(out);
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }
};

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_GETOBJECT && state.client) {
        const LONG object = static_cast<LONG>(lparam);
        if (object == OBJID_CLIENT || object == list_object_id) {
            if (!listening.exchange(true))
                PostMessageW(hwnd, WM_NULL, 0, 0);  // a frame soon, which describes the screen
            IAccessible* answer = object == OBJID_CLIENT ? state.client : state.list;
            return LresultFromObject(iid_accessible, wparam, answer);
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
    // The calls of other processes' clients come through this thread's messages.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    state.com = SUCCEEDED(com);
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
    const std::shared_ptr<const AccessView> last = std::move(state.view);
    state.view = std::make_shared<const AccessView>(std::move(next));
    const AccessView& now = *state.view;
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
}

void access_stop()
{
    if (!state.hwnd)
        return;
    SetWindowLongPtrW(state.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state.toolkit_proc));
    listening = false;
    // Clients' references end here; the objects then answer nothing.
    CoDisconnectObject(state.client, 0);
    CoDisconnectObject(state.list, 0);
    state.view.reset();
    state.client->Release();
    state.list->Release();
    state.client = state.list = nullptr;
    state.hwnd = nullptr;
    if (state.com)
        CoUninitialize();
}
