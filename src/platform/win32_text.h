// Shared by the Windows implementation files only: UTF-8 inside, UTF-16 only
// at the system's calls, and the system's own text for an error code.
#pragma once

#include <string>

#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

inline std::wstring widen(const std::string& s)
{
    // The conversion call fails on a length of zero, so empty text returns early.
    if (s.empty())
        return std::wstring();
    // This call only measures. With an explicit length the count includes no terminating zero, so
    // w gets exactly n units: the two bytes of U+00E9 give n = 1.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

inline std::string narrow(const wchar_t* w, size_t size)
{
    if (size == 0)
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(size), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(size), s.data(), n, nullptr, nullptr);
    return s;
}

inline std::string narrow(const std::wstring& w) { return narrow(w.data(), w.size()); }

inline OsError os_error(DWORD code)
{
    wchar_t* buf = nullptr;
    // The system allocates the text and stores its address in buf, hence the cast; LocalFree must
    // release it. Inserts such as %1 stay as written because no arguments are passed.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::wstring text = n ? std::wstring(buf, n) : std::wstring(L"Unknown error");
    if (buf)
        LocalFree(buf);
    // System messages usually end in a line break, which would split a line quoting them.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return OsError{static_cast<int>(code), narrow(text)};
}
