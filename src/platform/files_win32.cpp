/*
 * Does the file, environment and registry work through the wide Win32 calls, widening UTF-8 on the
 * way in and narrowing results on the way out. Texts of unknown length are mostly fetched in two
 * calls, one for the size and one for the text, and the returned length then trims the buffer. A
 * replacement runs through write_temp, a comparison, an optional backup and move_over, and a
 * failure at one of these steps deletes the temporary. Registry calls first turn the root's name
 * into a hive and give up on names they do not know.
 */
#include "platform/files.h"

#include "platform/win32_text.h"

// Asks for no access rights and shares everything, so a file in use elsewhere can still be
// examined. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all.
PathKind platform_path_kind(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return PathKind::Missing;
    // Opened, not only looked up: a dangling link is then missing.
    HANDLE h = CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return PathKind::Missing;
    BY_HANDLE_FILE_INFORMATION info;
    const bool got = GetFileInformationByHandle(h, &info) != 0;
    // Taken while the handle is still open. A device may give no file information, and then this
    // type alone decides between File and Other.
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    if (!got)
        return type == FILE_TYPE_DISK ? PathKind::File : PathKind::Other;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathKind::Dir;
    return type == FILE_TYPE_DISK ? PathKind::File : PathKind::Other;
}

bool platform_list_dir(const std::string& dir, std::vector<DirEntry>& entries, OsError& error)
{
    entries.clear();
    const std::wstring pattern = widen(platform_join(dir, "*"));
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Most folders list at least "." and "..", but the root of a drive has neither, so an
        // empty one matches nothing.
        if (code == ERROR_FILE_NOT_FOUND)
            return true;  // an empty folder
        error = os_error(code);
        return false;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        DirEntry entry;
        entry.name = narrow(name);
        // The attributes found here describe the link, not what it leads to, so links are opened
        // to learn the kind of their target.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            entry.kind = platform_path_kind(platform_join(dir, entry.name));
        else
            entry.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Dir : PathKind::File;
        entries.push_back(std::move(entry));
    } while (FindNextFileW(h, &data));
    // FindNextFileW returns false both at the end and on an error; only the code tells them apart,
    // and it is read before FindClose can change it. On an error the entries found so far stay in
    // the list.
    const DWORD code = GetLastError();
    FindClose(h);
    if (code != ERROR_NO_MORE_FILES) {
        error = os_error(code);
        return false;
    }
    return true;
}

bool platform_real_path(const std::string& path, std::string& real, OsError& error)
{
    HANDLE h = CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = os_error(GetLastError());
        return false;
    }
    std::wstring buf(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    // When the buffer is too small the result is the size needed, NUL included; on success it is
    // the length without the NUL. A path of 300 characters first gives 301, the buffer grows to
    // 302, and the second call gives 300.
    if (n >= buf.size()) {
        buf.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    }
    const DWORD code = GetLastError();
    CloseHandle(h);
    if (n == 0 || n >= buf.size()) {
        error = os_error(code);
        return false;
    }
    buf.resize(n);
    // Drops the prefix the call puts in front: \\?\UNC\server\share becomes \\server\share, and
    // \\?\C:\Games becomes C:\Games. The UNC form is tested first because it also begins with the
    // shorter prefix.
    if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0)
        buf = L"\\\\" + buf.substr(8);
    else if (buf.rfind(L"\\\\?\\", 0) == 0)
        buf = buf.substr(4);
    real = narrow(buf);
    return true;
}

bool platform_env(const char* name, std::string& value)
{
    const std::wstring wname = widen(name);
    // The size includes the NUL, so a variable that is set but empty gives 1, and 0 means it was
    // not found. For "abc" this gives 4 and the second call 3.
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0)
        return false;
    std::wstring buf(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
    buf.resize(n);
    value = narrow(buf);
    return true;
}

char platform_list_separator() { return ';'; }

// Null for a root other than these two spellings; callers must test for it before using the hive.
static HKEY hive_of(const std::string& root)
{
    return root == "HKCU" ? HKEY_CURRENT_USER : root == "HKLM" ? HKEY_LOCAL_MACHINE : nullptr;
}

