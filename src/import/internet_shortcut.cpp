#include "import/internet_shortcut.h"

#include "import/strings.h"

#include <vector>

namespace {

// What follows `scheme` (any letter case), or false.
bool after_scheme(std::string_view url, std::string_view scheme, std::string_view& rest)
{
    if (!starts_with_ignoring_ascii_case(url, scheme))
        return false;
    rest = url.substr(scheme.size());
    return true;
}

int hex_digit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// %XX as the byte it stands for; a % not followed by two hex digits as itself.
std::string percent_decoded(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && s.size() - i >= 3 && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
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
        // The newer form names <namespace>:<item>:<AppName>, ':' written %3A;
        // the older one the AppName alone.
        std::vector<std::string> parts(1);
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == ':' || (rest[i] == '%' && rest.size() - i >= 3 && rest[i + 1] == '3' &&
                                   (rest[i + 2] == 'A' || rest[i + 2] == 'a'))) {
                parts.emplace_back();
                i += rest[i] == ':' ? 0 : 2;
            } else {
                parts.back() += rest[i];
            }
        }
        std::string app;
        const size_t first = parts.size() >= 3 ? 2 : 0;
        for (size_t k = first; k < parts.size(); ++k)
            app += (k > first ? ":" : "") + percent_decoded(parts[k]);
        if (app.empty())
            return game;
        game.store = UrlGame::Store::Epic;
        game.id = std::move(app);
    } else if (after_scheme(url, "uplay://launch/", rest)) {
        rest = rest.substr(0, rest.find('/'));
        if (!all_digits(rest))
            return game;
        game.store = UrlGame::Store::Ubisoft;
        game.id = std::string(rest);
    }
    return game;
}
