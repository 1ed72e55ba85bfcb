// What each system's file provides to the portable part of the platform
// layer (platform_common.cpp). Not for use outside src/platform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// Maps a whole regular, non-empty file read-only; false when the system
// cannot (the caller then reads it).
bool map_whole_file(const std::string& path, FileView& view);

// A list such as PATH split at each separator; empty entries are kept.
std::vector<std::string> split_list(std::string_view list, char separator);

// Wakes the window's loop (typeahead_wake_with) for news it must act on
// while it sleeps: key events taken ahead, a later start's request, a screen
// reader come. Call it with no lock held: the wake goes through the window
// system, whose own lock the window's thread may hold while it waits for
// one of ours.
void platform_wake_loop();

#ifdef _WIN32
// Whether the program runs under Wine, which differs from Windows in ways
// the system's files work around (type-ahead, fonts).
bool running_on_wine();
#endif
