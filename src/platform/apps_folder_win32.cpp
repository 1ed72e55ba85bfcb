#include "platform/apps_folder.h"

#include <windows.h>
#include <knownfolders.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "platform/win32_text.h"

namespace {

// System.AppUserModel.ID and .PackageInstallPath, written out: mingw-w64's
// headers lack the second, and Wine's PSGetPropertyKeyFromName, which would
// look it up by name, is a stub.
constexpr GUID app_user_model = {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}};
constexpr PROPERTYKEY id_key = {app_user_model, 5};
constexpr PROPERTYKEY path_key = {app_user_model, 15};

// A COM pointer released when it goes.
template <class T>
struct Com {
    T* p = nullptr;
    ~Com()
    {
        if (p)
            p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// A text value of the item's property store; empty when it has none.
std::string text_property(IPropertyStore* store, const PROPERTYKEY& key)
{
    PROPVARIANT v;
    PropVariantInit(&v);
    std::string out;
    if (SUCCEEDED(store->GetValue(key, &v)) && (v.vt == VT_LPWSTR || v.vt == VT_BSTR)) {
        const wchar_t* w = v.vt == VT_LPWSTR ? v.pwszVal : v.bstrVal;
        if (w)
            out = narrow(w, wcslen(w));
    }
    PropVariantClear(&v);
    return out;
}

// The step that failed is named: under Wine the folder is only partly there.
bool failed(HRESULT hr, const char* step, OsError& error)
{
    if (SUCCEEDED(hr))
        return false;
    error = os_error(static_cast<DWORD>(hr));
    error.text = std::string(step) + ": " + error.text;
    return true;
}

// What the shell says of one item; false when it is no app (no AUMID).
bool read_app(IShellItem* item, ShellApp& app)
{
    Com<IPropertyStore> store;
    if (FAILED(item->BindToHandler(nullptr, BHID_PropertyStore, IID_PPV_ARGS(store.out()))))
        return false;
    app.aumid = text_property(store.p, id_key);
    app.install_path = text_property(store.p, path_key);
    wchar_t* name = nullptr;
    if (SUCCEEDED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name)) && name) {
        app.name = narrow(name, wcslen(name));
        CoTaskMemFree(name);
    }
    return !app.aumid.empty();
}

// The folder's items through its item enumerator, else (Wine has none for
// this folder) through its IShellFolder.
bool list_items(IShellItem* folder, std::vector<ShellApp>& apps, OsError& error)
{
    Com<IEnumShellItems> items;
    if (SUCCEEDED(folder->BindToHandler(nullptr, BHID_EnumItems, IID_PPV_ARGS(items.out())))) {
        for (;;) {
            Com<IShellItem> item;
            ULONG got = 0;
            if (items->Next(1, item.out(), &got) != S_OK || got != 1)
                return true;
            ShellApp app;
            if (read_app(item.p, app))
                apps.push_back(std::move(app));
        }
    }
    Com<IShellFolder> shell_folder;
    Com<IEnumIDList> ids;
    HRESULT hr = folder->BindToHandler(nullptr, BHID_SFObject, IID_PPV_ARGS(shell_folder.out()));
    if (failed(hr, "the folder's items", error))
        return false;
    hr = shell_folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, ids.out());
    if (hr == S_FALSE || !ids.p)
        return true;  // nothing in it
    if (failed(hr, "the folder's items", error))
        return false;
    for (;;) {
        PITEMID_CHILD child = nullptr;
        ULONG got = 0;
        if (ids->Next(1, &child, &got) != S_OK || got != 1)
            return true;
        Com<IShellItem> item;
        ShellApp app;
        if (SUCCEEDED(SHCreateItemWithParent(nullptr, shell_folder.p, child, IID_PPV_ARGS(item.out()))) &&
            read_app(item.p, app))
            apps.push_back(std::move(app));
        CoTaskMemFree(child);
    }
}

}  // namespace

bool platform_shell_apps(std::vector<ShellApp>& apps, OsError& error)
{
    // The shell's objects need COM on this thread; a thread that has it in
    // another model already can use it as it is.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool ok = false;
    {
        Com<IShellItem> folder;
        // The known folder, else the folder by its shell name (older shells).
        HRESULT got = SHGetKnownFolderItem(FOLDERID_AppsFolder, KF_FLAG_DEFAULT, nullptr, IID_PPV_ARGS(folder.out()));
        if (FAILED(got))
            got = SHCreateItemFromParsingName(L"shell:AppsFolder", nullptr, IID_PPV_ARGS(folder.out()));
        ok = !failed(got, "the Applications folder", error) && list_items(folder.p, apps, error);
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return ok;
}
