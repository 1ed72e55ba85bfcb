/*
 * Text passes through layers of quoting here, each undone once and in order: string escapes while
 * the group is parsed, double quotes while Exec is cut into words, then field codes inside the
 * finished words. posix_command_line quotes the resulting arguments afresh for the shell. Because
 * the string escapes go first, a pair of backslashes in the file is a single one by the time the
 * double quotes are read. The functions share no state beyond the DesktopEntry record handed from
 * one to the next.
 */
#include "import/desktop_entry.h"

#include "import/strings.h"

namespace {

// A value's string escapes: \s \n \t \r \\ (and \; kept for lists).
std::string unescape_value(std::string_view v, bool keep_semicolon_escape)
{
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        // A backslash that is the last byte has nothing to escape and is copied as it is, which
        // also keeps the ++i below inside the text.
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char e = v[++i];
        switch (e) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        case ';':
            // split_list needs \; to survive so that it can tell an escaped semicolon from a
            // separator.
            if (keep_semicolon_escape)
                out += '\\';
            out += ';';
            break;
        // An unknown escape keeps its backslash, so \$ or \" in Exec still reaches the quote
        // reader in desktop_exec_arguments.
        default:
            out += '\\';
            out += e;
        }
    }
    return out;
}

// Unescapes first, then cuts at the semicolons left without a backslash. Empty items vanish and
// the last one needs no closing semicolon: "GNOME;;KDE" gives GNOME and KDE, and "a\;b;" gives the
// single item a;b.
std::vector<std::string> split_list(std::string_view v)
{
    std::vector<std::string> items;
    std::string cur;
    const std::string text = unescape_value(v, true);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ';') {
            cur += ';';
            ++i;
        } else if (text[i] == ';') {
            if (!cur.empty())
                items.push_back(cur);
            cur.clear();
        } else {
            cur += text[i];
        }
    }
    if (!cur.empty())
        items.push_back(cur);
    return items;
}

// The locale keys to try for Name[...], best first.
std::vector<std::string> locale_keys(std::string_view locale)
{
    std::string lang, country, modifier;
    // The value is cut from its right end: first the modifier, then the encoding, which is
    // dropped, so that only language and country remain. sr_RS.UTF-8@latin gives sr_RS@latin,
    // sr_RS, sr@latin and sr.
    size_t at = locale.find('@');
    if (at != std::string_view::npos) {
        modifier = std::string(locale.substr(at + 1));
        locale = locale.substr(0, at);
    }
    size_t dot = locale.find('.');
    if (dot != std::string_view::npos)
        locale = locale.substr(0, dot);
    size_t us = locale.find('_');
    lang = std::string(locale.substr(0, us));
    if (us != std::string_view::npos)
        country = std::string(locale.substr(us + 1));
    std::vector<std::string> keys;
    // These locales want no translation. With no keys, only an untagged Name can match in
    // parse_desktop_entry.
    if (lang.empty() || lang == "C" || lang == "POSIX")
        return keys;
    if (!country.empty() && !modifier.empty())
        keys.push_back(lang + "_" + country + "@" + modifier);
    if (!country.empty())
        keys.push_back(lang + "_" + country);
    if (!modifier.empty())
        keys.push_back(lang + "@" + modifier);
    keys.push_back(lang);
    return keys;
}

// Only this exact word counts: "True" or "1" reads as false.
bool is_true(std::string_view v) { return v == "true"; }

// A list of what may stay unquoted. Any other byte, such as a blank, %, ~ or part of a UTF-8
// sequence, makes posix_command_line quote the whole argument.
bool shell_safe(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == '/' || c == ',' || c == ':' || c == '=' || c == '+' || c == '@';
}

}  // namespace

