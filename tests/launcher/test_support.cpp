/*
 * Gives the launcher tests scratch directories, bounded waits for files that other processes
 * write, and child processes whose output and exit code are collected. The process part is written
 * twice, on the Windows API and on posix_spawn, behind the same two functions. Both make the
 * pipes, start the child on the write ends, close their own copies of those ends, read to the end
 * and only then take the exit code. That order matters: a write end left open here would keep the
 * read from ever finishing. When the child cannot be started, the result keeps its defaults, with
 * exit code -1.
 */
#include "test_support.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "launcher/command_line.h"
#include "platform/windows_command_line.h"
#include "platform/platform.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

// Tries names until one is new: create_directory returns false when the directory already exists,
// and throws on other errors. The counter separates directories within this process, the random
// number those of processes running side by side.
TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
        std::filesystem::path p =
            base / ("zyl_launcher_" + std::to_string(rd()) + "_" + std::to_string(counter++));
        if (std::filesystem::create_directory(p)) {
            path_ = utf8_of(p);
            return;
        }
    }
}

TempDir::~TempDir()
{
    // With an error code, a failed removal, such as a file still held open, does not throw out of
    // the destructor.
    std::error_code ec;
    std::filesystem::remove_all(fs_path(path_), ec);
}

std::string TempDir::file(const std::string& name) const
{
    return platform_join(path_, name);
}

