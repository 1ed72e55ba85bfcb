/* The end-to-end helpers' way to find the launcher's window under Wine: the
   top-level window with exactly this title, or NULL. */
#pragma once

#include <string.h>
#include <windows.h>

struct window_search {
    const wchar_t* title;
    HWND found;
};

static BOOL CALLBACK match_window_title(HWND window, LPARAM search)
{
    struct window_search* s = (struct window_search*)search;
    wchar_t text[256];
    if (GetWindowTextW(window, text, 256) > 0 && wcscmp(text, s->title) == 0) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

static HWND window_by_title(const wchar_t* title)
{
    struct window_search search = {title, NULL};
    EnumWindows(match_window_title, (LPARAM)&search);
    return search.found;
}
