// What the X11 files of the platform layer (type-ahead, one launcher at a
// time) ask of an xcb connection alike.
#pragma once

#include <xcb/xcb.h>

// The root window of screen `screen_number`, or XCB_NONE.
inline xcb_window_t xcb_root_window(xcb_connection_t* c, int screen_number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it))
        if (i == screen_number)
            return it.data->root;
    return XCB_NONE;
}
