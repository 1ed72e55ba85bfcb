/* Holds the keyboard grab until killed, as a hotkey daemon or another
 * launcher may: the launcher must start as fast with its type-ahead grab
 * refused as with it granted. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <unistd.h>

int main(void)
{
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "grab_holder: no display\n");
        return 1;
    }
    if (XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime)
        != GrabSuccess) {
        fprintf(stderr, "grab_holder: the keyboard is taken already\n");
        return 1;
    }
    XSync(display, False);
    puts("held");
    fflush(stdout);
    for (;;)
        pause();
}
