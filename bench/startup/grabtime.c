/* How soon after its exec a program takes the keyboard, and how soon a key
 * sent at the same instant would arrive: the race that decides whether keys
 * typed at once after a launcher's start reach it.
 *
 *   grabtime PROGRAM [ARG...]
 *
 * Maps a window of its own and gives it the focus, then forks and execs
 * PROGRAM. A keyboard grab by anyone moves the focus away from our window
 * with a FocusOut event of mode NotifyGrab; its arrival after the exec is
 * printed in milliseconds ("grab 12.3"), or "grab none" after 3 s. With
 * PROGRAM = xdotool key ..., the first key press reaching our window is
 * timed instead ("key 9.8"). Nothing else touches the display. The program
 * is left running; its pid is printed last ("pid N") for the caller to end.
 */
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: grabtime PROGRAM [ARG...]\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "grabtime: no display\n");
        return 1;
    }
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
    XSelectInput(d, w, FocusChangeMask | KeyPressMask | StructureNotifyMask);
    XMapRaised(d, w);
    for (;;) {  /* wait for the map, then take the focus */
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify)
            break;
    }
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    usleep(100 * 1000);  /* let the window manager settle */
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XSync(d, False);
    while (XPending(d)) {  /* forget our own focus events */
        XEvent e;
        XNextEvent(d, &e);
    }

    double start = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        close(ConnectionNumber(d));
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    const char* what = "grab";
    double at = -1;
    while (at < 0 && now_ms() - start < 3000) {
        if (!XPending(d)) {
            struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 50);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == FocusOut && e.xfocus.mode == NotifyGrab)
            at = now_ms() - start;
        else if (e.type == KeyPress) {
            what = "key";
            at = now_ms() - start;
        }
    }
    if (at < 0)
        printf("%s none\n", what);
    else
        printf("%s %.2f\n", what, at);
    printf("pid %d\n", (int)pid);
    XCloseDisplay(d);
    return 0;
}
