// What UI Automation's provider side needs and mingw-w64's headers (10.0)
// lack: the Value, Selection and SelectionItem provider interfaces, the ids,
// and the functions of UIAutomationCore.dll, which is loaded at run time
// (mingw-w64 has no x64 import library for it; without it MSAA alone serves).
// Only accessibility_win32.cpp includes it.
#pragma once

#include <ole2.h>
#include <uiautomationcore.h>

namespace uia {

// The GUIDs are spelt out here: mingw-w64's names for them are import thunks
// or need libuuid's definitions.
constexpr GUID iid_simple = {0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};
constexpr GUID iid_fragment = {0xf7063da8, 0x8359, 0x439c, {0x92, 0x97, 0xbb, 0xc5, 0x29, 0x9a, 0x7d, 0x87}};
constexpr GUID iid_fragment_root = {0x620ce2a5, 0xab8f, 0x40a9, {0x86, 0xcb, 0xde, 0x3c, 0x75, 0x59, 0x9b, 0x58}};
constexpr GUID iid_value = {0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
constexpr GUID iid_selection = {0xfb8b03af, 0x3bdf, 0x48d4, {0xbd, 0x36, 0x1a, 0x65, 0x79, 0x3b, 0xe1, 0x68}};
constexpr GUID iid_selection_item = {0x2acad808, 0xb2d4, 0x452d, {0xa4, 0x07, 0x91, 0xff, 0x1a, 0xd1, 0x67, 0xb2}};

enum : PATTERNID { selection_pattern = 10001, value_pattern = 10002, selection_item_pattern = 10010 };
enum : PROPERTYID {
    control_type_property = 30003,
    name_property = 30005,
    has_keyboard_focus_property = 30008,
    is_keyboard_focusable_property = 30009,
    is_enabled_property = 30010,
    item_status_property = 30026,
    value_value_property = 30045,
    position_in_set_property = 30152,
    size_of_set_property = 30153,
    full_description_property = 30159,
};
enum : CONTROLTYPEID { edit_control = 50004, list_item_control = 50007, list_control = 50008 };
enum : EVENTID { focus_changed_event = 20005, element_selected_event = 20012 };
constexpr int append_runtime_id = 3;            // UiaAppendRuntimeId
constexpr LONG root_object_id = -25;            // UiaRootObjectId
constexpr int notification_other = 4;           // NotificationKind_Other
constexpr int notification_most_recent = 3;     // NotificationProcessing_MostRecent
constexpr HRESULT element_not_available = static_cast<HRESULT>(0x80040201);  // UIA_E_ELEMENTNOTAVAILABLE

struct IValueProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* read_only) = 0;
};

struct ISelectionProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** selection) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* multiple) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* required) = 0;
};

struct ISelectionItemProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* selected) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** container) = 0;
};

// UIAutomationCore.dll's functions; each null where the system has none
// (UiaRaiseNotificationEvent: Windows 10 1709 and later).
struct Core {
    LRESULT(WINAPI* UiaReturnRawElementProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
    HRESULT(WINAPI* UiaHostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    HRESULT(WINAPI* UiaRaiseAutomationEvent)(IRawElementProviderSimple*, EVENTID) = nullptr;
    HRESULT(WINAPI* UiaRaiseAutomationPropertyChangedEvent)(IRawElementProviderSimple*, PROPERTYID, VARIANT,
                                                            VARIANT) = nullptr;
    HRESULT(WINAPI* UiaRaiseNotificationEvent)(IRawElementProviderSimple*, int kind, int processing, BSTR text,
                                               BSTR activity) = nullptr;
    BOOL(WINAPI* UiaClientsAreListening)() = nullptr;
};

}  // namespace uia
