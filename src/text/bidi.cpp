/*
 * Resolves the embedding level of every character by the Unicode Bidirectional Algorithm and turns
 * levels into left-to-right display order. Both bidi_levels overloads build a Paragraph, which
 * pairs the isolates once and then handles the text one paragraph at a time: explicit levels, run
 * sequences, weak types, brackets, neutrals, implicit levels and finally the line's white space.
 * The steps share two class arrays, one rewritten as rules apply and one kept as given, so their
 * order matters. bidi_visual_order works separately, on finished levels.
 */
#include "text/bidi.h"

#include <algorithm>
#include <iterator>

namespace {

// A range reaches up to the next entry's first, so the table must be sorted by first and needs no
// end values.
struct ClassRange {
    char32_t first;
    BidiClass value;
};

// Must be sorted by code_point, since bracket_of searches by halving.
struct BracketEntry {
    char32_t code_point, pair;
    bool opening;
};

#include "text/bidi_table.inc"

using C = BidiClass;
// Highest level that explicit codes may open. The implicit rules can still lift a character to
// 126, from 124 by two or from 125 by one.
constexpr int max_depth = 125;
constexpr size_t max_bracket_stack = 63;

bool is_isolate_initiator(C c) { return c == C::LRI || c == C::RLI || c == C::FSI; }
// Formatting characters that take no part in the run sequences. They keep their index, so levels
// still line up with the input, and end up marked bidi_removed.
bool is_removed(C c)
{
    return c == C::LRE || c == C::LRO || c == C::RLE || c == C::RLO || c == C::PDF || c == C::BN;
}
// Neutral or isolate formatting character, as rules N1 and N2 see them.
bool is_ni(C c)
{
    return c == C::B || c == C::S || c == C::WS || c == C::ON || is_isolate_initiator(c) || c == C::PDI;
}
// Odd levels read right to left, even ones left to right.
C direction_of(uint8_t level) { return (level & 1) ? C::R : C::L; }

const BracketEntry* bracket_of(char32_t cp)
{
    const auto* end = std::end(k_brackets);
    const auto* it = std::lower_bound(std::begin(k_brackets), end, cp,
                                      [](const BracketEntry& e, char32_t c) { return e.code_point < c; });
    // lower_bound stops at the first entry not below cp, which may be a different bracket, hence
    // the equality test.
    return it != end && it->code_point == cp ? it : nullptr;
}

// Angle brackets U+2329/U+232A are canonically U+3008/U+3009.
char32_t canonical_bracket(char32_t cp)
{
    if (cp == 0x2329)
        return 0x3008;
    if (cp == 0x232A)
        return 0x3009;
    return cp;
}

// Holds the state of one resolution. The text is only viewed, so it must outlive run, and run may
// be called once because it moves the levels out.
class Paragraph {
public:
    Paragraph(std::vector<C> classes, std::u32string_view text) : types_(std::move(classes)), text_(text)
    {
        // Copied before any rule rewrites types_. Later steps ask original_ what a character
        // really was, for example an isolate initiator that an override has turned into R.
        original_ = types_;
        levels_.assign(types_.size(), 0);
        match_isolates();
    }

    BidiLevels run(BidiDirection direction)
    {
        BidiLevels out;
        const size_t n = types_.size();
        // Each paragraph separator ends a paragraph; each paragraph finds its own level.
        size_t start = 0;
        bool first = true;
        // Empty input still makes one pass, so out.paragraph gets a value even though there are no
        // levels.
        while (start < n || (first && n == 0)) {
            size_t end = start;
            while (end < n && original_[end] != C::B)
                ++end;
            if (end < n)
                ++end;  // the separator belongs to its paragraph
            uint8_t level = 0;
            if (direction == BidiDirection::RightToLeft)
                level = 1;
            else if (direction == BidiDirection::Auto)
                level = first_strong(start, end) == C::R ? 1 : 0;
            // Only the first paragraph's level is reported; later ones show only in their
            // characters' levels.
            if (first)
                out.paragraph = level;
            first = false;
            resolve(start, end, level);
            start = end;
        }
        out.levels = std::move(levels_);
        return out;
    }

private:
    std::vector<C> types_, original_;
    std::u32string_view text_;
    // embedding_ is a snapshot of levels_ taken after the explicit rules and before the implicit
    // ones.
    std::vector<uint8_t> levels_, embedding_;
    std::vector<size_t> matching_pdi_;        // per isolate initiator: its PDI or npos
    std::vector<bool> matched_pdi_;           // a PDI that closes an initiator
    static constexpr size_t npos = static_cast<size_t>(-1);

