// Shared by the small programs the launcher tests start: UTF-8 arguments and
// paths on both systems, and files written whole (a reader that polls for a
// file never sees half of it).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

inline std::filesystem::path fs_path(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8_of(const std::filesystem::path& path)
{
    std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

#ifdef _WIN32
inline std::string narrow_utf16(const wchar_t* w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}
#endif

// The program's arguments as UTF-8; on Windows split by CommandLineToArgvW,
// the convention the launcher's quoting is written for.
inline std::vector<std::string> utf8_args(int argc, char** argv)
{
#ifdef _WIN32
    (void)argc, (void)argv;
    int n = 0;
    wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i)
        args.push_back(narrow_utf16(w[i]));
    LocalFree(w);
    return args;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

inline std::string own_exe_path()
{
#ifdef _WIN32
    wchar_t buf[32768];
    DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
    buf[n < 32768 ? n : 32767] = L'\0';
    return narrow_utf16(buf);
#else
    std::error_code ec;
    return utf8_of(std::filesystem::read_symlink("/proc/self/exe", ec));
#endif
}

// Written under a temporary name, then renamed into place.
inline bool write_file_whole(const std::string& path, const std::string& bytes)
{
    std::filesystem::path target = fs_path(path);
    std::filesystem::path tmp = target;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, target, ec);
    return !ec;
}

inline std::string read_file_whole(const std::string& path)
{
    std::ifstream in(fs_path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
