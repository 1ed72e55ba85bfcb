#include "import/internet_shortcut.h"

#include "import/strings.h"

namespace {

std::string_view trim_blanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// What follows `scheme` (any letter case), or false.
bool after_scheme(std::string_view url, std::string_view scheme, std::string_view& rest)
{
    if (!starts_with_ignoring_ascii_case(url, scheme))
        return false;
    rest = url.substr(scheme.size());
    return true;
}

}  // namespace

std::string internet_shortcut_url(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    bool in_section = false;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = bytes.size();
        const std::string_view line = trim_blanks(bytes.substr(pos, nl - pos));
        pos = nl + 1;
        if (line.starts_with('[')) {
            in_section = equal_ignoring_ascii_case(line, "[InternetShortcut]");
            continue;
        }
        if (in_section && starts_with_ignoring_ascii_case(line, "URL="))
            return std::string(trim_blanks(line.substr(4)));
    }
    return std::string();
}

std::string internet_shortcut_text(std::string_view url)
{
    return "[InternetShortcut]\r\nURL=" + std::string(url) + "\r\n";
}

UrlGame game_of_url(std::string_view url)
{
    UrlGame game;
    std::string_view rest;
    if (after_scheme(url, "steam://rungameid/", rest)) {
        while (!rest.empty() && rest.back() == '/')
            rest.remove_suffix(1);
        // 20 digits hold any 64-bit id; more is no id of Steam's.
        if (!all_digits(rest) || rest.size() > 20)
            return game;
        // Games added to Steam by hand get 64-bit ids (their shortcut's appid
        // in the high half); Steam's own apps have small ones.
        const bool shortcut = rest.size() > 10 || std::stoull(std::string(rest)) > 0xFFFFFFFFull;
        if (shortcut && (rest.size() == 20 && rest > "18446744073709551615"))
            return game;
        game.store = shortcut ? UrlGame::Store::SteamShortcut : UrlGame::Store::Steam;
        game.id = std::string(rest);
    } else if (after_scheme(url, "com.epicgames.launcher://apps/", rest)) {
        rest = rest.substr(0, rest.find_first_of("?#/"));
        // The newer form names <namespace>:<item>:<AppName>, ':' written %3A.
        for (std::string_view colon : {"%3A", "%3a", ":"})
            if (const size_t at = rest.rfind(colon); at != std::string_view::npos)
                rest = rest.substr(at + colon.size());
        if (rest.empty())
            return game;
        game.store = UrlGame::Store::Epic;
        game.id = std::string(rest);
    } else if (after_scheme(url, "uplay://launch/", rest)) {
        rest = rest.substr(0, rest.find('/'));
        if (!all_digits(rest))
            return game;
        game.store = UrlGame::Store::Ubisoft;
        game.id = std::string(rest);
    }
    return game;
}