    // BD9, within each paragraph.
    void match_isolates()
    {
        const size_t n = types_.size();
        matching_pdi_.assign(n, npos);
        matched_pdi_.assign(n, false);
        std::vector<size_t> open;
        for (size_t i = 0; i < n; ++i) {
            if (is_isolate_initiator(types_[i])) {
                open.push_back(i);
            } else if (types_[i] == C::PDI && !open.empty()) {
                // The innermost open initiator closes first: in RLI LRI PDI PDI, index 1 pairs
                // with 2 and index 0 with 3. A PDI with nothing open stays unmatched.
                matching_pdi_[open.back()] = i;
                matched_pdi_[i] = true;
                open.pop_back();
            } else if (types_[i] == C::B) {
                // An isolate cannot reach past its paragraph, so initiators still open here keep
                // npos.
                open.clear();
            }
        }
    }

    // P2, P3: R for R or AL first, L for L first or none; isolates skipped.
    C first_strong(size_t from, size_t end) const
    {
        // Reads types_, so it must run before explicit_levels rewrites the range it is given.
        for (size_t i = from; i < end; ++i) {
            const C c = types_[i];
            if (c == C::L)
                return C::L;
            if (c == C::R || c == C::AL)
                return C::R;
            if (is_isolate_initiator(c)) {
                // An isolate not closed inside the range hides the rest of it, so no strong
                // character can follow. Callers test only for R, which makes ON count as left to
                // right.
                if (matching_pdi_[i] == npos || matching_pdi_[i] >= end)
                    return C::ON;
                // Jumps to the PDI; the loop's increment then steps past it.
                i = matching_pdi_[i];
            }
            if (c == C::B)
                break;
        }
        return C::ON;
    }

    void resolve(size_t start, size_t end, uint8_t paragraph)
    {
        explicit_levels(start, end, paragraph);
        embedding_ = levels_;  // sos and eos look at these, not at levels resolved meanwhile
        for (const std::vector<size_t>& sequence : run_sequences(start, end, paragraph))
            resolve_sequence(sequence, start, end, paragraph);
        line_levels(start, end, paragraph);
    }

