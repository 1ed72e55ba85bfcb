// Adding entries to the text of a configuration without touching the rest:
// the user's bytes stay as they are, the new entries go at the end of
// run_items.tools and run_items.games in the file's own indentation and line
// ends, and the result is loaded with the launcher's own loader before it is
// given back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"

struct ConfigAdditions {
    std::vector<ToolEntry> tools;
    std::vector<GameEntry> games;
    std::optional<std::string> steam;  // a new settings.paths.steam
};

// `original` must load (the caller has loaded it); `loaded` is what it loaded
// to. On success `out` is the new text, which loads to `loaded` with the
// additions. False with the reason otherwise (nothing is then to be written).
bool add_to_config_text(std::string_view original, const Config& loaded, const ConfigAdditions& additions,
                        std::string& out, std::string& error);

// A configuration made from an example file's text: its settings kept, its
// entries replaced by the additions.
bool new_config_text(std::string_view example, const ConfigAdditions& additions, std::string& out, std::string& error);

// The example configuration built into the program (the one beside the
// launcher in the release: Windows command lines on Windows).
std::string_view builtin_example_config();
