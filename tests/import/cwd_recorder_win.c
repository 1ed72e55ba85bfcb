/* Notes how it was started: its working folder on the first line, then each
   argument on a line of its own (UTF-8, LF), into "<own path>.out", written
   beside it and renamed so that a reader never sees half of it. A shortcut's
   target in the Windows end-to-end test of the import. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static void put(FILE* f, const wchar_t* text)
{
    char out[4 * MAX_PATH * 4];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, NULL, NULL);
    fputs(out, f);
    fputc('\n', f);
}

int wmain(int argc, wchar_t** argv)
{
    wchar_t own[MAX_PATH + 16], partial[MAX_PATH + 16], cwd[MAX_PATH + 1];
    DWORD n = GetModuleFileNameW(NULL, own, MAX_PATH);
    if (n == 0 || n >= MAX_PATH || !GetCurrentDirectoryW(MAX_PATH, cwd))
        return 1;
    wcscat(own, L".out");
    _snwprintf(partial, MAX_PATH + 16, L"%ls.partial", own);
    FILE* f = _wfopen(partial, L"wb");
    if (!f)
        return 1;
    put(f, cwd);
    for (int i = 1; i < argc; ++i)
        put(f, argv[i]);
    fclose(f);
    return MoveFileExW(partial, own, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