// One pass over the lines. Other groups are passed over, since action groups use Name and Exec as
// well. A key given twice keeps its last value, except Name, where the first of equal rank stays.
DesktopEntry parse_desktop_entry(std::string_view bytes, std::string_view locale)
{
    DesktopEntry e;
    const std::vector<std::string> keys = locale_keys(locale);
    size_t best_rank = keys.size() + 1;  // rank of the Name found so far (keys.size() = plain Name)
    bool in_group = false;
    size_t pos = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte-order mark some editors write
    // The bound includes bytes.size(), so pos may stand at the very end: substr gives an empty
    // view there, and nl + 1 then ends the loop. Empty input takes the same path once.
    while (pos <= bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = bytes.size();
        std::string_view line = trim_blanks(bytes.substr(pos, nl - pos));
        pos = nl + 1;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            in_group = line == "[Desktop Entry]";
            e.has_group = e.has_group || in_group;
            continue;
        }
        if (!in_group)
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = trim_blanks(line.substr(0, eq));
        const std::string_view value = trim_blanks(line.substr(eq + 1));
        std::string_view tag;
        const size_t bracket = key.find('[');
        // In Name[de] the bracket is at 4 of 8 bytes, so the tag is 8 - 4 - 2 = 2 bytes long. A
        // bracket found also means that key is not empty, which key.back() needs.
        if (bracket != std::string_view::npos && key.back() == ']') {
            tag = key.substr(bracket + 1, key.size() - bracket - 2);
            key = key.substr(0, bracket);
        }
        if (key == "Name") {
            // Lower is better. For the keys de_DE and de, those tags rank 0 and 1, a plain Name 2,
            // and a foreign tag such as fr 3, which is where best_rank starts and so can't win.
            size_t rank = keys.size();
            if (!tag.empty()) {
                rank = keys.size() + 1;
                for (size_t k = 0; k < keys.size(); ++k)
                    if (tag == keys[k]) {
                        rank = k;
                        break;
                    }
            }
            if (rank < best_rank) {
                best_rank = rank;
                e.name = unescape_value(value, false);
            }
            continue;
        }
        // A tagged key other than Name is a translation, and must not overwrite the plain value:
        // Icon[de] leaves icon alone.
        if (!tag.empty())
            continue;
        if (key == "Type")
            e.type = unescape_value(value, false);
        else if (key == "Exec")
            e.exec = unescape_value(value, false);
        else if (key == "TryExec")
            e.try_exec = unescape_value(value, false);
        else if (key == "Icon")
            e.icon = unescape_value(value, false);
        else if (key == "Path")
            e.path = unescape_value(value, false);
        else if (key == "Hidden")
            e.hidden = is_true(value);
        else if (key == "NoDisplay")
            e.no_display = is_true(value);
        else if (key == "Terminal")
            e.terminal = is_true(value);
        else if (key == "OnlyShowIn") {
            // Presence is kept apart from the list: an OnlyShowIn without names shows the entry
            // nowhere, while a missing one sets no limit.
            e.has_only_show_in = true;
            e.only_show_in = split_list(value);
        } else if (key == "NotShowIn")
            e.not_show_in = split_list(value);
    }
    return e;
}

// Names are compared exactly, case included, and NotShowIn wins when both lists name the desktop.
// With no current desktop, an entry with OnlyShowIn is hidden and one without it is shown.
bool desktop_entry_shown_in(const DesktopEntry& entry, std::string_view current_desktops)
{
    const std::vector<std::string> current = split_nonempty(current_desktops, ':');
    auto listed = [&](const std::vector<std::string>& list) {
        for (const std::string& d : current)
            for (const std::string& n : list)
                if (d == n)
                    return true;
        return false;
    };
    if (entry.has_only_show_in && !listed(entry.only_show_in))
        return false;
    return !listed(entry.not_show_in);
}

