// The parts of the platform layer that are the same on every system.
#include "platform/platform.h"
#include "platform/platform_parts.h"
#include "platform/keyboard.h"

#include <atomic>

bool platform_map_file(const std::string& path, FileView& view, OsError& error)
{
    if (map_whole_file(path, view))
        return true;
    // An empty file ends up here too, since map_whole_file declines it; error then describes this
    // read, not the failed mapping.
    if (!platform_read_file(path, view.bytes, error))
        return false;
    view.data = view.bytes.data();
    view.size = view.bytes.size();
    return true;
}

std::vector<std::string> split_list(std::string_view list, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(separator, start);
        // With ':' as separator, "a::b" gives "a", "" and "b", while an empty list gives one empty
        // entry.
        parts.emplace_back(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

namespace {

std::atomic<void (*)()> loop_wake{nullptr};

}  // namespace

void typeahead_wake_with(void (*wake)())
{
    loop_wake.store(wake);
}

void platform_wake_loop()
{
    if (void (*wake)() = loop_wake.load())
        wake();
}