    // X1-X8.
    void explicit_levels(size_t start, size_t end, uint8_t paragraph)
    {
        struct Entry {
            uint8_t level;
            C override;  // ON for none
            bool isolate;
        };
        // The bottom entry carries the paragraph level and is never popped, so stack.back() is
        // valid throughout.
        std::vector<Entry> stack{{paragraph, C::ON, false}};
        int overflow_isolates = 0, overflow_embeddings = 0, valid_isolates = 0;
        for (size_t i = start; i < end; ++i) {
            C& t = types_[i];
            // A reference into the vector: pushing or popping invalidates it, so each case
            // finishes with top before changing the stack, and the PDI case reads stack.back()
            // afresh.
            const Entry& top = stack.back();
            switch (t) {
            case C::RLE: case C::LRE: case C::RLO: case C::LRO: {
                const bool rtl = t == C::RLE || t == C::RLO;
                // Next odd or next even level above the current one: from 0, right to left gives 1
                // and left to right 2; from 1 they give 3 and 2.
                const int level = rtl ? (top.level + 1) | 1 : (top.level + 2) & ~1;
                levels_[i] = top.level;
                // A code that would go too deep is counted instead of pushed, so that its PDF can
                // be cancelled out. Inside an overflowed isolate it isn't even counted, because
                // the isolate's PDI ends it.
                if (level <= max_depth && overflow_isolates == 0 && overflow_embeddings == 0)
                    stack.push_back({static_cast<uint8_t>(level),
                                     t == C::RLO ? C::R : t == C::LRO ? C::L : C::ON, false});
                else if (overflow_isolates == 0)
                    ++overflow_embeddings;
                break;
            }
            case C::RLI: case C::LRI: case C::FSI: {
                levels_[i] = top.level;
                bool rtl = t == C::RLI;
                if (t == C::FSI) {
                    // FSI takes its direction from its own content, up to its PDI or the
                    // paragraph's end. That content lies ahead of i, so its types are still
                    // unchanged.
                    const size_t close = matching_pdi_[i] == npos ? end : matching_pdi_[i];
                    rtl = first_strong(i + 1, close) == C::R;
                }
                // Must follow the tests of t above, since t refers to the stored type and this
                // overwrites it.
                if (top.override != C::ON)
                    t = top.override;
                const int level = rtl ? (top.level + 1) | 1 : (top.level + 2) & ~1;
                if (level <= max_depth && overflow_isolates == 0 && overflow_embeddings == 0) {
                    ++valid_isolates;
                    // Content of an isolate starts with no override, whatever surrounds it.
                    stack.push_back({static_cast<uint8_t>(level), C::ON, true});
                } else {
                    ++overflow_isolates;
                }
                break;
            }
            case C::PDI:
                if (overflow_isolates > 0) {
                    --overflow_isolates;
                } else if (valid_isolates > 0) {
                    // Closing an isolate also closes embeddings left open inside it, both counted
                    // and pushed. valid_isolates above zero guarantees that the loop meets an
                    // isolate entry.
                    overflow_embeddings = 0;
                    while (!stack.back().isolate)
                        stack.pop_back();
                    stack.pop_back();
                    --valid_isolates;
                }
                // Read after popping, so the PDI gets the level outside the isolate, the same as
                // its initiator.
                levels_[i] = stack.back().level;
                if (stack.back().override != C::ON)
                    t = stack.back().override;
                break;
            case C::PDF:
                levels_[i] = top.level;
                // Within an overflowed isolate a PDF has no effect. Otherwise it cancels an
                // overflowed embedding first, and pops only an embedding, never an isolate or the
                // bottom entry.
                if (overflow_isolates > 0) {
                } else if (overflow_embeddings > 0) {
                    --overflow_embeddings;
                } else if (!top.isolate && stack.size() >= 2) {
                    stack.pop_back();
                }
                break;
            case C::B:
                levels_[i] = paragraph;
                break;
            case C::BN:
                levels_[i] = top.level;
                break;
            default:
                levels_[i] = top.level;
                if (top.override != C::ON)
                    t = top.override;
                break;
            }
        }
    }

    // BD13, X10: level runs of the characters X9 keeps, chained across isolates.
    std::vector<std::vector<size_t>> run_sequences(size_t start, size_t end, uint8_t) const
    {
        // For L RLI L PDI L at paragraph level 0 the levels are 0 0 1 0 0. The runs are {0,1}, {2}
        // and {3,4}, and the sequences become {0,1,3,4} and {2}.
        std::vector<std::vector<size_t>> runs;
        for (size_t i = start; i < end; ++i) {
            if (is_removed(original_[i]))
                continue;
            if (runs.empty() || levels_[runs.back().back()] != levels_[i] || !last_kept_was(runs.back().back(), i))
                runs.push_back({});
            runs.back().push_back(i);
        }
        // Runs that start with a matched PDI join the sequence of its initiator.
        std::vector<std::vector<size_t>> sequences;
        std::vector<bool> used(runs.size(), false);
        for (size_t r = 0; r < runs.size(); ++r) {
            // A run that opens with a matched PDI is picked up by the chain from its initiator, so
            // it must not start a sequence of its own.
            if (used[r] || (original_[runs[r].front()] == C::PDI && matched_pdi_[runs[r].front()]))
                continue;
            std::vector<size_t> sequence;
            size_t current = r;
            for (;;) {
                used[current] = true;
                sequence.insert(sequence.end(), runs[current].begin(), runs[current].end());
                const size_t last = runs[current].back();
                // original_ is needed here because an override may have replaced the initiator's
                // type.
                if (!is_isolate_initiator(original_[last]) || matching_pdi_[last] == npos)
                    break;
                const size_t pdi = matching_pdi_[last];
                size_t next = current + 1;
                while (next < runs.size() && runs[next].front() != pdi)
                    ++next;
                if (next == runs.size())
                    break;
                current = next;
            }
            sequences.push_back(std::move(sequence));
        }
        // Runs of a matched PDI whose initiator lies outside this paragraph cannot occur.
        return sequences;
    }

