// Starting programs: the lookup's directories and file test, the start itself,
// and the set-up main makes once so that report lines and children behave.
// One implementation per system: process_win32.cpp and process_posix.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

// Call once at start-up, before anything is written or started.
// Windows: standard output and error in binary mode, so a line ends in a
// single LF. POSIX: closed standard streams are opened on /dev/null, a
// broken standard output is no error (SIGPIPE ignored), and children that
// are never waited for leave no zombie (SA_NOCLDWAIT).
void platform_init_process();

// True when the lookup's own rules are Windows' (".exe" appended, '\' separates).
bool platform_windows_program_rules();

// Directories searched for a program text without a directory part, in order:
// the running executable's directory, on Windows the system directory and the
// Windows directory, then each entry of PATH (empty entries included; the
// lookup skips them).
std::vector<std::string> platform_program_dirs();

// Whether the lookup takes this path: Windows, when GetFileAttributesW reports
// attributes for it (a directory counts); POSIX, an executable regular file.
bool platform_program_candidate(const std::string& path);

// The interpreter for command lines that name no program file: "cmd" on
// Windows, "/bin/sh" elsewhere; looked up like any program text.
const char* platform_command_interpreter();

// Starts `file` and forgets it: nothing is waited for, no handle is kept.
// The started program sees `program` (the text as configured) as its name and
// then `args`. Standard handles and the environment are inherited. With
// `without_console` a console program gets no console window of its own
// (Windows; elsewhere there is none to get). POSIX: a session of its own and
// default signals.
bool platform_start_process(const std::string& file, const std::string& program,
                            const std::vector<std::string>& args, bool without_console, OsError& error);

// Starts `file`, the interpreter found for platform_command_interpreter(), on
// one command, as platform_start_process does (without a console). The
// command reaches the interpreter exactly as given: on Windows as
// cmd /S /C "<command>", elsewhere as the argument after -c.
bool platform_start_command(const std::string& file, const std::string& command, OsError& error);

// The system's "file not found" error, for a lookup that found nothing.
OsError platform_not_found_error();