bool platform_registry_string(const std::string& root, const std::string& key, const std::string& name,
                              std::string& value)
{
    HKEY hive = hive_of(root);
    if (!hive)
        return false;
    const std::wstring wkey = widen(key), wname = widen(name);
    // RRF_RT_REG_SZ alone: a REG_EXPAND_SZ value comes back expanded (asking
    // for RRF_RT_REG_EXPAND_SZ would need RRF_NOEXPAND, or the call fails).
    DWORD size = 0;
    if (RegGetValueW(hive, wkey.c_str(), wname.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS)
        return false;
    // The size is in bytes: eight characters and a NUL are 18 bytes, which makes a buffer of 18 /
    // 2 + 1 = 10 characters.
    std::wstring buf(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(buf.size() * sizeof(wchar_t));
    if (RegGetValueW(hive, wkey.c_str(), wname.c_str(), RRF_RT_REG_SZ, nullptr, buf.data(),
                     &size) != ERROR_SUCCESS)
        return false;
    // The buffer is longer than the text, so it is cut at the first NUL; otherwise the NULs would
    // end up in the value.
    buf.resize(wcsnlen(buf.c_str(), buf.size()));
    value = narrow(buf);
    return true;
}

// Appends to `names` without clearing it. The key is opened with the right to enumerate only.
bool platform_registry_subkeys(const std::string& root, const std::string& key, std::vector<std::string>& names)
{
    HKEY hive = hive_of(root), opened = nullptr;
    if (!hive || RegOpenKeyExW(hive, widen(key).c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &opened) != ERROR_SUCCESS)
        return false;
    wchar_t name[256];  // the longest a key's name may be, with its NUL
    for (DWORD i = 0;; ++i) {
        // Set anew in each round: the call takes the room in the buffer and overwrites it with the
        // name's length, without the NUL.
        DWORD size = sizeof name / sizeof name[0];
        const LONG status = RegEnumKeyExW(opened, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS)
            break;  // ERROR_NO_MORE_ITEMS, or a key removed meanwhile
        names.push_back(narrow(name, size));
    }
    RegCloseKey(opened);
    return true;
}

bool platform_remove_file(const std::string& path, OsError& error)
{
    if (DeleteFileW(widen(path).c_str()))
        return true;
    const DWORD code = GetLastError();
    // A missing folder on the way counts as well, since the file cannot be there either.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
        return true;
    error = os_error(code);
    return false;
}

bool platform_make_dir(const std::string& path, OsError& error)
{
    if (CreateDirectoryW(widen(path).c_str(), nullptr))
        return true;
    const DWORD code = GetLastError();
    // A plain file of that name gives the same code, so the kind decides; a link to a folder is
    // accepted.
    if (code == ERROR_ALREADY_EXISTS && platform_path_kind(path) == PathKind::Dir)
        return true;
    error = os_error(code);
    return false;
}

bool platform_short_path(const std::string& path, std::string& short_path)
{
    const std::wstring wide = widen(path);
    const DWORD n = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (n == 0)
        return false;
    std::wstring buf(n, L'\0');
    const DWORD got = GetShortPathNameW(wide.c_str(), buf.data(), n);
    // The first call counted the NUL, this one does not: for C:\PROGRA~1 they give 12 and 11. A
    // result that is not smaller than n means the name no longer fits.
    if (got == 0 || got >= n)
        return false;
    buf.resize(got);
    // Where the volume keeps no short names the same text comes back, which is no help to the
    // caller.
    if (buf == wide)
        return false;
    short_path = narrow(buf);
    return true;
}

static bool write_temp(const std::string& path, const std::string& bytes, std::wstring& temp, OsError& error)
{
    temp = widen(path + ".tmp-" + std::to_string(GetCurrentProcessId()));
    // Nothing is shared while the file is being written, and CREATE_ALWAYS empties a leftover of
    // the same name.
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = os_error(GetLastError());
        return false;
    }
    DWORD written = 0;
    // A short write is a failure even when the call itself succeeds; empty contents need no write.
    const bool ok = bytes.empty() || (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                                      written == bytes.size());
    const DWORD code = GetLastError();
    const bool flushed = ok && FlushFileBuffers(h);
    // Closed before the file is deleted here or moved by the caller: a handle that shares nothing
    // would block both.
    CloseHandle(h);
    if (!ok || !flushed) {
        error = os_error(ok ? GetLastError() : code);
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

// Takes charge of `from`: it is either moved or deleted, so callers do not clean it up.
// MOVEFILE_WRITE_THROUGH holds the call back until the move is on disk, which is why no sync of
// the folder follows.
static bool move_over(const std::wstring& from, const std::string& to, OsError& error)
{
    if (!MoveFileExW(from.c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = os_error(GetLastError());
        DeleteFileW(from.c_str());
        return false;
    }
    return true;
}

bool platform_replace_file(const std::string& path, const std::string& bytes, const std::string* expected,
                           const std::string& backup, OsError& error)
{
    std::wstring temp;
    if (!write_temp(path, bytes, temp, error))
        return false;
    std::string now;
    OsError read_error;
    const bool exists = platform_read_file(path, now, read_error);
    // The temporary has just been created in the same folder, so the folder exists and an absent
    // file shows as ERROR_FILE_NOT_FOUND.
    const bool unchanged = expected ? (exists && now == *expected)
                                    : (!exists && (read_error.code == ERROR_FILE_NOT_FOUND));
    if (!unchanged) {
        DeleteFileW(temp.c_str());
        error = OsError{0, expected ? "the file changed since it was read; nothing was written"
                                    : "the file appeared since it was looked for; nothing was written"};
        return false;
    }
    if (expected && !backup.empty()) {
        std::wstring backup_temp;
        // The two helpers remove the backup's temporary themselves; only the one for `path` is
        // left to delete here.
        if (!write_temp(backup, *expected, backup_temp, error) || !move_over(backup_temp, backup, error)) {
            DeleteFileW(temp.c_str());
            return false;
        }
    }
    return move_over(temp, path, error);
}

bool platform_write_program_file(const std::string& path, const std::string& bytes, OsError& error)
{
    const std::string dir = platform_dir_name(path);
    // Only the last folder is created. Something already there is accepted unseen; if it is no
    // folder, write_temp fails.
    if (!CreateDirectoryW(widen(dir).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = os_error(GetLastError());
        return false;
    }
    std::wstring temp;
    return write_temp(path, bytes, temp, error) && move_over(temp, path, error);
}
