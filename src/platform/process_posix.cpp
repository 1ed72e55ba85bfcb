#include "platform/process.h"
#include "platform/platform_parts.h"

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

static OsError os_error(int code)
{
    return OsError{code, std::strerror(code)};
}

void platform_init_process()
{
    // A starter may close standard streams (some hotkey daemons do). The next
    // file or connection opened would then take the number: report lines
    // would be written into the X connection. Closed ones go to /dev/null.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = open("/dev/null", O_RDWR);
            if (opened >= 0 && opened != fd) {  // a lower one was free after all
                dup2(opened, fd);
                close(opened);
            }
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
    // Children are never waited for: let the kernel reap them at once. The
    // disposition stays SIG_DFL; children get defaults anyway (SETSIGDEF).
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_NOCLDWAIT;
    sigaction(SIGCHLD, &sa, nullptr);
}

bool platform_windows_program_rules()
{
    return false;
}

std::vector<std::string> platform_program_dirs()
{
    std::vector<std::string> dirs;
    std::string exe;
    OsError ignored;
    if (platform_executable_path(exe, ignored))
        dirs.push_back(platform_dir_name(exe));
    if (const char* path = std::getenv("PATH")) {
        for (std::string& dir : split_list(path, ':'))
            dirs.push_back(std::move(dir));
    }
    return dirs;
}

bool platform_program_candidate(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

const char* platform_command_interpreter()
{
    return "/bin/sh";
}

bool platform_start_process(const std::string& file, const std::string& program,
                            const std::vector<std::string>& args, bool, OsError& error)
{
    // A NUL would silently cut a text short.
    bool has_nul = file.find('\0') != std::string::npos || program.find('\0') != std::string::npos;
    for (const std::string& a : args)
        has_nul = has_nul || a.find('\0') != std::string::npos;
    if (file.empty() || has_nul) {
        error = os_error(file.empty() ? ENOENT : EINVAL);
        return false;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The launcher ignores SIGPIPE: a started program must not inherit that,
    // nor any blocked signal. A session of its own keeps it out of the
    // launcher's terminal job control.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid;
    // glibc reports a failed exec through the return value, not through the child.
    int rc = posix_spawn(&pid, file.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        error = os_error(rc);
        return false;
    }
    return true;
}

bool platform_start_command(const std::string& file, const std::string& command, OsError& error)
{
    return platform_start_process(file, platform_command_interpreter(), {"-c", command}, true, error);
}

OsError platform_not_found_error()
{
    return os_error(ENOENT);
}
