#include "platform/platform.h"
#include "platform/platform_parts.h"

#include "platform/win32_text.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

bool platform_executable_path(std::string& path, OsError& error)
{
    // Grow the buffer until the name fits: long paths exceed MAX_PATH.
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) {
            error = os_error(GetLastError());
            return false;
        }
        // A name that does not fit is cut and the full buffer size returned, so only a smaller n
        // proves that the name is whole.
        if (n < buf.size()) {
            buf.resize(n);
            path = narrow(buf);
            return true;
        }
        // Doubling from 260 passes 520, 1040 and so on up to 66560, the first size at or over
        // 65536; a failure there is final.
        if (buf.size() >= 32768 * 2) {
            error = os_error(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        buf.resize(buf.size() * 2);
    }
}

std::string platform_dir_name(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos)
        return ".";
    // The separator stays for a root: "C:\x" gives "C:\", because "C:" alone means the current
    // directory of that drive.
    if (slash == 0 || (slash == 2 && path[1] == ':'))
        return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string platform_join(const std::string& dir, const std::string& name)
{
    if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
        return dir + name;
    return dir + "\\" + name;
}

bool platform_read_file(const std::string& path, std::string& bytes, OsError& error, size_t max_size)
{
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = os_error(GetLastError());
        return false;
    }
    // A pipe or a device would be read until it ends, if ever.
    const DWORD type = GetFileType(h);
    if (type != FILE_TYPE_DISK) {
        error = OsError{0, std::string("not a regular file: it is ") +
                               (type == FILE_TYPE_PIPE ? "a pipe" : type == FILE_TYPE_CHAR ? "a character device"
                                                                                             : "not a disk file")};
        CloseHandle(h);
        return false;
    }
    // Refusals above leave the caller's bytes untouched; a failure from here on may leave them
    // empty or partly filled.
    bytes.clear();
    LARGE_INTEGER size;
    // The size serves only for the early refusal and the reservation. If it is unknown or zero,
    // the loop below still reads to the end and applies the limit.
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0) {
        if (static_cast<unsigned long long>(size.QuadPart) > max_size) {
            error = OsError{0, "the file is " + std::to_string(size.QuadPart) + " bytes, more than the " +
                                   std::to_string(max_size) + " allowed"};
            CloseHandle(h);
            return false;
        }
        bytes.reserve(static_cast<size_t>(size.QuadPart));
    }
    char chunk[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, chunk, sizeof chunk, &got, nullptr)) {
            error = os_error(GetLastError());
            CloseHandle(h);
            return false;
        }
        if (got == 0)
            break;
        if (bytes.size() + got > max_size) {  // it grew while read
            error = OsError{0, "the file is more than the " + std::to_string(max_size) + " bytes allowed"};
            CloseHandle(h);
            return false;
        }
        bytes.append(chunk, got);
    }
    CloseHandle(h);
    return true;
}

namespace {

// The views of files mapped for reading, for platform_release_free_memory.
std::mutex views_mutex;
std::vector<std::pair<const void*, size_t>> views;

}  // namespace

FileView::~FileView()
{
    if (!mapped)
        return;
    UnmapViewOfFile(data);
    std::lock_guard<std::mutex> lock(views_mutex);
    views.erase(std::remove_if(views.begin(), views.end(), [this](const auto& view) { return view.first == data; }),
                views.end());
}

bool map_whole_file(const std::string& path, FileView& view)
{
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    HANDLE mapping = nullptr;
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && static_cast<unsigned long long>(size.QuadPart) <= SIZE_MAX)
        mapping = CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const void* p = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (mapping)
        CloseHandle(mapping);  // the view keeps it
    CloseHandle(h);
    if (!p)
        return false;
    view.data = static_cast<const char*>(p);
    view.size = static_cast<size_t>(size.QuadPart);
    view.mapped = true;
    std::lock_guard<std::mutex> lock(views_mutex);
    views.emplace_back(p, view.size);
    return true;
}

bool platform_path_exists(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    // GetFileAttributesW reports a dangling link as present. Opening with no
    // access follows links to their target; BACKUP_SEMANTICS admits directories.
    HANDLE h = CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

// The system's clock now minus the creation's FILETIME, taken back from the
// steady clock's now (QueryPerformanceCounter's, with mingw-w64).
long long platform_process_created_at()
{
    FILETIME created, ended, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    const long long steady = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    GetSystemTimePreciseAsFileTime(&now);
    auto ticks = [](const FILETIME& t) {
        return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return steady - (ticks(now) - ticks(created)) * 100;  // FILETIME counts 100 ns
}

// Pages read once at the start (the program's code and constants, the font
// files' tables and outlines) leave the working set: they stay in the
// system's cache and come back as they are used. Windows documents
// VirtualUnlock on a range that is not locked as doing just that (Wine's
// only unlocks). The heap needs nothing: Windows' decommits free pages
// itself (and Wine's HeapCompact does nothing).
void platform_release_free_memory()
{
    auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
        if (!(section->Characteristics & IMAGE_SCN_MEM_WRITE))  // unwritten: the file's own pages
            VirtualUnlock(const_cast<unsigned char*>(image + section->VirtualAddress), section->Misc.VirtualSize);
    std::lock_guard<std::mutex> lock(views_mutex);
    for (const auto& [data, size] : views)
        VirtualUnlock(const_cast<void*>(data), size);
}

bool running_on_wine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
