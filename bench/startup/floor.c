/* The start-up floor: the launcher's window with the same hints and an OpenGL
 * context, one cleared frame, nothing else. Whatever the launcher costs on top
 * of this is its own (config, fonts, toolkit, first layout).
 *
 * usage: floor WIDTH HEIGHT R G B [draw] [trace]   (the clear colour stands in for the panel)
 * With "draw", the first frame also draws one triangle from an alpha texture
 * through the fixed-function pipeline, as the launcher draws everything: the
 * least any drawing costs beyond a clear (on a software OpenGL, the driver
 * compiles its code for that state). A reference, not the floor.
 * With "trace", its stages go to standard error after the first frame, as the
 * launcher's do when built with ZYL_TRACE_STARTUP (bench/startup/trace.sh;
 * on Windows from the process's creation, bench/startup/wine.sh --trace).
 * Escape or the window's close closes it with status 0. */
#include <GLFW/glfw3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static int tracing, drawing;

#ifdef _WIN32
#include <windows.h>

/* From the process's creation (GetProcessTimes), through the performance
 * counter, as the launcher's trace counts on Windows: the creation's moment
 * on the counter's scale is found once, from the system clock's now. */
static long long now_ns(void)
{
    static long long created = -1;
    static LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    if (created < 0)
        QueryPerformanceFrequency(&frequency);
    /* In two parts: the counter times 10^9 would overflow. */
    const long long at = counter.QuadPart / frequency.QuadPart * 1000000000LL +
                         counter.QuadPart % frequency.QuadPart * 1000000000LL / frequency.QuadPart;
    if (created < 0) {
        FILETIME c, e, k, u, now;
        GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
        GetSystemTimePreciseAsFileTime(&now);
        ULARGE_INTEGER a = {{c.dwLowDateTime, c.dwHighDateTime}}, b = {{now.dwLowDateTime, now.dwHighDateTime}};
        created = at - (long long)(b.QuadPart - a.QuadPart) * 100;
    }
    return at - created;
}
#else
static long long now_ns(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}
#endif

static void trace(const char* stage, long long begin)
{
    if (tracing)
        fprintf(stderr, "trace\tmain\t%s\t%lld\t%lld\n", stage, begin, now_ns());
}

static float clear_rgb[3];

static void draw_triangle(void)
{
    static GLuint texture;
    static const unsigned char alpha[4] = {255, 255, 255, 255};
    static const float positions[6] = {-1, -1, -0.5f, -1, -1, -0.5f}, uvs[6] = {0, 0, 1, 0, 0, 1};
    static const unsigned char colours[12] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    if (!texture) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 2, 2, 0, GL_ALPHA, GL_UNSIGNED_BYTE, alpha);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, positions);
    glTexCoordPointer(2, GL_FLOAT, 0, uvs);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
    glDrawArrays(GL_TRIANGLES, 0, 3);  /* in the bottom left corner, away from the pixel read */
}

static void draw(GLFWwindow* w)
{
    glClearColor(clear_rgb[0], clear_rgb[1], clear_rgb[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (drawing)
        draw_triangle();
    glfwSwapBuffers(w);
}

static void on_key(GLFWwindow* w, int key, int scancode, int action, int mods)
{
    (void)scancode;
    (void)mods;
    if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS)
        glfwSetWindowShouldClose(w, GLFW_TRUE);
}

int main(int argc, char** argv)
{
    long long t = now_ns();
    int bad = argc < 6;
    for (int i = 6; i < argc; ++i) {
        if (strcmp(argv[i], "trace") == 0)
            tracing = 1;
        else if (strcmp(argv[i], "draw") == 0)
            drawing = 1;
        else
            bad = 1;
    }
    if (bad) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT R G B [draw] [trace]\n", argv[0]);
        return 2;
    }
    trace("main() entered", t);
    int width = atoi(argv[1]), height = atoi(argv[2]);
    for (int i = 0; i < 3; ++i)
        clear_rgb[i] = (float)atoi(argv[3 + i]) / 255.0f;

    t = now_ns();
    if (!glfwInit()) {
        fprintf(stderr, "Error: glfwInit failed\n");
        return 1;
    }
    trace("glfw: init", t);
    t = now_ns();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_FLOATING, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_TRUE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "zyl_run GUI");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "zyl_run GUI");
    GLFWwindow* w = glfwCreateWindow(width, height, "zyl_run GUI", NULL, NULL);
    if (!w) {
        fprintf(stderr, "Error: no window\n");
        glfwTerminate();
        return 1;
    }
    trace("window: created (visual, OpenGL context)", t);
    GLFWmonitor* mon = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = mon ? glfwGetVideoMode(mon) : NULL;
    if (mode) {
        int mx = 0, my = 0;
        glfwGetMonitorPos(mon, &mx, &my);
        glfwSetWindowPos(w, mx + (mode->width - width) / 2, my + (mode->height - height) / 2);
    }
    t = now_ns();
    glfwMakeContextCurrent(w);
    glfwSwapInterval(1);
    trace("gl: context made current", t);
    glfwSetKeyCallback(w, on_key);
    glfwSetWindowRefreshCallback(w, draw);
    t = now_ns();
    glfwShowWindow(w);
    glfwFocusWindow(w);
    trace("window: shown, focused", t);
    t = now_ns();
    draw(w);
    trace("frame: drawn, swapped", t);
    fflush(stderr);
    while (!glfwWindowShouldClose(w))
        glfwWaitEvents();
    glfwDestroyWindow(w);
    glfwTerminate();
    return 0;
}
