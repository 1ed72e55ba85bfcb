// What a screen reader is told about the window, and the system's part that
// tells it: AT-SPI through ATK objects of ours (accessibility_atk.cpp, loaded
// at run time) and MSAA (accessibility_win32.cpp). The views come from the
// application (src/access); this part only shows them to the system's clients.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/keyboard.h"

// One row of a list, or one entry of the menu.
struct AccessRow {
    std::string name;         // as drawn, without its pictograph
    std::string description;  // its kind on the All list, position, "missing": "Tool, 3 of 12, missing"
    bool missing = false;
};

// The rows of a view, read when a client asks for them: a long list costs
// nothing until then. Safe to read from any thread, until access_stop returns.
struct AccessRows {
    virtual ~AccessRows() = default;
    virtual size_t size() const = 0;
    virtual AccessRow row(size_t index) const = 0;
};

// The window as the frame just drawn left it: what Enter would start is the
// highlighted row of this view.
struct AccessView {
    static constexpr size_t no_row = static_cast<size_t>(-1);
    std::string window_name;
    std::string screen_name;  // "Menu", or the list's: "All", "Games", ...
    bool menu = true;         // the menu's entries, or a list with its search field
    std::string search_text;  // lists only
    std::string count;        // lists only: "12 results", "1 result", "no results"
    std::string list_name;    // what the list is called, its count included: "All, 12 results"; "Menu"
    std::shared_ptr<const AccessRows> rows;  // never null
    size_t highlighted = no_row;             // into rows; no_row when there is none
};

// Starts listening for the system's clients on the window, off the caller's
// path: nothing here waits on a bus or a client. Where there is no
// accessibility bus, or no screen reader has said it runs, nothing happens.
// Clients are answered without the window's loop, which may sleep meanwhile.
void access_start(const NativeWindow& window);

// True once a client may be listening: only then are views worth making.
// Cheap; called every frame.
bool access_listening();

// The view of the frame just drawn, when it differs from the last one shown.
void access_show(AccessView view);

// Stops answering (before the window and what the views read are gone).
void access_stop();