    // True when only removed characters lie between a and b.
    bool last_kept_was(size_t a, size_t b) const
    {
        for (size_t k = a + 1; k < b; ++k)
            if (!is_removed(original_[k]))
                return false;
        return true;
    }

    // Applies the weak, bracket, neutral and implicit rules to one sequence. Each loop relies on
    // the types left by the one before, so they cannot be reordered.
    void resolve_sequence(const std::vector<size_t>& seq, size_t start, size_t end, uint8_t paragraph)
    {
        // Each kept character belongs to one sequence, so this level is still the explicit one,
        // and the same for the whole sequence.
        const uint8_t level = levels_[seq.front()];
        // sos and eos from the levels beside the sequence (removed characters skipped).
        uint8_t before = paragraph, after = paragraph;
        for (size_t k = seq.front(); k > start;) {
            --k;
            if (!is_removed(original_[k])) {
                before = embedding_[k];
                break;
            }
        }
        const size_t last = seq.back();
        // A sequence that ends in an initiator has no PDI to continue with, so its end is judged
        // against the paragraph level.
        if (!is_isolate_initiator(original_[last])) {
            for (size_t k = last + 1; k < end; ++k)
                if (!is_removed(original_[k])) {
                    after = embedding_[k];
                    break;
                }
        }
        // The higher of the two levels decides the boundary: a level 1 sequence beside level 0
        // text sees R there.
        const C sos = direction_of(std::max(level, before));
        const C eos = direction_of(std::max(level, after));
        const size_t n = seq.size();
        auto type = [&](size_t k) -> C& { return types_[seq[k]]; };

        // W1.
        for (size_t k = 0; k < n; ++k)
            if (type(k) == C::NSM) {
                // Going forward lets a row of marks inherit through one another, all from the same
                // base.
                if (k == 0)
                    type(k) = sos;
                else
                    type(k) = (is_isolate_initiator(type(k - 1)) || type(k - 1) == C::PDI) ? C::ON : type(k - 1);
            }
        // W2, W3.
        C strong = sos;
        for (size_t k = 0; k < n; ++k) {
            C& t = type(k);
            if (t == C::L || t == C::R || t == C::AL)
                strong = t;
            else if (t == C::EN && strong == C::AL)
                t = C::AN;
        }
        // Separate from the loop above, which has to tell AL from R: after AL a European number
        // becomes AN, after R it stays EN.
        for (size_t k = 0; k < n; ++k)
            if (type(k) == C::AL)
                type(k) = C::R;
        // W4.
        for (size_t k = 1; k + 1 < n; ++k) {
            // Only a single separator between like numbers joins them: EN CS EN becomes all EN,
            // while in EN CS CS EN neither separator has numbers on both sides.
            const C prev = type(k - 1), next = type(k + 1);
            if (type(k) == C::ES && prev == C::EN && next == C::EN)
                type(k) = C::EN;
            else if (type(k) == C::CS && prev == next && (prev == C::EN || prev == C::AN))
                type(k) = prev;
        }
        // W5.
        for (size_t k = 0; k < n; ++k) {
            if (type(k) != C::ET)
                continue;
            size_t e = k;
            while (e < n && type(e) == C::ET)
                ++e;
            // One European number on either side converts the whole row, so ET ET EN and EN ET ET
            // both become all EN.
            const bool number = (k > 0 && type(k - 1) == C::EN) || (e < n && type(e) == C::EN);
            if (number)
                for (size_t j = k; j < e; ++j)
                    type(j) = C::EN;
            k = e - 1;
        }
        // W6.
        for (size_t k = 0; k < n; ++k)
            if (type(k) == C::ES || type(k) == C::ET || type(k) == C::CS)
                type(k) = C::ON;
        // W7.
        strong = sos;
        // Numbers after L join the left-to-right text, which keeps them from being raised by the
        // implicit rules.
        for (size_t k = 0; k < n; ++k) {
            C& t = type(k);
            if (t == C::L || t == C::R)
                strong = t;
            else if (t == C::EN && strong == C::L)
                t = C::L;
        }

        // Has to precede the neutral rules, which would otherwise settle brackets like any other
        // neutral.
        resolve_brackets(seq, sos, level);

        // N1, N2.
        for (size_t k = 0; k < n; ++k) {
            if (!is_ni(type(k)))
                continue;
            size_t e = k;
            while (e < n && is_ni(type(e)))
                ++e;
            // What remains beside a neutral row is L, R, EN or AN, and numbers count as R here.
            auto strong_of = [](C c) { return c == C::L ? C::L : C::R; };
            const C lead = k == 0 ? sos : strong_of(type(k - 1));
            const C trail = e == n ? eos : strong_of(type(e));
            // Sides that agree pull the neutrals along; otherwise they take the embedding
            // direction. Between R and EN a space becomes R.
            const C value = lead == trail ? lead : direction_of(level);
            for (size_t j = k; j < e; ++j)
                type(j) = value;
            k = e - 1;
        }
        // I1, I2.
        for (size_t k = 0; k < n; ++k) {
            uint8_t& l = levels_[seq[k]];
            const C t = type(k);
            // R WS EN EN at level 0 has become R R EN EN by now, giving levels 1 1 2 2.
            if ((l & 1) == 0)
                l = static_cast<uint8_t>(l + (t == C::R ? 1 : (t == C::AN || t == C::EN) ? 2 : 0));
            else if (t == C::L || t == C::EN || t == C::AN)
                l = static_cast<uint8_t>(l + 1);
        }
    }

