#include "import/config_writer.h"

#include "config/json_reader.h"

#include <algorithm>

namespace {

// Where one value lies in the text: bytes [begin, end).
struct Span {
    size_t begin = 0, end = 0;
};

// A step towards a value: a key in the object form, the same record's
// position in the array form (every record may be written either way).
struct Step {
    std::string_view key;
    size_t index;
};

constexpr Step run_items_step{"run_items", 0}, settings_step{"settings", 1};
constexpr Step tools_step{"tools", 0}, games_step{"games", 1}, workspaces_step{"workspaces", 2};
constexpr Step paths_step{"paths", 1}, steam_step{"steam", 0};

// Past the value at the cursor and the comma after it, if any.
bool skip_element(JsonReader& r)
{
    if (!r.ignore_value())
        return false;
    if (r.skip_ws() == ',')
        ++r.p;
    return true;
}

// The value the steps lead to, in a text known to be valid JSON. False when
// one of them is absent (an optional key left out).
bool find_value(std::string_view text, std::initializer_list<Step> steps, Span& span)
{
    JsonError err;
    JsonReader r(text, err);
    for (const Step& step : steps) {
        const int c = r.skip_ws();
        bool found = false;
        if (c == '{') {
            ++r.p;
            while (r.skip_ws() == '"') {
                ++r.p;
                std::string_view key;
                if (!r.parse_key(key))
                    return false;
                r.skip_ws();
                ++r.p;  // ':'
                r.skip_ws();
                found = key == step.key;
                if (found || !skip_element(r))
                    break;
            }
        } else if (c == '[') {
            ++r.p;
            for (size_t i = 0; r.skip_ws() != ']' && r.peek() != -1; ++i) {
                found = i == step.index;
                if (found || !skip_element(r))
                    break;
            }
        }
        if (!found)
            return false;
    }
    r.skip_ws();
    span.begin = static_cast<size_t>(r.p - r.begin);
    if (!r.ignore_value())
        return false;
    span.end = static_cast<size_t>(r.p - r.begin);
    return true;
}

// The elements of the array at `array`.
std::vector<Span> array_elements(std::string_view text, Span array)
{
    std::vector<Span> elements;
    JsonError err;
    JsonReader r(text, err);
    r.p = r.begin + array.begin + 1;
    while (r.skip_ws() != ']' && r.peek() != -1) {
        Span e;
        e.begin = static_cast<size_t>(r.p - r.begin);
        if (!r.ignore_value())
            break;
        e.end = static_cast<size_t>(r.p - r.begin);
        elements.push_back(e);
        if (r.skip_ws() == ',')
            ++r.p;
    }
    return elements;
}

// The blanks and tabs that start the line holding `at`, and whether only
// they stand before it on that line.
std::string line_indent(std::string_view text, size_t at, bool& alone)
{
    size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
    start = (start == std::string_view::npos || at == 0) ? 0 : start + 1;
    size_t k = start;
    while (k < at && (text[k] == ' ' || text[k] == '\t'))
        ++k;
    alone = k == at;
    return std::string(text.substr(start, k - start));
}

// The file's own step of indentation: the indent of its first indented
// line; two blanks when no line is indented.
std::string indent_unit(std::string_view text)
{
    for (size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', nl + 1)) {
        size_t k = nl + 1;
        while (k < text.size() && (text[k] == ' ' || text[k] == '\t'))
            ++k;
        if (k > nl + 1 && k < text.size() && text[k] != '\n' && text[k] != '\r')
            return std::string(text.substr(nl + 1, k - nl - 1));
    }
    return "  ";
}

struct Style {
    std::string newline;  // "\n" or "\r\n", as the file has them
    std::string unit;     // one step of indentation
};

using Fields = std::vector<std::pair<const char*, const std::optional<std::string>*>>;

// One entry as a JSON object: on one line, or one key per line below `indent`.
std::string object_text(const Fields& fields, bool multiline, const std::string& indent, const Style& style)
{
    std::string out = multiline ? "{" : "{ ";
    bool first = true;
    for (const auto& [key, value] : fields) {
        if (!*value)
            continue;
        if (!first)
            out += multiline ? "," : ", ";
        first = false;
        if (multiline) {
            out += style.newline;
            out += indent;
            out += style.unit;
        }
        json_append_string(out, key);
        out += ": ";
        json_append_string(out, **value);
    }
    if (multiline) {
        out += style.newline;
        out += indent;
        out += "}";
    } else {
        out += " }";
    }
    return out;
}

struct Insertion {
    Span replace;  // the bytes replaced (empty: an insertion point)
    std::string text;
};

// The text that adds `objects` (made by `make(indent, multiline)`) to the array at `array`.
template <class Make>
Insertion append_to_array(std::string_view text, Span array, size_t count, bool multiline_default, const Style& style,
                          const Make& make)
{
    const std::vector<Span> elements = array_elements(text, array);
    Insertion ins;
    if (!elements.empty()) {
        const Span last = elements.back();
        bool alone = false;
        const std::string indent = line_indent(text, last.begin, alone);
        const bool multiline = text.substr(last.begin, last.end - last.begin).find('\n') != std::string_view::npos;
        ins.replace = {last.end, last.end};
        for (size_t i = 0; i < count; ++i) {
            ins.text += ',';
            if (alone) {
                ins.text += style.newline;
                ins.text += indent;
            } else {
                ins.text += ' ';
            }
            ins.text += make(i, indent, alone && multiline);
        }
        return ins;
    }
    // An empty array: its content is written anew, one step in from the line of its '['.
    bool alone = false;
    const std::string base = line_indent(text, array.begin, alone);
    const bool one_line_file = text.find('\n') == std::string_view::npos;
    ins.replace = array;
    ins.text = "[";
    for (size_t i = 0; i < count; ++i) {
        if (i)
            ins.text += ',';
        if (one_line_file) {
            ins.text += ' ';
            ins.text += make(i, std::string(), false);
        } else {
            ins.text += style.newline;
            ins.text += base + style.unit;
            ins.text += make(i, base + style.unit, multiline_default);
        }
    }
    ins.text += one_line_file ? " ]" : style.newline + base + "]";
    return ins;
}

std::string apply(std::string_view text, std::vector<Insertion> edits)
{
    // From the end backwards, so that earlier spans keep their places.
    std::sort(edits.begin(), edits.end(),
              [](const Insertion& a, const Insertion& b) { return a.replace.begin > b.replace.begin; });
    std::string out(text);
    for (const Insertion& e : edits)
        out.replace(e.replace.begin, e.replace.end - e.replace.begin, e.text);
    return out;
}

}  // namespace

