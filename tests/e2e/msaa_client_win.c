/* A screen reader's view of a window through MSAA, from another process,
   as older readers (and the end-to-end tests under Wine) read it.
     msaa_client_win TITLE tree
       the window's client object and its children, one "key=value" a line:
         client=NAME
         child=ROLE|NAME|VALUE          each child of the client object
         row=NAME|DESCRIPTION|STATES    each child of the list ("selected", "focused")
         focus=NAME                     the list's focused row
     msaa_client_win TITLE events
       listens out of context (SetWinEventHook) to the window's process and
       prints "ready", then each focus, selection, name or value event as
       focus=NAME, selection=NAME, name=NAME or value=VALUE, until the window
       is gone.
   Exit status 1: no such window. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include "window_by_title_win.h"

/* Defined here: linked from liboleacc, the name is an import thunk. */
static HWND found;  /* the window asked about */
static const GUID iid_accessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};


/* Takes ownership of the string and frees it, so callers must not use it afterwards. NULL prints
   nothing, which leaves the field empty but the line's separators in place. */
static void put_bstr(BSTR s)
{
    char out[4096] = "";
    if (s) {
        WideCharToMultiByte(CP_UTF8, 0, s, -1, out, sizeof out, NULL, NULL);
        SysFreeString(s);
    }
    fputs(out, stdout);
}

/* A VT_I4 variant owns no memory, so the result can be passed by value and dropped without
   VariantClear. */
static VARIANT child_id(LONG id)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

/* The string starts as NULL, so a call that hands back no name prints an empty field. */
static void put_name(IAccessible* acc, VARIANT child)
{
    BSTR s = NULL;
    acc->lpVtbl->get_accName(acc, child, &s);
    put_bstr(s);
}

static void put_value(IAccessible* acc, VARIANT child)
{
    BSTR s = NULL;
    acc->lpVtbl->get_accValue(acc, child, &s);
    put_bstr(s);
}

/* Returns string literals, so nothing is to be freed. MSAA also lets a server give a role as a
   string; that, like a failed call, reads as "?", while a numeric role not listed here is "other". */
static const char* role_name(IAccessible* acc, VARIANT child)
{
    VARIANT role;
    VariantInit(&role);
    if (FAILED(acc->lpVtbl->get_accRole(acc, child, &role)) || role.vt != VT_I4)
        return "?";
    switch (role.lVal) {
    case ROLE_SYSTEM_LIST: return "list";
    case ROLE_SYSTEM_LISTITEM: return "list item";
    case ROLE_SYSTEM_TEXT: return "text";
    case ROLE_SYSTEM_CLIENT: return "client";
    default: return "other";
    }
}

static void print_rows(IAccessible* list)
{
    long count = 0;
    list->lpVtbl->get_accChildCount(list, &count);
    /* Asks for at least one element, so an empty list does not depend on what calloc does with a
       size of zero. */
    VARIANT* children = calloc(count > 0 ? (size_t)count : 1, sizeof(VARIANT));
    LONG got = 0;
    AccessibleChildren(list, 0, count, children, &got);
    for (LONG i = 0; i < got; i++) {
        /* Rows are simple elements: they have only an id, and the list itself answers for their
           name, state and description. */
        if (children[i].vt != VT_I4)
            continue;
        VARIANT state;
        VariantInit(&state);
        list->lpVtbl->get_accState(list, children[i], &state);
        BSTR description = NULL;
        list->lpVtbl->get_accDescription(list, children[i], &description);
        fputs("row=", stdout);
        put_name(list, children[i]);
        putchar('|');
        put_bstr(description);
        /* A row A described as B that is both selected and focused ends up as "row=A|B|selected
           focused"; one that is only selected keeps the space after "selected". */
        printf("|%s%s\n", (state.lVal & STATE_SYSTEM_SELECTED) ? "selected " : "",
               (state.lVal & STATE_SYSTEM_FOCUSED) ? "focused" : "");
    }
    free(children);
    VARIANT focus;
    VariantInit(&focus);
    /* Compared with S_OK rather than tested with SUCCEEDED, because S_FALSE is a success code too
       and means that nothing has the focus. */
    if (list->lpVtbl->get_accFocus(list, &focus) == S_OK && focus.vt == VT_I4) {
        fputs("focus=", stdout);
        put_name(list, focus);
        putchar('\n');
    }
}

