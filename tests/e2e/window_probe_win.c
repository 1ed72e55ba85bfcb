/* What Win32 itself says of a window: the end-to-end tests' way to see, under
   Wine, what no X window manager reports there.
     window_probe_win TITLE [CAPTURE]
   Finds the top-level window titled TITLE and prints, one "key=value" a line:
     title      its title (UTF-8)
     count      how many visible top-level windows have that title
     foreground 1 when it is the foreground window
     focus      1 when it has the keyboard focus of its thread
     style, exstyle   GWL_STYLE and GWL_EXSTYLE in hex
     window, client   its outer and client rectangles in screen coordinates
   With CAPTURE, also writes the client area's pixels, read back from the
   window's own device context, to that file as a binary PPM (P6).
   Exit status 1: no such window; 2: the capture failed. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static HWND found;
static int visible; /* visible top-level windows with the title */

static BOOL CALLBACK match_title(HWND window, LPARAM title)
{
    wchar_t text[256];
    if (GetWindowTextW(window, text, 256) > 0 && wcscmp(text, (const wchar_t*)title) == 0) {
        if (!found)
            found = window;
        visible += IsWindowVisible(window) != 0;
    }
    return TRUE;
}

static void print_rect(const char* key, RECT r)
{
    printf("%s=%ld %ld %ld %ld\n", key, r.left, r.top, r.right, r.bottom);
}

/* The client area through BitBlt from the window's DC into a 32-bit DIB. */
static int capture(HWND window, const wchar_t* path)
{
    RECT client;
    GetClientRect(window, &client);
    int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0)
        return 0;
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; /* top row first */
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    unsigned char* bgrx = NULL;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, (void**)&bgrx, NULL, 0);
    int ok = 0;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, w, h, dc, 0, 0, SRCCOPY);
        GdiFlush();
        SelectObject(memory, old);
    }
    FILE* out = ok ? _wfopen(path, L"wb") : NULL;
    if (out) {
        fprintf(out, "P6\n%d %d\n255\n", w, h);
        for (int i = 0; i < w * h; i++) {
            unsigned char rgb[3] = {bgrx[4 * i + 2], bgrx[4 * i + 1], bgrx[4 * i]};
            fwrite(rgb, 1, 3, out);
        }
        ok = fclose(out) == 0;
    } else {
        ok = 0;
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    return ok;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2 || argc > 3) {
        fputs("usage: window_probe_win TITLE [CAPTURE]\n", stderr);
        return 2;
    }
    EnumWindows(match_title, (LPARAM)argv[1]);
    if (!found)
        return 1;

    char title[1024];
    wchar_t text[256];
    GetWindowTextW(found, text, 256);
    WideCharToMultiByte(CP_UTF8, 0, text, -1, title, sizeof title, NULL, NULL);
    GUITHREADINFO thread;
    memset(&thread, 0, sizeof thread);
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(found, NULL), &thread);
    RECT window, client;
    GetWindowRect(found, &window);
    GetClientRect(found, &client);
    MapWindowPoints(found, NULL, (POINT*)&client, 2);

    printf("title=%s\n", title);
    printf("count=%d\n", visible);
    printf("foreground=%d\n", GetForegroundWindow() == found);
    printf("focus=%d\n", thread.hwndFocus == found);
    printf("style=0x%08lx\n", (unsigned long)GetWindowLongW(found, GWL_STYLE));
    printf("exstyle=0x%08lx\n", (unsigned long)GetWindowLongW(found, GWL_EXSTYLE));
    print_rect("window", window);
    print_rect("client", client);
    fflush(stdout);
    if (argc == 3 && !capture(found, argv[2]))
        return 2;
    return 0;
}