bool add_to_config_text(std::string_view original, const Config& loaded, const ConfigAdditions& additions,
                        std::string& out, std::string& error)
{
    Style style;
    style.newline = original.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    style.unit = indent_unit(original);
    std::vector<Insertion> edits;
    Span span;

    if (!additions.tools.empty()) {
        if (!find_value(original, {run_items_step, tools_step}, span)) {
            error = "run_items.tools not found in the file";
            return false;
        }
        edits.push_back(append_to_array(original, span, additions.tools.size(), true, style,
                                        [&](size_t i, const std::string& indent, bool multiline) {
                                            const ToolEntry& t = additions.tools[i];
                                            const std::optional<std::string> name = t.name, check = t.validate_path,
                                                                             cmd = t.cmd;
                                            return object_text({{"name", &name}, {"validate_path", &check}, {"cmd", &cmd}},
                                                               multiline, indent, style);
                                        }));
    }
    if (!additions.games.empty()) {
        if (!find_value(original, {run_items_step, games_step}, span)) {
            error = "run_items.games not found in the file";
            return false;
        }
        edits.push_back(append_to_array(original, span, additions.games.size(), false, style,
                                        [&](size_t i, const std::string& indent, bool multiline) {
                                            const GameEntry& g = additions.games[i];
                                            const std::optional<std::string> name = g.name;
                                            return object_text({{"name", &name}, {"steam_appid", &g.steam_appid},
                                                                {"path", &g.path}},
                                                               multiline, indent, style);
                                        }));
    }
    if (additions.steam) {
        if (!find_value(original, {settings_step, paths_step, steam_step}, span)) {
            error = "settings.paths.steam not found in the file";
            return false;
        }
        Insertion ins;
        ins.replace = span;
        json_append_string(ins.text, *additions.steam);
        edits.push_back(std::move(ins));
    }
    out = apply(original, std::move(edits));

    // The launcher's own loader has the last word: the new text must load,
    // to what was there plus exactly what was added.
    ConfigResult again = parse_config(out);
    if (!again.config) {
        error = "the changed file would not load (" + render_config_error(again.error) + ")";
        return false;
    }
    Config expected = loaded;
    expected.run_items.tools.insert(expected.run_items.tools.end(), additions.tools.begin(), additions.tools.end());
    expected.run_items.games.insert(expected.run_items.games.end(), additions.games.begin(), additions.games.end());
    if (additions.steam)
        expected.settings.paths.steam = *additions.steam;
    if (dump_config(*again.config) != dump_config(expected)) {
        error = "the changed file would not load to the entries added";
        return false;
    }
    return true;
}

bool new_config_text(std::string_view example, const ConfigAdditions& additions, std::string& out, std::string& error)
{
    std::vector<Insertion> edits;
    for (const Step& list : {tools_step, games_step, workspaces_step}) {
        Span span;
        if (find_value(example, {run_items_step, list}, span))
            edits.push_back({span, "[]"});
    }
    const std::string emptied = apply(example, std::move(edits));
    ConfigResult base = parse_config(emptied);
    if (!base.config) {
        error = "the example configuration does not load (" + render_config_error(base.error) + ")";
        return false;
    }
    return add_to_config_text(emptied, *base.config, additions, out, error);
}
