// The stores' JSON files (Epic's manifests, GOG's .info, Heroic's lists),
// read with the configuration's own JSON reader: the members of an object and
// the elements of an array visited in order, each value taken when it has the
// type wanted and skipped otherwise. No tree is built; nesting beyond what a
// caller asks for is skipped without recursion. Pure.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/json_reader.h"

class JsonWalk {
public:
    explicit JsonWalk(std::string_view text);

    // Each member of the object at the cursor: `member(key)` must take its
    // value with one of these calls. A value that is no object is skipped.
    bool object(const std::function<bool(const std::string& key)>& member);
    // Each element of the array at the cursor; a value that is no array is skipped.
    bool array(const std::function<bool()>& element);
    // A string into `out`, a boolean into `out`; any other value is skipped
    // and `out` left as it was.
    bool string(std::string& out);
    bool boolean(bool& out);
    bool skip();

private:
    // The items of an object or array, the cursor on its opening bracket:
    // `item` reads each, commas between them, `close` after the last.
    bool items(char close, JsonCode eof, JsonCode expected, const std::function<bool()>& item);
    friend bool json_walk_document(std::string_view, const std::function<bool(JsonWalk&)>&, std::string&);
    JsonError error_;
    JsonReader r_;
};

// The whole text (a UTF-8 byte-order mark allowed) through `read`, which takes
// its one value; only white space may follow. False with the reader's message
// and position ("expected `,` or `}` at line 3 column 5"), or when the text is
// not UTF-8.
bool json_walk_document(std::string_view text, const std::function<bool(JsonWalk&)>& read, std::string& error);
