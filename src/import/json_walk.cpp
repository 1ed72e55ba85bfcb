/*
 * Walks JSON text in place, handing values to callbacks instead of building a tree.
 * json_walk_document checks the encoding, runs the caller's callback on a JsonWalk, then requires
 * the end of input. Objects and arrays share one loop for brackets and commas, and the callbacks
 * call back into the same walker, so all of them advance one cursor. A false return stops every
 * level, and the error left in error_ becomes the message.
 */
#include "import/json_walk.h"

// error_ is declared before r_, so it is already constructed when the reader receives it.
JsonWalk::JsonWalk(std::string_view text) : r_(text, error_) {}

bool JsonWalk::items(char close, JsonCode eof, JsonCode expected, const std::function<bool()>& item)
{
    ++r_.p;  // the opening bracket
    // An empty container ends here without a call to `item`.
    if (r_.skip_ws() == close) {
        ++r_.p;
        return true;
    }
    for (;;) {
        if (!item())
            return false;
        const int c = r_.skip_ws();
        if (c == close) {
            ++r_.p;
            return true;
        }
        if (c != ',')
            return r_.fail_peek(c < 0 ? eof : expected);
        ++r_.p;
        // In `[true,]` the comma is consumed and `]` follows, so this reports a trailing comma
        // before `item` could run on the bracket.
        if (r_.skip_ws() == close)
            return r_.fail_peek(JsonCode::TrailingComma);
    }
}

bool JsonWalk::object(const std::function<bool(const std::string& key)>& member)
{
    if (r_.skip_ws() != '{')
        return r_.ignore_value();
    return items('}', JsonCode::EofWhileParsingObject, JsonCode::ExpectedObjectCommaOrEnd, [&] {
        int c = r_.skip_ws();
        if (c != '"')
            return r_.fail_peek(c < 0 ? JsonCode::EofWhileParsingObject : JsonCode::KeyMustBeAString);
        ++r_.p;
        std::string_view view;
        if (!r_.parse_key(view))
            return false;
        const std::string key(view);  // the reader reuses the key's buffer
        c = r_.skip_ws();
        if (c != ':')
            return r_.fail_peek(c < 0 ? JsonCode::EofWhileParsingObject : JsonCode::ExpectedColon);
        ++r_.p;
        return member(key);
    });
}

bool JsonWalk::array(const std::function<bool()>& element)
{
    if (r_.skip_ws() != '[')
        return r_.ignore_value();
    return items(']', JsonCode::EofWhileParsingList, JsonCode::ExpectedListCommaOrEnd, element);
}

bool JsonWalk::string(std::string& out)
{
    if (r_.skip_ws() != '"')
        return r_.ignore_value();
    ++r_.p;
    // Parsed into a local so that a failed parse leaves `out` untouched.
    std::string value;
    if (!r_.parse_str(value))
        return false;
    out = std::move(value);
    return true;
}

bool JsonWalk::boolean(bool& out)
{
    const int c = r_.skip_ws();
    if (c != 't' && c != 'f')
        return r_.ignore_value();
    // The first letter picks the word, so just the remaining letters are matched.
    ++r_.p;
    if (!r_.parse_ident(c == 't' ? "rue" : "alse"))
        return false;
    out = c == 't';
    return true;
}

bool JsonWalk::skip()
{
    return r_.ignore_value();
}

bool json_walk_document(std::string_view text, const std::function<bool(JsonWalk&)>& read, std::string& error)
{
    // Removed before the walk, so reported columns do not count the mark.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (!json_valid_utf8(text)) {
        error = "not UTF-8";
        return false;
    }
    JsonWalk walk(text);
    // The trailing check runs only after `read` succeeds, which keeps an earlier error from being
    // replaced.
    if (read(walk) && (walk.r_.skip_ws() < 0 || walk.r_.fail_peek(JsonCode::TrailingCharacters)))
        return true;
    json_locate(text, walk.error_);
    error = walk.error_.message + " at line " + std::to_string(walk.error_.line) + " column " +
            std::to_string(walk.error_.column);
    return false;
}