    // BD16 and N0.
    void resolve_brackets(const std::vector<size_t>& seq, C sos, uint8_t level)
    {
        // The overload that takes only classes has no characters to look up, so its brackets are
        // treated as plain neutrals.
        if (text_.empty())
            return;
        const size_t n = seq.size();
        struct Open {
            char32_t closing;
            size_t at;
        };
        std::vector<Open> stack;
        std::vector<std::pair<size_t, size_t>> pairs;
        for (size_t k = 0; k < n; ++k) {
            // A bracket given a direction by an override is no longer ON and forms no pair.
            if (types_[seq[k]] != C::ON)
                continue;
            const BracketEntry* bracket = bracket_of(text_[seq[k]]);
            if (!bracket)
                continue;
            if (bracket->opening) {
                // A full stack ends the search; pairs found so far are still resolved.
                if (stack.size() == max_bracket_stack)
                    break;
                // Both sides are reduced to the canonical form, so U+2329 can be closed by U+3009.
                stack.push_back({canonical_bracket(bracket->pair), k});
            } else {
                const char32_t self = canonical_bracket(text_[seq[k]]);
                for (size_t s = stack.size(); s > 0; --s)
                    if (stack[s - 1].closing == self) {
                        pairs.emplace_back(stack[s - 1].at, k);
                        // Drops the matched opening and the unclosed ones above it: in ( [ ) ] the
                        // round pair forms and the last bracket finds no partner.
                        stack.resize(s - 1);
                        break;
                    }
            }
        }
        // Pairs were found in order of closing. They are resolved by opening position, so an outer
        // pair is settled before the ones inside it can look back at it.
        std::sort(pairs.begin(), pairs.end());
        const C embedding = direction_of(level);
        auto strong_of = [&](size_t k) {
            const C t = types_[seq[k]];
            if (t == C::L)
                return C::L;
            if (t == C::R || t == C::EN || t == C::AN)
                return C::R;
            return C::ON;
        };
        for (const auto& [open, close] : pairs) {
            bool same = false, opposite = false;
            for (size_t k = open + 1; k < close; ++k) {
                const C s = strong_of(k);
                same = same || s == embedding;
                opposite = opposite || (s != C::ON && s != embedding);
            }
            C value = C::ON;
            // One strong character of the embedding direction inside the pair is enough, even if
            // the opposite one is there too.
            if (same) {
                value = embedding;
            } else if (opposite) {
                C context = sos;
                // With only the opposite direction inside, the nearest strong type before the
                // opening decides, or sos if there is none. At level 1, L ( L ) makes the brackets
                // L, but R ( L ) makes them R.
                for (size_t k = open; k > 0;) {
                    --k;
                    if (strong_of(k) != C::ON) {
                        context = strong_of(k);
                        break;
                    }
                }
                value = context != embedding ? context : embedding;
            }
            // Nothing strong inside: the pair is left to the neutral rules.
            if (value == C::ON)
                continue;
            for (size_t k : {open, close}) {
                types_[seq[k]] = value;
                // Marks after the bracket follow it.
                for (size_t j = k + 1; j < n && original_[seq[j]] == C::NSM; ++j)
                    types_[seq[j]] = value;
            }
        }
    }

