/* A UI Automation client's view of a window, from another process, as NVDA
   or Narrator reads it (under Wine 8: the tree and its properties; Wine 8
   raises no events and registers no IUIAutomation class, so the client
   works through UIAutomationCore's node functions, loaded at run time).
     uia_client_win TITLE
   Walks the window's node and its descendants (the raw view) and prints one
   line each:
     element=DEPTH|CONTROL TYPE|NAME|HAS KEYBOARD FOCUS|POSITION IN SET|SIZE OF SET|ITEM STATUS
   (numbers as integers, 0 where a property is not given; empty texts where not).
   Exit status 1: no such window; 2: UI Automation refused. */
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include <ole2.h>

#include "window_by_title_win.h"

/* What mingw-w64's headers lack of the node functions. */
typedef void* node_t;
struct uia_condition {
    int type; /* ConditionType_True: 0 */
};
struct uia_cache_request {
    struct uia_condition* view;
    int scope; /* TreeScope_Element: 1 */
    int* properties;
    int property_count;
    int* patterns;
    int pattern_count;
    int element_mode; /* AutomationElementMode_Full: 1 */
};
enum { first_child = 3, next_sibling = 1 }; /* NavigateDirection */

static HRESULT(WINAPI* node_from_handle)(HWND, node_t*);
static HRESULT(WINAPI* get_property_value)(node_t, int, VARIANT*);
static HRESULT(WINAPI* navigate)(node_t, int, struct uia_condition*, struct uia_cache_request*, SAFEARRAY**, BSTR*);
static HRESULT(WINAPI* node_from_variant)(VARIANT*, node_t*);
static BOOL(WINAPI* node_release)(node_t);

static long number(node_t node, int property)
{
    VARIANT v;
    VariantInit(&v);
    long n = 0;
    if (SUCCEEDED(get_property_value(node, property, &v))) {
        if (v.vt == VT_I4)
            n = v.lVal;
        else if (v.vt == VT_BOOL)
            n = v.boolVal != VARIANT_FALSE;
    }
    VariantClear(&v);
    return n;
}

static void text(node_t node, int property)
{
    VARIANT v;
    VariantInit(&v);
    char out[4096] = "";
    if (SUCCEEDED(get_property_value(node, property, &v)) && v.vt == VT_BSTR && v.bstrVal)
        WideCharToMultiByte(CP_UTF8, 0, v.bstrVal, -1, out, sizeof out, NULL, NULL);
    VariantClear(&v);
    fputs(out, stdout);
}

/* The node in `direction` from `node` in the raw view, or NULL. */
static node_t step(node_t node, int direction)
{
    struct uia_condition all = {0};
    struct uia_cache_request request = {&all, 1, NULL, 0, NULL, 0, 1};
    SAFEARRAY* data = NULL;
    BSTR structure = NULL;
    node_t next = NULL;
    if (SUCCEEDED(navigate(node, direction, &all, &request, &data, &structure)) && data) {
        LONG at[2] = {0, 0};
        VARIANT v;
        VariantInit(&v);
        if (SUCCEEDED(SafeArrayGetElement(data, at, &v)) && SUCCEEDED(node_from_variant(&v, &next)) && next)
            ((IUnknown*)next)->lpVtbl->AddRef((IUnknown*)next);
        VariantClear(&v);
        SafeArrayDestroy(data);
    }
    SysFreeString(structure);
    return next;
}

static void print_tree(node_t node, int depth)
{
    printf("element=%d|%ld|", depth, number(node, 30003)); /* ControlType */
    text(node, 30005);                                      /* Name */
    printf("|%ld|%ld|%ld|", number(node, 30008), number(node, 30152), number(node, 30153));
    text(node, 30026); /* ItemStatus */
    putchar('\n');
    for (node_t child = step(node, first_child); child;) {
        print_tree(child, depth + 1);
        node_t next = step(child, next_sibling);
        node_release(child);
        child = next;
    }
}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        fputs("usage: uia_client_win TITLE\n", stderr);
        return 2;
    }
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    HWND window = window_by_title(argv[1]);
    if (!window)
        return 1;
    HMODULE core = LoadLibraryW(L"UIAutomationCore.dll");
    if (!core)
        return 2;
    node_from_handle = (void*)GetProcAddress(core, "UiaNodeFromHandle");
    get_property_value = (void*)GetProcAddress(core, "UiaGetPropertyValue");
    navigate = (void*)GetProcAddress(core, "UiaNavigate");
    node_from_variant = (void*)GetProcAddress(core, "UiaHUiaNodeFromVariant");
    node_release = (void*)GetProcAddress(core, "UiaNodeRelease");
    node_t root = NULL;
    HRESULT hr = E_NOTIMPL;
    if (node_from_handle && get_property_value && navigate && node_from_variant && node_release)
        hr = node_from_handle(window, &root);
    if (FAILED(hr) || !root) {
        fprintf(stderr, "UI Automation refused: 0x%08lx\n", (unsigned long)hr);
        return 2;
    }
    print_tree(root, 0);
    node_release(root);
    fflush(stdout);
    CoUninitialize();
    return 0;
}
