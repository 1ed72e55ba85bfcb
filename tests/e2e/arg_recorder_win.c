/* Windows stand-in for the end-to-end tests' argument recorder: writes the
   arguments it was started with, one a line (UTF-8, LF), into the file named
   in "<own path>.to". Copies of it play a tool and the Steam client.
   Built for the Windows program (tests/e2e/CMakeLists.txt). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static char* utf8(const wchar_t* text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    char* out = n > 0 ? malloc((size_t)n) : NULL;
    if (out)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out, n, NULL, NULL);
    return out;
}

int wmain(int argc, wchar_t** argv)
{
    wchar_t own[MAX_PATH + 4];
    DWORD n = GetModuleFileNameW(NULL, own, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return 1;
    wcscat(own, L".to");
    FILE* to = _wfopen(own, L"rb");
    if (!to)
        return 1;
    wchar_t target[MAX_PATH + 1] = {0};
    char raw[4 * MAX_PATH];
    size_t len = fread(raw, 1, sizeof raw - 1, to);
    fclose(to);
    raw[len] = '\0';
    raw[strcspn(raw, "\r\n")] = '\0';
    if (!MultiByteToWideChar(CP_UTF8, 0, raw, -1, target, MAX_PATH))
        return 1;

    /* Written beside the target, then renamed: a reader never sees half a record. */
    wchar_t partial[MAX_PATH + 9];
    _snwprintf(partial, MAX_PATH + 9, L"%ls.partial", target);
    FILE* out = _wfopen(partial, L"wb");
    if (!out)
        return 1;
    for (int i = 1; i < argc; ++i) {
        char* arg = utf8(argv[i]);
        if (arg)
            fputs(arg, out);
        fputc('\n', out);
        free(arg);
    }
    if (fclose(out) != 0)
        return 1;
    return MoveFileExW(partial, target, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