    // L1 (the line is the paragraph), and the removed characters marked.
    void line_levels(size_t start, size_t end, uint8_t paragraph)
    {
        // Starts true because the end of the paragraph acts like a separator for the white space
        // before it. Scanning backwards lets one flag carry that state.
        bool trailing = true;  // within white space that runs to a separator or the end
        for (size_t i = end; i > start;) {
            --i;
            const C c = original_[i];
            if (c == C::S || c == C::B) {
                levels_[i] = paragraph;
                trailing = true;
            } else if (c == C::WS || is_isolate_initiator(c) || c == C::PDI || is_removed(c)) {
                if (trailing)
                    levels_[i] = paragraph;
            } else {
                trailing = false;
            }
        }
        // Comes after the loop above, which would otherwise overwrite the mark on trailing removed
        // characters with the paragraph level.
        for (size_t i = start; i < end; ++i)
            if (is_removed(original_[i]))
                levels_[i] = bidi_removed;
    }
};

}  // namespace

BidiClass bidi_class(char32_t cp)
{
    // Finds the first range starting beyond cp; the one before it contains cp. A code point below
    // the first range gets L.
    const auto* it = std::upper_bound(std::begin(k_class_ranges), std::end(k_class_ranges), cp,
                                      [](char32_t c, const ClassRange& r) { return c < r.first; });
    return it == std::begin(k_class_ranges) ? BidiClass::L : std::prev(it)->value;
}

BidiLevels bidi_levels(const std::vector<BidiClass>& classes, BidiDirection direction)
{
    return Paragraph(classes, {}).run(direction);
}

BidiLevels bidi_levels(std::u32string_view text, BidiDirection direction)
{
    std::vector<BidiClass> classes(text.size());
    std::transform(text.begin(), text.end(), classes.begin(), bidi_class);
    return Paragraph(std::move(classes), text).run(direction);
}

std::vector<size_t> bidi_visual_order(const std::vector<uint8_t>& levels)
{
    // Holds logical indexes in display order; removed characters get no place, so it may be
    // shorter than levels.
    std::vector<size_t> order;
    uint8_t highest = 0, lowest_odd = 0xFF;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] == bidi_removed)
            continue;
        order.push_back(i);
        highest = std::max(highest, levels[i]);
        if (levels[i] & 1)
            lowest_odd = std::min(lowest_odd, levels[i]);
    }
    // With no odd level lowest_odd stays 0xFF and nothing is reversed. Levels 1 1 2 2 start as 0 1
    // 2 3, become 0 1 3 2 at level 2 and 2 3 1 0 at level 1, so the number reads forwards again.
    for (int level = highest; level >= lowest_odd && level > 0; --level) {
        for (size_t k = 0; k < order.size();) {
            if (levels[order[k]] < level) {
                ++k;
                continue;
            }
            // Extends over every neighbour at this level or higher, so deeper runs already
            // reversed are turned again as part of the outer one.
            size_t e = k;
            while (e < order.size() && levels[order[e]] >= level)
                ++e;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(k), order.begin() + static_cast<std::ptrdiff_t>(e));
            k = e;
        }
    }
    return order;
}
