// The Unicode Bidirectional Algorithm for one line of text: the embedding
// level of every character and the visual order they make. Tables generated
// by scripts/gen_bidi_table.py from Debian's unicode-data.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class BidiClass : uint8_t {
    L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON,
    LRE, LRO, RLE, RLO, PDF, LRI, RLI, FSI, PDI
};

BidiClass bidi_class(char32_t code_point);

// The paragraph's direction: from its first strong character, or given.
enum class BidiDirection : uint8_t { Auto, LeftToRight, RightToLeft };

// Level of a character that the algorithm removes (embedding controls,
// boundary neutrals such as the joiners): it has no place of its own.
constexpr uint8_t bidi_removed = 0xFF;

struct BidiLevels {
    uint8_t paragraph = 0;
    std::vector<uint8_t> levels;  // one per character, after rule L1
};

// Levels from classes alone (brackets are then never paired), or from the
// characters themselves.
BidiLevels bidi_levels(const std::vector<BidiClass>& classes, BidiDirection direction);
BidiLevels bidi_levels(std::u32string_view text, BidiDirection direction);

// Indices of the characters left to right (rule L2), removed ones left out.
std::vector<size_t> bidi_visual_order(const std::vector<uint8_t>& levels);
