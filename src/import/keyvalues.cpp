/*
 * Turns KeyValues text into a tree in one pass, without recursion. A lexer hands out one token at
 * a time, and the parser pairs each key with the value or block after it, keeping a stack of the
 * blocks still open. The first error ends the parse with ok left false, and the nodes read until
 * then stay in the result, so callers must test ok first. The lookup functions scan one level of
 * the finished tree and return pointers into it, which last only as long as that tree is
 * unchanged.
 */
#include "import/keyvalues.h"

#include "import/strings.h"

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

struct Lexer {
    std::string_view text;
    size_t i = 0;

    enum class Token { End, Open, Close, String, Condition, Error };

    // Skips white space and // comments.
    void skip()
    {
        while (i < text.size()) {
            if (is_space(text[i])) {
                ++i;
            } else if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
                while (i < text.size() && text[i] != '\n')
                    ++i;
            } else {
                return;
            }
        }
    }

    // Fills `out` for a String only and `error` for an Error only. Braces, conditions and the end
    // leave the text of `out` unspecified for the caller.
    Token next(std::string& out, std::string& error)
    {
        skip();
        if (i >= text.size())
            return Token::End;
        const char c = text[i];
        if (c == '{') {
            ++i;
            return Token::Open;
        }
        if (c == '}') {
            ++i;
            return Token::Close;
        }
        out.clear();
        if (c == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                // A backslash that is the very last byte has nothing to escape; it is taken as a
                // plain character and the string is then reported as unterminated.
                if (text[i] == '\\' && i + 1 < text.size()) {
                    const char e = text[i + 1];
                    // Unknown escapes stay as written: Windows paths in old
                    // files are not always doubled.
                    if (e == '"' || e == '\\')
                        out += e;
                    else if (e == 'n')
                        out += '\n';
                    else if (e == 't')
                        out += '\t';
                    else {
                        // So "D:\Steam" and "D:\\Steam" both come out as D:\Steam.
                        out += '\\';
                        out += e;
                    }
                    i += 2;
                } else {
                    out += text[i++];
                }
            }
            if (i >= text.size()) {
                error = "unterminated string";
                return Token::Error;
            }
            ++i;
            return Token::String;
        }
        if (c == '[') {  // a platform condition such as [$WIN32]: not a key or value
            const size_t close = text.find(']', i);
            if (close == std::string_view::npos) {
                error = "unterminated condition";
                return Token::Error;
            }
            i = close + 1;
            return Token::Condition;
        }
        // The first character is known to be none of the stop characters, so at least one is
        // consumed and the lexer moves on. Inside a bare word neither '[' nor '//' ends it: a//b
        // is one token.
        while (i < text.size() && !is_space(text[i]) && text[i] != '"' && text[i] != '{' && text[i] != '}')
            out += text[i++];
        return Token::String;
    }
};

}  // namespace

KvResult parse_keyvalues(std::string_view text)
{
    KvResult result;
    // The blocks being filled, innermost last. A parent's vector is not
    // touched while a child of it is open, so these pointers stay valid.
    std::vector<std::vector<KvNode>*> open{&result.nodes};
    Lexer lex{text};
    std::string token, value;
    for (;;) {
        Lexer::Token t = lex.next(token, result.error);
        if (t == Lexer::Token::Condition)
            continue;
        if (t == Lexer::Token::Error)
            return result;
        if (t == Lexer::Token::End) {
            // The root list is the bottom entry and is not popped, so a size of 1 means that no
            // block is open.
            if (open.size() != 1) {
                result.error = "unbalanced braces: a block is not closed";
                return result;
            }
            result.ok = true;
            return result;
        }
        if (t == Lexer::Token::Close) {
            if (open.size() == 1) {
                result.error = "unbalanced braces: '}' without a block";
                return result;
            }
            open.pop_back();
            continue;
        }
        if (t == Lexer::Token::Open) {
            result.error = "a block without a key";
            return result;
        }
        // A key: a value or a block follows.
        KvNode node;
        // The moved-from token can be reused, because the lexer clears its output before it fills
        // it again.
        node.key = std::move(token);
        Lexer::Token v;
        // A condition may also stand between a key and its block, so it is passed over here as
        // well as after a value.
        do
            v = lex.next(value, result.error);
        while (v == Lexer::Token::Condition);
        if (v == Lexer::Token::Error)
            return result;
        if (v == Lexer::Token::String) {
            node.value = std::move(value);
            open.back()->push_back(std::move(node));
            continue;
        }
        if (v != Lexer::Token::Open) {
            result.error = "key \"" + node.key + "\" has no value";
            return result;
        }
        // The root counts in open.size(), so with a limit of 64 the 64th nested block sees a size
        // of 64 and is accepted, and the 65th sees 65 and is refused.
        if (open.size() > kv_max_depth) {
            result.error = "blocks nested more than " + std::to_string(kv_max_depth) + " deep";
            return result;
        }
        node.is_block = true;
        open.back()->push_back(std::move(node));
        // The address is taken after the push, which may have moved the siblings. Those are closed
        // blocks, so no pointer on the stack leads into them.
        open.push_back(&open.back()->back().children);
    }
}

const KvNode* kv_find(const std::vector<KvNode>& nodes, std::string_view key)
{
    for (const KvNode& n : nodes)
        if (equal_ignoring_ascii_case(n.key, key))
            return &n;
    return nullptr;
}

const std::string* kv_value(const std::vector<KvNode>& nodes, std::string_view key)
{
    // Only the first match counts: when it is a block the answer is null, even if a later pair
    // with the same key holds a value.
    const KvNode* n = kv_find(nodes, key);
    return n && !n->is_block ? &n->value : nullptr;
}
