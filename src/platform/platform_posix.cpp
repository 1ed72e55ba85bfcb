#include "platform/platform.h"
#include "platform/platform_parts.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

// The starts of the files mapped for reading (map_whole_file), while mapped.
static std::mutex views_mutex;
static std::vector<const void*> views;

static OsError os_error(int code)
{
    return OsError{code, std::strerror(code)};
}

bool platform_executable_path(std::string& path, OsError& error)
{
#if defined(__APPLE__)
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buf(size, '\0');
    if (_NSGetExecutablePath(buf.data(), &size) != 0) {
        error = os_error(ENAMETOOLONG);
        return false;
    }
    buf.resize(std::strlen(buf.c_str()));
    path = buf;
    return true;
#else
    // /proc/self/exe names the file even when started through a link or a relative path.
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) {
            error = os_error(errno);
            return false;
        }
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            path = buf;
            return true;
        }
        buf.resize(buf.size() * 2);
    }
#endif
}

std::string platform_dir_name(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string platform_join(const std::string& dir, const std::string& name)
{
    if (!dir.empty() && dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

// What a path that is not a regular file is, for the refusal.
static const char* file_kind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// Refuses what is not a regular file, or is one larger than max_size.
static bool readable_file(const struct stat& st, size_t max_size, OsError& error)
{
    if (S_ISDIR(st.st_mode)) {
        error = os_error(EISDIR);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = OsError{0, std::string("not a regular file: it is ") + file_kind(st.st_mode)};
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > max_size) {
        error = OsError{0, "the file is " + std::to_string(st.st_size) + " bytes, more than the " +
                               std::to_string(max_size) + " allowed"};
        return false;
    }
    return true;
}

bool platform_read_file(const std::string& path, std::string& bytes, OsError& error, size_t max_size)
{
    // Looked at before it is opened: opening a FIFO or a device may block or
    // have effects. O_NONBLOCK covers a swap for one in between.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = os_error(errno);
        return false;
    }
    if (!readable_file(st, max_size, error))
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = os_error(errno);
        return false;
    }
    if (fstat(fd, &st) != 0 || !readable_file(st, max_size, error)) {
        if (error.text.empty())
            error = os_error(errno);
        close(fd);
        return false;
    }
    bytes.clear();
    if (st.st_size > 0)
        bytes.reserve(static_cast<size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = os_error(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<size_t>(n) > max_size) {  // it grew while read
            error = OsError{0, "the file is more than the " + std::to_string(max_size) + " bytes allowed"};
            close(fd);
            return false;
        }
        bytes.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

FileView::~FileView()
{
    if (!mapped)
        return;
    munmap(const_cast<char*>(data), size);
    std::lock_guard<std::mutex> lock(views_mutex);
    views.erase(std::remove(views.begin(), views.end(), static_cast<const void*>(data)), views.end());
}

bool map_whole_file(const std::string& path, FileView& view)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    void* p = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);  // the mapping keeps the file
    if (p == MAP_FAILED)
        return false;
    view.data = static_cast<const char*>(p);
    view.size = static_cast<size_t>(st.st_size);
    view.mapped = true;
    std::lock_guard<std::mutex> lock(views_mutex);
    views.push_back(p);
    return true;
}

bool platform_path_exists(const std::string& path)
{
    // stat follows links, so a link to nothing is false; an embedded NUL would
    // silently shorten the path, so such a text names nothing.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

long long platform_process_created_at()
{
    return 0;
}

#if defined(__linux__)
// The pages that start-up read of the program's own file (the code and
// constants of reading the configuration, of building the fonts, ...) and of
// the files mapped for reading (the fonts' tables and outlines) are no longer
// counted as the process's; the system keeps them in its cache, and what the
// window goes on using comes back from there as it is used. Only mappings
// holding nothing but the file's own pages (no page written, and so copied,
// since they were mapped: smaps' Anonymous 0): those are the same read again.
static void drop_file_pages_read()
{
    std::string exe;
    OsError ignored;
    if (!platform_executable_path(exe, ignored))
        exe.clear();
    FILE* smaps = std::fopen("/proc/self/smaps", "re");
    if (!smaps)
        return;
    std::vector<std::pair<uintptr_t, uintptr_t>> out;
    uintptr_t begin = 0, end = 0;
    bool candidate = false;
    char line[4096];
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long b = 0, e = 0, inode = 0;
        char perms[8] = "";
        int path_at = 0;
        long anonymous = -1;
        if (std::sscanf(line, "%lx-%lx %7s %*x %*s %lu %n", &b, &e, perms, &inode, &path_at) >= 4 && path_at > 0) {
            std::string path(line + path_at);
            while (!path.empty() && (path.back() == '\n' || path.back() == ' '))
                path.pop_back();
            begin = b;
            end = e;
            std::lock_guard<std::mutex> lock(views_mutex);
            candidate = inode != 0 && !std::strchr(perms, 'w') &&
                        ((!exe.empty() && path == exe) ||
                         std::find(views.begin(), views.end(), reinterpret_cast<const void*>(b)) != views.end());
        } else if (candidate && std::sscanf(line, "Anonymous: %ld kB", &anonymous) == 1) {
            if (anonymous == 0)
                out.emplace_back(begin, end);
            candidate = false;
        }
    }
    std::fclose(smaps);
    for (const auto& [from, to] : out)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}
#endif

void platform_release_free_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);  // every arena, also those of threads that have ended
#endif
#if defined(__linux__)
    drop_file_pages_read();
#endif
}
