// Windows shortcuts (.lnk), read from their bytes by the public "Shell Link
// Binary File Format", so that they are read, and tested, on every system.
// Only what starting a program needs is kept: the target, its arguments and
// its working folder.
#pragma once

#include <string>
#include <string_view>

struct ShellLink {
    // Where the shortcut points, as written in it (environment variables such
    // as %ProgramFiles% not expanded). Empty when the file names no path: an
    // installer-advertised shortcut, or one with only an ID list.
    std::string target;
    std::string arguments;
    std::string working_dir;
    bool advertised = false;  // HasDarwinID: the installer resolves the target
};

struct ShellLinkResult {
    bool ok = false;
    ShellLink link;
    std::string error;  // why the bytes are no shortcut this reader takes
};

// Target: the environment-variable block (its Unicode text, else its ANSI
// one), else LinkInfo's local base path followed by its common path suffix
// (the Unicode forms where the header has them). Text in the system code page
// is read as Windows-1252. Every length and offset is checked against the
// bytes: a truncated or lying file is refused, never read past its end.
ShellLinkResult parse_shell_link(std::string_view bytes);
