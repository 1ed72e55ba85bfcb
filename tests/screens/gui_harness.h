// Dear ImGui without a renderer: frames are built and their draw data
// produced, nothing is shown. Keys and text are fed as the shell would.
#pragma once

#include <string>
#include <vector>

#include "frame/frame.h"
#include "imgui.h"
#include "look/fonts.h"
#include "main/app.h"

struct RecordingWindow final : WindowCommands {
    struct Size {
        float width, height;
    };
    std::vector<Size> sizes;
    int closes = 0;
    int holds = 0;
    bool listening = false;  // as when a screen reader listens
    std::vector<AccessView> views;
    void set_inner_size(float width, float height) override { sizes.push_back({width, height}); }
    void close() override { ++closes; }
    void hold_editing_keys() override { ++holds; }
    bool described() const override { return listening; }
    void describe(AccessView view) override { views.push_back(std::move(view)); }
};

struct RecordingLauncher final : EntryLauncher {
    std::vector<std::string> calls;
    void launch_tool(const ToolEntry& tool) override { calls.push_back("tool " + tool.name); }
    void launch_game(const std::string& steam, const GameEntry& game) override
    {
        calls.push_back("game " + steam + " " + game.name);
    }
    void launch_workspace(const WorkspaceEntry& workspace) override { calls.push_back("workspace " + workspace.name); }
};

// Dear ImGui key indices used by the harness (the shell uses GLFW's).
enum HarnessKey { key_backspace = 1, key_enter = 2, key_escape = 3 };

class Gui {
public:
    // With fonts: the context draws with them, as the shell's does.
    explicit Gui(float width = 400, float height = 300, FontSetPtr fonts = nullptr)
    {
        context_ = ImGui::CreateContext(fonts ? font_atlas(*fonts) : nullptr);
        use_fonts(std::move(fonts));
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(width, height);
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Backspace] = key_backspace;
        io.KeyMap[ImGuiKey_Enter] = key_enter;
        io.KeyMap[ImGuiKey_Escape] = key_escape;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // builds the default font unless fonts were loaded
    }
    ~Gui() { ImGui::DestroyContext(context_); }
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // One frame: the text goes to Dear ImGui's queue as the shell's callback
    // does; `keys` are Dear ImGui key indices held down during this frame.
    template <class Body>
    void frame(const FrameInput& input, Body&& body, const std::vector<int>& keys = {})
    {
        ImGuiIO& io = ImGui::GetIO();
        for (const std::string& text : input.text)
            io.AddInputCharactersUTF8(text.c_str());
        for (int key : keys)
            io.KeysDown[key] = true;
        ImGui::NewFrame();
        body();
        ImGui::Render();
        for (int key : keys)
            io.KeysDown[key] = false;
    }

private:
    ImGuiContext* context_ = nullptr;
};

inline FrameInput typed(std::vector<std::string> text)
{
    FrameInput input;
    input.text = std::move(text);
    return input;
}

inline FrameInput keys(bool up, bool down, bool enter, bool escape)
{
    FrameInput input;
    input.up = up;
    input.down = down;
    input.enter = enter;
    input.escape = escape;
    return input;
}