bool wait_for_file(const std::string& path, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::error_code ec;
    // An error while looking counts as "not there yet" and is polled again. The file is looked for
    // before the clock, so even a wait of zero seconds checks once.
    while (!std::filesystem::exists(fs_path(path), ec)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string wait_for_content(const std::string& path, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::string bytes = read_file_whole(path);
        // Returns at the first non-empty read, so a file written in place may be seen half done;
        // writers should rename a finished file into place.
        if (!bytes.empty() || std::chrono::steady_clock::now() > until)
            return bytes;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string test_dir()
{
    std::string exe;
    OsError error;
    platform_executable_path(exe, error);
    return platform_dir_name(exe);
}

std::string helper(const std::string& name)
{
    return platform_join(test_dir(), name + ".exe");
}

void copy_program(const std::string& from, const std::string& to)
{
    std::filesystem::path target = fs_path(to);
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(fs_path(from), target, std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> read_record(const std::string& program)
{
    // Read until it has content: under Wine the file can be in place (renamed
    // there) while the recorder still holds it open, and reading fails meanwhile.
    std::string bytes = wait_for_content(program + ".args");
    std::vector<std::string> entries;
    size_t start = 0;
    // Each entry ends with a NUL, so an empty argument is kept as an empty entry: "a", NUL, NUL,
    // "b", NUL gives "a", "" and "b". Bytes after the last NUL are dropped, and a wait that timed
    // out gives an empty list.
    for (size_t nul = bytes.find('\0'); nul != std::string::npos; nul = bytes.find('\0', start)) {
        entries.push_back(bytes.substr(start, nul - start));
        start = nul + 1;
    }
    return entries;
}

#ifdef _WIN32

static std::wstring widen(const std::string& s)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

static std::string read_all(HANDLE h)
{
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    // ReadFile fails once the last write handle of the pipe is closed, which is the normal end
    // here and not treated as an error.
    while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    return bytes;
}

// Waits for the started child and takes its exit code; closes its handles.
static void wait_for_exit(PROCESS_INFORMATION& pi, RunResult& result)
{
    // The wait has to come first, since the exit code of a running process reads as STILL_ACTIVE.
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    result.exit_code = static_cast<int>(code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

RunResult run_captured(const std::string& program, const std::vector<std::string>& args,
                       const std::string& stdout_file)
{
    RunResult result;
    // TRUE makes the handles inheritable, which the child's standard handles must be. The read
    // ends are then taken out of inheritance, so the child receives only the ends it writes to.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
    CreatePipe(&err_read, &err_write, &sa, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    if (stdout_file.empty()) {
        CreatePipe(&out_read, &out_write, &sa, 0);
        SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    } else {
        out_write = CreateFileW(widen(stdout_file).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out_write;
    si.hStdError = err_write;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets a buffer of its own that can be
    // changed.
    std::wstring line = widen(build_command_line(program, args));
    result.started = CreateProcessW(widen(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    nullptr, &si, &pi);
    // The child has its own copies by now. Keeping these open would hold the pipes open and
    // read_all would wait forever.
    CloseHandle(out_write);
    CloseHandle(err_write);
    if (result.started) {
        // Null when standard output goes to a file; the file is then left for the caller to read.
        if (out_read)
            result.out = read_all(out_read);
        result.err = read_all(err_read);
        wait_for_exit(pi, result);
    }
    if (out_read)
        CloseHandle(out_read);
    CloseHandle(err_read);
    return result;
}

RunResult run_with_bad_stdout(const std::string& program, const std::vector<std::string>& args, BadStdout how)
{
    RunResult result;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE err_read = nullptr, err_write = nullptr, out_read = nullptr, out_write = nullptr;
    CreatePipe(&err_read, &err_write, &sa, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    if (how == BadStdout::Broken) {
        CreatePipe(&out_read, &out_write, &sa, 0);
        CloseHandle(out_read);  // writes now fail: nobody reads
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out_write;  // null when missing
    si.hStdError = err_write;
    PROCESS_INFORMATION pi{};
    std::wstring line = widen(build_command_line(program, args));
    result.started = CreateProcessW(widen(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    nullptr, &si, &pi);
    // Still null in the missing case, where no pipe was made.
    if (out_write)
        CloseHandle(out_write);
    CloseHandle(err_write);
    if (result.started) {
        result.err = read_all(err_read);
        wait_for_exit(pi, result);
    }
    CloseHandle(err_read);
    return result;
}

#else

static std::string read_all(int fd)
{
    std::string bytes;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        // A signal can interrupt the read before any data came; that is neither the end nor a
        // failure, so it is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
}

// posix_spawn with argv = program, args...; true when the program started.
static bool spawn(pid_t& pid, const std::string& program, const std::vector<std::string>& args,
                  const posix_spawn_file_actions_t& actions)
{
    // Owns writable copies of the texts. Pointers are taken only after the last insertion, because
    // a growing vector moves its strings and would leave them dangling.
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn returns the error number itself instead of setting errno; zero means success.
    return posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
}

RunResult run_captured(const std::string& program, const std::vector<std::string>& args,
                       const std::string& stdout_file)
{
    RunResult result;
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the child. The copies made by dup2 do not
    // carry the flag, so descriptors 1 and 2 survive the exec.
    if (pipe2(err, O_CLOEXEC) != 0)
        return result;
    if (stdout_file.empty()) {
        if (pipe2(out, O_CLOEXEC) != 0)
            return result;
    } else {
        out[1] = open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid;
    result.started = spawn(pid, program, args, actions);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (result.started) {
        if (out[0] >= 0)
            result.out = read_all(out[0]);
        result.err = read_all(err[0]);
        int status = 0;
        // A child ended by a signal has no exit status, so exit_code stays -1 here, unlike in
        // run_with_bad_stdout.
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.exit_code = WEXITSTATUS(status);
    }
    if (out[0] >= 0)
        close(out[0]);
    close(err[0]);
    return result;
}

RunResult run_with_bad_stdout(const std::string& program, const std::vector<std::string>& args, BadStdout how)
{
    RunResult result;
    int err[2] = {-1, -1}, out[2] = {-1, -1};
    if (pipe2(err, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (how == BadStdout::Broken) {
        if (pipe2(out, O_CLOEXEC) != 0)
            return result;
        close(out[0]);  // writes now fail: nobody reads
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    } else {
        // Descriptor 1 is really closed, not sent to a null device, so writes to it fail and the
        // next descriptor the child opens may get that number.
        posix_spawn_file_actions_addclose(&actions, 1);
    }
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid;
    result.started = spawn(pid, program, args, actions);
    posix_spawn_file_actions_destroy(&actions);
    if (out[1] >= 0)
        close(out[1]);
    close(err[1]);
    if (result.started) {
        result.err = read_all(err[0]);
        int status = 0;
        // Writing to a broken pipe can kill the child with SIGPIPE, so a signal is reported the
        // way shells do: signal 13 gives 141.
        if (waitpid(pid, &status, 0) == pid)
            result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(err[0]);
    return result;
}

#endif

