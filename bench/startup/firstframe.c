/* Starts a program and measures, on the X display, how long it takes from the
 * exec to its window being mapped and to its first frame being on screen;
 * then its resident memory and its CPU use while it sits idle.
 *
 * The first frame is the first moment a pixel of the window, read back from
 * the root window (what the screen shows), has the expected colour (--rgb),
 * or any colour but the screen's background (--not; run Xvfb with -br, black,
 * so an undrawn window, which shows what lies beneath it, does not count). The pixel is polled every 2 ms, so the time is exact to a few
 * milliseconds; windows are found from the root's CreateNotify events and
 * their WM_NAME, so finding them costs nothing while the program starts.
 *
 * usage: firstframe --name TITLE (--rgb R,G,B | --not R,G,B) [--at X,Y]
 *                   [--timeout S] [--settle S] [--idle S] [--smaps FILE] -- PROGRAM ARGS...
 *   --at X,Y   the pixel, relative to the window; negative counts from the
 *              right or bottom edge (default -8,8: top right, where no text goes)
 *   --smaps FILE  a copy of the program's /proc/PID/smaps, taken with its
 *              resident memory (what memory.py sorts into kinds)
 * prints one line: map_ms=... frame_ms=... rss_kb=... idle_cpu_pct=... exec_at_ms=...
 *   exec_at_ms: the moment of the exec on CLOCK_MONOTONIC, against which the
 *               program's own timeline (bench/startup/trace.sh) is read
 * The program is ended (SIGTERM to its process group) afterwards. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void sleep_ms(double ms)
{
    struct timespec ts = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
    nanosleep(&ts, NULL);
}

static int ignore_x_errors(Display* d, XErrorEvent* e)
{
    (void)d;
    (void)e;
    return 0;  /* windows come and go while we look at them */
}

static int name_is(Display* d, Window w, const char* want)
{
    char* name = NULL;
    int match = 0;
    if (XFetchName(d, w, &name) && name) {
        match = strcmp(name, want) == 0;
        XFree(name);
    }
    return match;
}

/* The pixel at (ax, ay) relative to the window, on the root window. 0 when
 * the window is not viewable or not on screen. */
static int read_pixel(Display* d, Window w, int ax, int ay, unsigned long* rgb)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable)
        return 0;
    int px = ax >= 0 ? ax : a.width + ax, py = ay >= 0 ? ay : a.height + ay;
    int rx, ry;
    Window child;
    Window root = DefaultRootWindow(d);
    if (!XTranslateCoordinates(d, w, root, px, py, &rx, &ry, &child))
        return 0;
    XImage* img = XGetImage(d, root, rx, ry, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return 0;
    *rgb = XGetPixel(img, 0, 0) & 0xffffff;
    XDestroyImage(img);
    return 1;
}

static long proc_rss_kb(pid_t pid)
{
    char path[64], line[256];
    long kb = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f)
        return -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    fclose(f);
    return kb;
}

static void copy_smaps(pid_t pid, const char* to)
{
    char path[64], buf[65536];
    snprintf(path, sizeof path, "/proc/%d/smaps", (int)pid);
    FILE* in = fopen(path, "r");
    FILE* out = fopen(to, "w");
    size_t n;
    while (in && out && (n = fread(buf, 1, sizeof buf, in)) > 0)
        fwrite(buf, 1, n, out);
    if (in)
        fclose(in);
    if (out)
        fclose(out);
}

/* Nanoseconds on a CPU of every thread of the process (the first field of
 * each /proc/PID/task/TID/schedstat): exact where clock ticks (10 ms) are
 * too coarse for an idle window's share; -1 where the kernel has none. A
 * thread that ends meanwhile takes its time with it, which an idle program
 * does not do. */
static long long proc_cpu_ns(pid_t pid)
{
    char path[96];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* dir = opendir(path);
    if (!dir)
        return -1;
    long long sum = 0;
    int threads = 0;
    struct dirent* e;
    while ((e = readdir(dir))) {
        if (e->d_name[0] == '.')
            continue;
        snprintf(path, sizeof path, "/proc/%d/task/%.16s/schedstat", (int)pid, e->d_name);
        FILE* f = fopen(path, "r");
        long long ns = 0;
        if (f && fscanf(f, "%lld", &ns) == 1) {
            sum += ns;
            threads++;
        }
        if (f)
            fclose(f);
    }
    closedir(dir);
    return threads > 0 ? sum : -1;
}

/* utime + stime of the process, in clock ticks. */
static long long proc_cpu_ticks(pid_t pid)
{
    char path[64], buf[4096];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f)
        return -1;
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    char* p = strrchr(buf, ')');  /* the command name may hold blanks */
    if (!p)
        return -1;
    unsigned long long ut = 0, st = 0;
    /* after ") ": state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime */
    if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &ut, &st) != 2)
        return -1;
    return (long long)(ut + st);
}

