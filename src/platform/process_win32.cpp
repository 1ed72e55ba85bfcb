/*
 * Starts programs on Windows and supplies the directories and the file test for their lookup. Both
 * ways of starting build a single command line and meet in start, which checks it, hands on the
 * standard handles and calls CreateProcessW. The file to run travels apart from that line, so the
 * name the child sees need not be the path that was found.
 */
#include "platform/process.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

#include "platform/platform_parts.h"
#include "platform/win32_text.h"
#include "platform/windows_command_line.h"

void platform_init_process()
{
    // The CRT's text mode would write CR LF for every LF. A windowed program
    // started without a console has no standard streams (their descriptor is
    // negative): writes to them then fail silently, and there is nothing to set.
    for (FILE* stream : {stdout, stderr}) {
        const int fd = _fileno(stream);
        if (fd >= 0)
            _setmode(fd, _O_BINARY);
    }
}

bool platform_windows_program_rules()
{
    return true;
}

// A directory from GetSystemDirectoryW or GetWindowsDirectoryW, or "" when it fails.
static std::string system_dir(UINT(WINAPI* get)(LPWSTR, UINT))
{
    wchar_t buf[MAX_PATH + 1];
    UINT n = get(buf, MAX_PATH + 1);
    // On success n leaves out the terminator, so it is at most MAX_PATH; a larger value is the
    // size a longer buffer would need.
    if (n == 0 || n > MAX_PATH)
        return std::string();
    return narrow(buf, n);
}

std::vector<std::string> platform_program_dirs()
{
    std::vector<std::string> dirs;
    std::string exe;
    OsError ignored;
    // A failure adds an empty entry instead of none, so the three fixed directories keep positions
    // 0 to 2, ahead of PATH.
    dirs.push_back(platform_executable_path(exe, ignored) ? platform_dir_name(exe) : std::string());
    dirs.push_back(system_dir(GetSystemDirectoryW));
    dirs.push_back(system_dir(GetWindowsDirectoryW));

    DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (size > 0) {
        std::wstring path(size, L'\0');
        DWORD n = GetEnvironmentVariableW(L"PATH", path.data(), size);
        // The first call counts the terminator, the second does not: for "C:\a" size is 5 and n is
        // 4. Should PATH have grown in between, n is the larger size needed, and the text is
        // dropped, not used half filled.
        path.resize(n < size ? n : 0);
        for (std::string& dir : split_list(narrow(path), ';'))
            dirs.push_back(std::move(dir));
    }
    return dirs;
}

bool platform_program_candidate(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

const char* platform_command_interpreter()
{
    return "cmd";
}

static bool usable(HANDLE h)
{
    // GetStdHandle gives null when there is no such handle and INVALID_HANDLE_VALUE when it fails.
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

// Starts `file` with the whole command line `command_line`.
static bool start(const std::string& file, const std::string& command_line, bool without_console, OsError& error)
{
    DWORD creation_flags = CREATE_UNICODE_ENVIRONMENT;
    if (without_console)
        creation_flags |= DETACHED_PROCESS;
    // A NUL would silently cut a text short.
    if (file.empty() || file.find('\0') != std::string::npos || command_line.find('\0') != std::string::npos) {
        error = os_error(file.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return false;
    }
    std::wstring application = widen(file);
    std::wstring line = widen(command_line);  // CreateProcessW may write into it

    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    // One usable handle is enough to pass on all three, as the flag makes the child take all its
    // standard handles from these fields.
    if (usable(in) || usable(out) || usable(err)) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        si.hStdOutput = out;
        si.hStdError = err;
    }
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    // Naming the application outright keeps CreateProcessW from searching for it. TRUE lets
    // inheritable handles reach the child, which the standard ones need; the null environment and
    // directory mean the launcher's own.
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, creation_flags, nullptr, nullptr,
                        &si, &pi)) {
        error = os_error(GetLastError());
        return false;
    }
    // Closing these does not end the child; it only lets the system drop its records once the
    // child exits.
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return true;
}

bool platform_start_process(const std::string& file, const std::string& program,
                            const std::vector<std::string>& args, bool without_console, OsError& error)
{
    return start(file, build_command_line(program, args), without_console, error);
}

bool platform_start_command(const std::string& file, const std::string& command, OsError& error)
{
    return start(file, build_cmd_command_line(platform_command_interpreter(), command), true, error);
}

OsError platform_not_found_error()
{
    return os_error(ERROR_FILE_NOT_FOUND);
}