static int tree(HWND window)
{
    IAccessible* client = NULL;
    if (FAILED(AccessibleObjectFromWindow(window, (DWORD)OBJID_CLIENT, &iid_accessible, (void**)&client)))
        return 2;
    fputs("client=", stdout);
    put_name(client, child_id(CHILDID_SELF));
    putchar('\n');
    long count = 0;
    client->lpVtbl->get_accChildCount(client, &count);
    /* At most eight children are fetched and printed; the loop goes by the number really
       delivered. */
    VARIANT children[8];
    LONG got = 0;
    AccessibleChildren(client, 0, count < 8 ? count : 8, children, &got);
    for (LONG i = 0; i < got; i++) {
        /* A child with an object of its own is taken for a list: its value field stays empty and
           its rows follow. Both the reference from AccessibleChildren and the one from
           QueryInterface are released. */
        if (children[i].vt == VT_DISPATCH) {
            IAccessible* list = NULL;
            IDispatch* d = children[i].pdispVal;
            if (SUCCEEDED(d->lpVtbl->QueryInterface(d, &iid_accessible, (void**)&list))) {
                VARIANT self = child_id(CHILDID_SELF);
                printf("child=%s|", role_name(list, self));
                put_name(list, self);
                fputs("|\n", stdout);
                print_rows(list);
                list->lpVtbl->Release(list);
            }
            d->lpVtbl->Release(d);
        } else if (children[i].vt == VT_I4) {
            printf("child=%s|", role_name(client, children[i]));
            put_name(client, children[i]);
            putchar('|');
            put_value(client, children[i]);
            putchar('\n');
        }
    }
    client->lpVtbl->Release(client);
    fflush(stdout);
    return 0;
}

/* Called on the thread that set the hook while it fetches messages in events(), so reading the
   shared window handle needs no lock. */
static void CALLBACK on_event(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object, LONG child, DWORD thread,
                              DWORD time)
{
    (void)hook, (void)thread, (void)time;
    IAccessible* acc = NULL;
    VARIANT id;
    VariantInit(&id);
    /* The hook covers the whole process, so events of its other windows are dropped here, before
       an object is requested for them. */
    if (window != found || FAILED(AccessibleObjectFromEvent(window, (DWORD)object, (DWORD)child, &acc, &id)))
        return;
    switch (event) {
    case EVENT_OBJECT_FOCUS: fputs("focus=", stdout); put_name(acc, id); break;
    case EVENT_OBJECT_SELECTION: fputs("selection=", stdout); put_name(acc, id); break;
    case EVENT_OBJECT_NAMECHANGE: fputs("name=", stdout); put_name(acc, id); break;
    case EVENT_OBJECT_VALUECHANGE: fputs("value=", stdout); put_value(acc, id); break;
    /* The hooked range also holds events such as state and location changes, which print as a bare
       "other=". */
    default: fputs("other=", stdout); break;
    }
    putchar('\n');
    /* Flushed per event, since output to a pipe is otherwise held back until the buffer fills. */
    fflush(stdout);
    acc->lpVtbl->Release(acc);
}

/* Polls because the hooked range does not include the destruction of objects; the quit message
   ends the loop in events(). */
static void CALLBACK check_window(HWND unused, UINT message, UINT_PTR timer, DWORD time)
{
    (void)unused, (void)message, (void)timer, (void)time;
    if (!IsWindow(found))
        PostQuitMessage(0);
}

static int events(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, NULL, on_event, process, 0,
                                         WINEVENT_OUTOFCONTEXT);
    if (!hook)
        return 2;
    /* Printed only once the hook is in place, so whatever a reader triggers after seeing it can be
       reported. */
    puts("ready");
    fflush(stdout);
    SetTimer(NULL, 0, 200, check_window);
    MSG message;
    /* Stops on WM_QUIT (0) and also on an error (-1). The loop must run for both the timer and the
       hook to call back. */
    while (GetMessageW(&message, NULL, 0, 0) > 0)
        DispatchMessageW(&message);
    UnhookWinEvent(hook);
    return 0;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 || (wcscmp(argv[2], L"tree") != 0 && wcscmp(argv[2], L"events") != 0)) {
        fputs("usage: msaa_client_win TITLE tree|events\n", stderr);
        return 2;
    }
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    /* Set before events() starts, as both callbacks compare against or test this handle. */
    found = window_by_title(argv[1]);
    if (!found)
        return 1;
    int status = wcscmp(argv[2], L"tree") == 0 ? tree(found) : events(found);
    CoUninitialize();
    return status;
}
