// The operating-system services the launcher needs, behind one small header.
// One implementation per system: platform_win32.cpp and platform_posix.cpp.
// Texts are UTF-8 here; the Windows side converts to UTF-16 at its calls.
#pragma once

#include <string>
#include <vector>

struct OsError {
    int code = 0;          // 0: refused by the launcher itself, not by the system
    std::string text;  // the system's own description
};

// Full path of the running executable.
bool platform_executable_path(std::string& path, OsError& error);

// Directory part of a path ("." when it has none), and path joining with the
// system's separator.
std::string platform_dir_name(const std::string& path);
std::string platform_join(const std::string& dir, const std::string& name);

// Reads a whole regular file of at most max_size bytes. Anything else (a
// FIFO, a device, a socket, a larger file) is refused without being read or
// waited on; such refusals have code 0 and say what the file is. On Windows
// other programs may read, write or delete the file meanwhile.
bool platform_read_file(const std::string& path, std::string& bytes, OsError& error,
                        size_t max_size = static_cast<size_t>(-1));

// A whole file, read-only, mapped into memory where the system allows (the
// system then reads only the pages used), else read. The file must not
// shrink while mapped.
struct FileView {
    const char* data = nullptr;
    size_t size = 0;
    bool mapped = false;
    std::string bytes;  // the contents when not mapped

    FileView() = default;
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    ~FileView();
};
bool platform_map_file(const std::string& path, FileView& view, OsError& error);

// Gives the system back the heap memory that has been freed (the C library
// may keep it for later allocations), and stops counting as the process's
// the pages of its own program file and of the files mapped for reading
// that it has read (Linux: dropped from the mappings; Windows: out of the
// working set; they stay in the system's cache and come back as they are
// used): for a long-lived process after its start-up, which frees much of
// what it used and reads code and fonts it never needs again.
void platform_release_free_memory();

// When the process was created, in nanoseconds on std::chrono's steady
// clock (the start-up trace's): Windows tells it; elsewhere 0, as the
// benchmark reads the exec's time on that clock itself.
long long platform_process_created_at();

// True when the file system reports information on the path, following links.
// Every failure (missing, no access, malformed, empty) is false.
bool platform_path_exists(const std::string& path);
