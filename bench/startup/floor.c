/* The start-up floor: the launcher's window with the same hints and an OpenGL
 * context, one cleared frame, nothing else. Whatever the launcher costs on top
 * of this is its own (config, fonts, toolkit, first layout).
 *
 * usage: floor WIDTH HEIGHT R G B   (the clear colour stands in for the panel)
 * Escape or the window's close closes it with status 0. */
#include <GLFW/glfw3.h>
#include <stdio.h>
#include <stdlib.h>

static float clear_rgb[3];

static void draw(GLFWwindow* w)
{
    glClearColor(clear_rgb[0], clear_rgb[1], clear_rgb[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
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
    if (argc != 6) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT R G B\n", argv[0]);
        return 2;
    }
    int width = atoi(argv[1]), height = atoi(argv[2]);
    for (int i = 0; i < 3; ++i)
        clear_rgb[i] = (float)atoi(argv[3 + i]) / 255.0f;

    if (!glfwInit()) {
        fprintf(stderr, "Error: glfwInit failed\n");
        return 1;
    }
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
    GLFWmonitor* mon = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = mon ? glfwGetVideoMode(mon) : NULL;
    if (mode) {
        int mx = 0, my = 0;
        glfwGetMonitorPos(mon, &mx, &my);
        glfwSetWindowPos(w, mx + (mode->width - width) / 2, my + (mode->height - height) / 2);
    }
    glfwMakeContextCurrent(w);
    glfwSwapInterval(1);
    glfwSetKeyCallback(w, on_key);
    glfwSetWindowRefreshCallback(w, draw);
    glfwShowWindow(w);
    glfwFocusWindow(w);
    draw(w);
    while (!glfwWindowShouldClose(w))
        glfwWaitEvents();
    glfwDestroyWindow(w);
    glfwTerminate();
    return 0;
}