int main(int argc, char** argv)
{
    const char* title = NULL;
    int want_rgb = 0, changed = 0, ax = -8, ay = 8;  /* changed: any colour but rgb */
    unsigned long rgb = 0;
    double timeout_s = 30, settle_s = 1, idle_s = 0;
    const char* smaps = NULL;
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (!strcmp(argv[i], "--name") && i + 1 < argc) {
            title = argv[++i];
        } else if ((!strcmp(argv[i], "--rgb") || !strcmp(argv[i], "--not")) && i + 1 < argc) {
            unsigned r, g, b;
            if (!strcmp(argv[i], "--rgb"))
                want_rgb = 1;
            else
                changed = 1;
            if (sscanf(argv[++i], "%u,%u,%u", &r, &g, &b) != 3)
                return 2;
            rgb = (r << 16) | (g << 8) | b;
        } else if (!strcmp(argv[i], "--at") && i + 1 < argc) {
            if (sscanf(argv[++i], "%d,%d", &ax, &ay) != 2)
                return 2;
        } else if (!strcmp(argv[i], "--timeout") && i + 1 < argc) {
            timeout_s = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--settle") && i + 1 < argc) {
            settle_s = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--idle") && i + 1 < argc) {
            idle_s = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--smaps") && i + 1 < argc) {
            smaps = argv[++i];
        } else {
            fprintf(stderr, "firstframe: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (!title || (want_rgb == changed) || i + 1 >= argc) {
        fprintf(stderr, "usage: firstframe --name TITLE (--rgb R,G,B | --not R,G,B) [--at X,Y] "
                        "[--timeout S] [--settle S] [--idle S] [--smaps FILE] -- PROGRAM ARGS...\n");
        return 2;
    }
    char** prog = argv + i + 1;

    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "firstframe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_x_errors);
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);

    double t0 = now_ms();
    pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid == 0) {
        setpgid(0, 0);
        execvp(prog[0], prog);
        _exit(127);
    }
    setpgid(pid, pid);

    Window target = 0;
    Window candidates[256];
    int ncand = 0;
    double t_map = -1, t_frame = -1;
    int status = 0, exited = 0;
    while (now_ms() - t0 < timeout_s * 1000) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = 1;
            break;
        }
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == CreateNotify && !target && ncand < 256) {
                Window w = e.xcreatewindow.window;
                XSelectInput(d, w, PropertyChangeMask);
                candidates[ncand++] = w;
                if (name_is(d, w, title))
                    target = w;
            } else if (e.type == PropertyNotify && !target && name_is(d, e.xproperty.window, title)) {
                target = e.xproperty.window;
            }
        }
        if (!target) {
            /* A name set before we listened: look at the candidates once more. */
            for (int k = 0; k < ncand && !target; ++k)
                if (name_is(d, candidates[k], title))
                    target = candidates[k];
        }
        if (target) {
            unsigned long px;
            if (read_pixel(d, target, ax, ay, &px)) {
                if (t_map < 0)
                    t_map = now_ms();
                int near = labs((long)(px >> 16) - (long)(rgb >> 16)) <= 2 &&
                           labs((long)((px >> 8) & 255) - (long)((rgb >> 8) & 255)) <= 2 &&
                           labs((long)(px & 255) - (long)(rgb & 255)) <= 2;
                int hit = want_rgb ? near : !near;
                if (hit) {
                    t_frame = now_ms();
                    break;
                }
            }
        }
        sleep_ms(2);
    }

    long rss = -1;
    double idle_pct = -1;
    if (t_frame >= 0) {
        sleep_ms(settle_s * 1000);
        rss = proc_rss_kb(pid);
        if (smaps)
            copy_smaps(pid, smaps);
        if (idle_s > 0) {
            long long n0 = proc_cpu_ns(pid), c0 = proc_cpu_ticks(pid);
            double w0 = now_ms();
            sleep_ms(idle_s * 1000);
            long long n1 = proc_cpu_ns(pid), c1 = proc_cpu_ticks(pid);
            double w1 = now_ms();
            if (n0 >= 0 && n1 >= n0)
                idle_pct = 100.0 * (double)(n1 - n0) / 1e9 / ((w1 - w0) / 1000.0);
            else if (c0 >= 0 && c1 >= 0)
                idle_pct = 100.0 * (double)(c1 - c0) / (double)sysconf(_SC_CLK_TCK) / ((w1 - w0) / 1000.0);
        }
    }
    if (!exited) {
        kill(-pid, SIGTERM);
        for (int k = 0; k < 200 && waitpid(pid, &status, WNOHANG) != pid; ++k)
            sleep_ms(10);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    XCloseDisplay(d);
    if (t_frame < 0) {
        fprintf(stderr, "firstframe: %s\n", exited ? "the program ended before its first frame"
                                                   : "no first frame before the timeout");
        return 1;
    }
    printf("map_ms=%.1f frame_ms=%.1f rss_kb=%ld idle_cpu_pct=%.3f exec_at_ms=%.3f\n", t_map - t0, t_frame - t0, rss,
           idle_pct, t0);
    return 0;
}
