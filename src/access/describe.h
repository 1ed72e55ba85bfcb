// The accessible view of the launcher's screen, made from the state the
// screens draw: the menu's entries, or the search text and the list's rows,
// with the highlighted one. Made only when asked (a client listens), and
// anew only when the screen changed; a row's name and state are read only
// when a client asks for that row.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "config/config.h"
#include "platform/accessibility.h"
#include "screens/screens.h"

// "no results", "1 result", "12 results".
std::string count_text(size_t count);
// "3 of 12" for the index 2 of 12 rows.
std::string position_text(size_t index, size_t count);

class ScreenDescriber {
public:
    // The view of the screen as `state` leaves it after a frame: its
    // highlighted row is the one Enter would start in the next. Nothing when
    // it is the view made last. `config` must outlive the views.
    std::optional<AccessView> describe(const Config& config, const ScreenState& state, std::string_view window_name);

private:
    bool made_ = false;
    ViewMode mode_ = ViewMode::Menu;
    std::string search_text_;
    size_t highlighted_ = 0;
    std::shared_ptr<const AccessRows> rows_;
};
