/*
 * Answers questions about paths, folders and the environment with plain POSIX calls, and replaces
 * files by renaming a finished temporary over the target. Failures travel as an errno value with
 * its strerror text, so errno is taken before cleanup calls can change it. Both public writers
 * start in write_temp, which leaves the new bytes flushed under a second name; from then on its
 * caller must rename that file or unlink it. After the final rename the folder is synced too,
 * since the new name is stored there. The registry and short-path calls just answer no.
 */
#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static OsError errno_error(int code)
{
    return OsError{code, std::strerror(code)};
}

// Expects a stat that followed links, so a link never shows up here as a kind of its own. FIFOs,
// sockets and devices are Other.
static PathKind kind_of(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return PathKind::File;
    if (S_ISDIR(st.st_mode))
        return PathKind::Dir;
    return PathKind::Other;
}

PathKind platform_path_kind(const std::string& path)
{
    struct stat st;
    // With a NUL inside, c_str() would name a shorter, different path. Any failure of stat, a
    // refused permission too, reads as Missing.
    if (path.empty() || path.find('\0') != std::string::npos || stat(path.c_str(), &st) != 0)
        return PathKind::Missing;
    return kind_of(st);
}

bool platform_list_dir(const std::string& dir, std::vector<DirEntry>& entries, OsError& error)
{
    entries.clear();
    // O_DIRECTORY: a FIFO or a device is refused at once instead of opened.
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno_error(errno);
        return false;
    }
    // From here the DIR owns fd and closedir closes it; only when fdopendir fails must it be
    // closed by hand.
    DIR* d = fdopendir(fd);
    if (!d) {
        error = errno_error(errno);
        close(fd);
        return false;
    }
    while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        DirEntry entry;
        entry.name = e->d_name;
        if (e->d_type == DT_REG)
            entry.kind = PathKind::File;
        else if (e->d_type == DT_DIR)
            entry.kind = PathKind::Dir;
        else {  // a link, or a file system that does not say: ask, following links
            struct stat st;
            // Looked up relative to the open folder, so no path has to be joined. A dangling link
            // makes fstatat fail and is listed as Missing.
            entry.kind = fstatat(fd, e->d_name, &st, 0) == 0 ? kind_of(st) : PathKind::Missing;
        }
        entries.push_back(std::move(entry));
    }
    closedir(d);
    return true;
}

bool platform_real_path(const std::string& path, std::string& real, OsError& error)
{
    // Given no buffer, realpath allocates one of the right size, which has to go back through
    // free. It fails when a part of the path does not exist.
    char* r = realpath(path.c_str(), nullptr);
    if (!r) {
        error = errno_error(errno);
        return false;
    }
    real = r;
    std::free(r);
    return true;
}

bool platform_env(const char* name, std::string& value)
{
    // A variable set to an empty text is still set: the result is true with an empty value.
    const char* v = std::getenv(name);
    if (!v)
        return false;
    value = v;
    return true;
}

char platform_list_separator() { return ':'; }

bool platform_registry_string(const std::string&, const std::string&, const std::string&, std::string&)
{
    return false;
}

bool platform_registry_subkeys(const std::string&, const std::string&, std::vector<std::string>&)
{
    return false;
}

bool platform_remove_file(const std::string& path, OsError& error)
{
    // A symbolic link is removed itself; its target stays.
    if (unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    error = errno_error(errno);
    return false;
}

bool platform_make_dir(const std::string& path, OsError& error)
{
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    // Saved because the stat below may overwrite errno. EEXIST is also what a plain file of that
    // name gives, hence the look at its kind; a link to a folder passes.
    const int code = errno;
    struct stat st;
    if (code == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    error = errno_error(code);
    return false;
}

bool platform_short_path(const std::string&, std::string&)
{
    return false;
}

// Writes a new file beside `path` and flushes it; its name in `temp`.
// With `program`, executable by each class that may read it (as the umask
// decided).
static bool write_temp(const std::string& path, const std::string& bytes, std::string& temp, OsError& error,
                       bool program = false)
{
    // In the same folder, so that the rename stays within one file system. The process id keeps
    // two processes apart, but calls for one path within a process share the name and must not
    // overlap.
    temp = path + ".tmp-" + std::to_string(getpid());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno_error(errno);
        return false;
    }
    // The new file keeps the old one's permissions.
    struct stat st;
    // For a new program file each read bit is copied two places down to the execute bit: 0644
    // gives 0644 | 0111 = 0755, and 0600 under a strict umask gives 0700.
    if (stat(path.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    else if (program && fstat(fd, &st) == 0)
        fchmod(fd, (st.st_mode & 0777) | ((st.st_mode & 0444) >> 2));
    size_t done = 0;
    // write may take only part of the bytes, so the loop goes on from where it stopped. Empty
    // contents skip it and leave an empty file.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as a failure too, or the loop might never end; EIO stands in
        // when errno holds nothing.
        if (n <= 0) {
            error = errno_error(errno ? errno : EIO);
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        error = errno_error(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Replaces without looking at what is there now; used for backups and program files.
static bool replace_with(const std::string& path, const std::string& bytes, OsError& error, bool program = false)
{
    std::string temp;
    if (!write_temp(path, bytes, temp, error, program))
        return false;
    if (rename(temp.c_str(), path.c_str()) != 0) {
        error = errno_error(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Best effort: the rename has already happened by now, so a failure here is not reported.
static void sync_dir(const std::string& path)
{
    const std::string dir = platform_dir_name(path);
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

bool platform_replace_file(const std::string& path, const std::string& bytes, const std::string* expected,
                           const std::string& backup, OsError& error)
{
    std::string temp;
    // Written and flushed before the comparison, so that this slow part does not fall between the
    // last look and the rename.
    if (!write_temp(path, bytes, temp, error))
        return false;
    // The last look before the rename: a file that changed since it was read
    // is left alone (an editor saving it meanwhile keeps its text).
    std::string now;
    OsError read_error;
    const bool exists = platform_read_file(path, now, read_error);
    // With no expected text only ENOENT will do: a file that exists but cannot be read must not
    // pass for an absent one.
    const bool unchanged = expected ? (exists && now == *expected) : (!exists && read_error.code == ENOENT);
    if (!unchanged) {
        unlink(temp.c_str());
        // Code 0: the refusal is decided here and is no error of the system.
        error = OsError{0, expected ? "the file changed since it was read; nothing was written"
                                    : "the file appeared since it was looked for; nothing was written"};
        return false;
    }
    // `expected` has just been found equal to the file, so it serves as the old contents without
    // another read. A failed backup stops the replacement while the target is still untouched.
    if (expected && !backup.empty() && !replace_with(backup, *expected, error)) {
        unlink(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        error = errno_error(errno);
        unlink(temp.c_str());
        return false;
    }
    sync_dir(path);
    return true;
}

bool platform_write_program_file(const std::string& path, const std::string& bytes, OsError& error)
{
    // EEXIST is taken without asking what is there; if it is a plain file, creating the temporary
    // below it fails and reports that.
    if (mkdir(platform_dir_name(path).c_str(), 0755) != 0 && errno != EEXIST) {
        error = errno_error(errno);
        return false;
    }
    if (!replace_with(path, bytes, error, true))
        return false;
    sync_dir(path);
    return true;
}