// Words are cut before the codes are expanded, so a name or location with blanks stays inside one
// argument. After a false return args may hold old or partial contents and must not be used.
bool desktop_exec_arguments(const DesktopEntry& entry, std::string_view location, std::vector<std::string>& args,
                            std::string& error)
{
    // First the quoting: words at blanks, "..." with its four escapes.
    struct Word {
        std::string text;
        bool quoted = false;
    };
    std::vector<Word> words;
    const std::string_view exec = entry.exec;
    size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ' || exec[i] == '\t' || exec[i] == '\n') {
            ++i;
            continue;
        }
        Word w;
        // Quoted and bare pieces that touch form one word: a"b c"d is the word "ab cd".
        while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t' && exec[i] != '\n') {
            if (exec[i] != '"') {
                w.text += exec[i++];
                continue;
            }
            w.quoted = true;
            ++i;
            for (;;) {
                if (i >= exec.size()) {
                    error = "Exec has an unterminated quote";
                    return false;
                }
                const char c = exec[i];
                if (c == '"') {
                    ++i;
                    break;
                }
                // Before any other character the backslash is an ordinary one and stays in the
                // word.
                if (c == '\\' && i + 1 < exec.size() &&
                    (exec[i + 1] == '"' || exec[i + 1] == '`' || exec[i + 1] == '$' || exec[i + 1] == '\\')) {
                    w.text += exec[i + 1];
                    i += 2;
                    continue;
                }
                w.text += c;
                ++i;
            }
        }
        words.push_back(std::move(w));
    }

    // Then the field codes, word by word.
    args.clear();
    for (const Word& w : words) {
        // A word that is exactly %i is the one case that yields two arguments. Inside a longer
        // word the code is dropped with the file codes below.
        if (w.text == "%i") {
            if (!entry.icon.empty()) {
                args.push_back("--icon");
                args.push_back(entry.icon);
            }
            continue;
        }
        std::string out;
        bool dropped = false;
        for (size_t k = 0; k < w.text.size(); ++k) {
            if (w.text[k] != '%') {
                out += w.text[k];
                continue;
            }
            if (k + 1 == w.text.size()) {
                error = "Exec ends in a lone %";
                return false;
            }
            const char code = w.text[++k];
            switch (code) {
            case '%': out += '%'; break;
            case 'c': out += entry.name; break;
            case 'k': out += location; break;
            case 'f': case 'F': case 'u': case 'U':
            case 'd': case 'D': case 'n': case 'N': case 'v': case 'm': case 'i':
                dropped = true;
                break;
            default:
                error = std::string("Exec has an unknown field code %") + code;
                return false;
            }
        }
        // A bare %f leaves no argument at all, while a quoted "%f" leaves an empty one. --file=%f
        // is kept as --file= because text remains.
        if (out.empty() && dropped && !w.quoted)
            continue;
        args.push_back(std::move(out));
    }
    // An empty first argument is refused too, as when Exec starts with %c and the entry has no
    // name.
    if (args.empty() || args.front().empty()) {
        error = "Exec names no program";
        return false;
    }
    return true;
}

std::string posix_command_line(const std::vector<std::string>& args)
{
    std::string out;
    for (const std::string& a : args) {
        if (!out.empty())
            out += ' ';
        // An empty argument is never bare and comes out as '', so the number of arguments is kept.
        bool bare = !a.empty();
        for (char c : a)
            bare = bare && shell_safe(c);
        // Lower case, so that .EXE is caught as well. An argument with it anywhere goes through
        // the quoting loop, even if its characters could all stay bare.
        std::string content;
        for (char c : a)
            content += ascii_lower(c);
        if (bare && content.find(".exe") == std::string::npos) {
            out += a;
            continue;
        }
        out += '\'';
        // Kept apart from out, whose added quotes would hide the endings looked for below.
        // game.exe becomes 'game.exe''' and %space% becomes '%spa''ce%', which the shell reads
        // back unchanged.
        std::string written;  // this argument's characters so far
        for (char c : a) {
            if (c == '\'') {
                // Nothing can be escaped inside single quotes, so the quote is closed, an escaped
                // one written and a new one opened: it's becomes 'it'\''s'.
                out += "'\\''";
            } else {
                out += c;
            }
            written += c;
            // ".exe" before a blank, or "%space%", would mean something to
            // the launcher: an empty '' pair splits them in the text only.
            if (ends_with_ignoring_ascii_case(written, ".exe") || ends_with_ignoring_ascii_case(written, "%spa"))
                out += "''";
        }
        out += '\'';
    }
    return out;
}
