#include "shell/renderer.h"

#include <GLFW/glfw3.h>

#include <cstddef>
#include <cstdint>

#include "imgui.h"

#ifndef GL_FUNC_ADD
#define GL_FUNC_ADD 0x8006
#endif
#ifndef APIENTRY
#define APIENTRY
#endif

namespace {

// Through the context's loader, as the shell's other calls: linking the
// OpenGL library would load it at the process's start, before the keyboard
// is taken.
#define ZYL_GL_FUNCTIONS(X)                                                                                 \
    X(glGenTextures) X(glDeleteTextures) X(glBindTexture) X(glTexParameteri) X(glTexImage2D)                \
    X(glPixelStorei) X(glViewport) X(glClearColor) X(glClear) X(glEnable) X(glDisable) X(glBlendFunc)      \
    X(glScissor) X(glEnableClientState) X(glDisableClientState) X(glVertexPointer) X(glTexCoordPointer)    \
    X(glColorPointer) X(glDrawElements) X(glMatrixMode) X(glLoadIdentity) X(glOrtho) X(glTexEnvi)          \
    X(glShadeModel) X(glPolygonMode)

struct Gl {
#define ZYL_GL_POINTER(name) decltype(&::name) name = nullptr;
    ZYL_GL_FUNCTIONS(ZYL_GL_POINTER)
#undef ZYL_GL_POINTER
    // OpenGL 1.4, not in every system's gl.h: the framebuffer's alpha is
    // blended apart from the colour, so that the transparent window's
    // alpha is the coverage of what was drawn.
    void(APIENTRY* glBlendFuncSeparate)(GLenum, GLenum, GLenum, GLenum) = nullptr;
    GLuint font_texture = 0;
};

Gl gl;

bool load_functions()
{
    bool complete = true;
#define ZYL_GL_LOAD(name)                                                          \
    gl.name = reinterpret_cast<decltype(&::name)>(glfwGetProcAddress(#name)); \
    complete = complete && gl.name;
    ZYL_GL_FUNCTIONS(ZYL_GL_LOAD)
#undef ZYL_GL_LOAD
    gl.glBlendFuncSeparate =
        reinterpret_cast<decltype(gl.glBlendFuncSeparate)>(glfwGetProcAddress("glBlendFuncSeparate"));
    return complete && gl.glBlendFuncSeparate;
}

// The state every frame is drawn with; nothing else draws in this context.
void set_state(const ImDrawData& data, int fb_width, int fb_height)
{
    gl.glViewport(0, 0, fb_width, fb_height);
    gl.glEnable(GL_BLEND);
    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_LIGHTING);
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.glShadeModel(GL_SMOOTH);
    // An alpha texture modulated by the vertex colour: the colour is the
    // vertex's, the alpha the vertex's times the texture's.
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glEnableClientState(GL_COLOR_ARRAY);
    // Dear ImGui's coordinates: the display's top left is DisplayPos.
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glOrtho(data.DisplayPos.x, data.DisplayPos.x + data.DisplaySize.x, data.DisplayPos.y + data.DisplaySize.y,
               data.DisplayPos.y, -1.0, 1.0);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
}

}  // namespace

bool renderer_init(ImFontAtlas& atlas)
{
    if (!load_functions())
        return false;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    gl.glGenTextures(1, &gl.font_texture);
    gl.glBindTexture(GL_TEXTURE_2D, gl.font_texture);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(gl.font_texture)));
    atlas.ClearTexData();  // the texture has them now
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "zyl_run fixed-function OpenGL";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    return true;
}

void renderer_draw(const ImDrawData& data, int fb_width, int fb_height, const float colour[4])
{
    gl.glDisable(GL_SCISSOR_TEST);  // a clear honours the scissor, not the viewport
    gl.glClearColor(colour[0], colour[1], colour[2], colour[3]);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    if (fb_width <= 0 || fb_height <= 0)
        return;
    set_state(data, fb_width, fb_height);

    // Clip rectangles are in Dear ImGui's units; the framebuffer may have
    // more pixels per unit (FramebufferScale), and OpenGL counts rows from
    // the bottom.
    const ImVec2 offset = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(&list, &cmd);
                set_state(data, fb_width, fb_height);
                continue;
            }
            float x0 = (cmd.ClipRect.x - offset.x) * scale.x, y0 = (cmd.ClipRect.y - offset.y) * scale.y;
            float x1 = (cmd.ClipRect.z - offset.x) * scale.x, y1 = (cmd.ClipRect.w - offset.y) * scale.y;
            x0 = x0 < 0.0f ? 0.0f : x0;
            y0 = y0 < 0.0f ? 0.0f : y0;
            x1 = x1 > static_cast<float>(fb_width) ? static_cast<float>(fb_width) : x1;
            y1 = y1 > static_cast<float>(fb_height) ? static_cast<float>(fb_height) : y1;
            if (x1 <= x0 || y1 <= y0)
                continue;
            gl.glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(fb_height) - y1),
                         static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            // Client arrays from the command's first vertex: 16-bit indices
            // then reach any vertex of a long list.
            const char* vertices = reinterpret_cast<const char*>(list.VtxBuffer.Data + cmd.VtxOffset);
            const GLsizei stride = sizeof(ImDrawVert);
            gl.glVertexPointer(2, GL_FLOAT, stride, vertices + offsetof(ImDrawVert, pos));
            gl.glTexCoordPointer(2, GL_FLOAT, stride, vertices + offsetof(ImDrawVert, uv));
            gl.glColorPointer(4, GL_UNSIGNED_BYTE, stride, vertices + offsetof(ImDrawVert, col));
            gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            gl.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                              sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                              list.IdxBuffer.Data + cmd.IdxOffset);
        }
    }
    gl.glDisableClientState(GL_COLOR_ARRAY);
    gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.glDisableClientState(GL_VERTEX_ARRAY);
}

void renderer_shutdown()
{
    if (gl.font_texture && gl.glDeleteTextures)
        gl.glDeleteTextures(1, &gl.font_texture);
    gl.font_texture = 0;
}
