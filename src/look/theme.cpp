#include "look/theme.h"

#include <cmath>

#include "imgui.h"
#include "imgui_internal.h"

namespace {

ImVec4 grey(int value, int alpha = 255)
{
    const float v = static_cast<float>(value) / 255.0f;
    return ImVec4(v, v, v, static_cast<float>(alpha) / 255.0f);
}

ImVec4 rgb(int r, int g, int b)
{
    return ImVec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, 1.0f);
}

const ImVec4 transparent(0, 0, 0, 0);

// Finite, and within what the layout can take.
float sane_margin(float value)
{
    if (!(value > 0.0f))
        return 0.0f;  // NaN and negatives too
    return value > 10000.0f ? 10000.0f : value;
}

}  // namespace

// The launcher's visuals on Dear ImGui's dark style. Widget states map onto
// colour slots: the text field's background (FrameBg*) is the "extreme" and
// per-state background fill, all transparent; buttons take the weak fills.
//
// Without a counterpart in Dear ImGui 1.86, so not set: the non-interactive
// background fill, the open widgets' fills and stroke, per-state corner radii
// (one FrameRounding for all) and expansion, per-state text colours (hovered
// 240, active white), the selection stroke as colour of selected text, the
// hyperlink, code background, warning and error colours, window and pop-up
// shadows, the top-most window highlight, the resize corner size, the clip
// margin, the text cursor's own colour, width and 0.5 s blink (1.86 draws it
// 1 pixel wide in the text colour and blinks on its own 1.2 s cycle), and the
// switches for collapsing-header frames, indentation lines, striped rows,
// slider fills and handles, interaction cursors and image spinners.
void build_theme(ImGuiStyle& style)
{
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);
    ImVec4* c = style.Colors;

    c[ImGuiCol_Text] = grey(180);          // inactive foreground: the search field's text
    c[ImGuiCol_TextDisabled] = grey(140);  // non-interactive foreground
    c[ImGuiCol_WindowBg] = transparent;    // window fill
    c[ImGuiCol_ChildBg] = transparent;     // panel fill
    c[ImGuiCol_PopupBg] = transparent;     // pop-ups use the window fill
    c[ImGuiCol_Border] = grey(60);         // window stroke
    c[ImGuiCol_BorderShadow] = transparent;
    c[ImGuiCol_FrameBg] = transparent;         // extreme background: text fields
    c[ImGuiCol_FrameBgHovered] = transparent;  // hovered background fill
    c[ImGuiCol_FrameBgActive] = transparent;   // active background fill
    c[ImGuiCol_Button] = grey(60);          // inactive weak fill
    c[ImGuiCol_ButtonHovered] = grey(70);   // hovered weak fill
    c[ImGuiCol_ButtonActive] = grey(55);    // active weak fill
    c[ImGuiCol_Header] = rgb(0, 92, 128);   // selected items: selection fill
    c[ImGuiCol_HeaderHovered] = grey(70);
    c[ImGuiCol_HeaderActive] = grey(55);
    c[ImGuiCol_Separator] = grey(60);           // non-interactive background stroke
    c[ImGuiCol_SeparatorHovered] = grey(150);   // hovered background stroke
    c[ImGuiCol_SeparatorActive] = grey(255);    // active background stroke
    c[ImGuiCol_TextSelectedBg] = rgb(0, 92, 128);  // selection fill
    c[ImGuiCol_NavHighlight] = rgb(192, 222, 255); // selection stroke, the focus outline
    c[ImGuiCol_ScrollbarBg] = transparent;      // extreme background
    c[ImGuiCol_TableRowBgAlt] = transparent;    // faint background

    style.WindowRounding = 6.0f;   // windows
    style.WindowBorderSize = 1.0f;
    style.PopupRounding = 6.0f;    // menus
    style.PopupBorderSize = 1.0f;
    style.ChildRounding = 0.0f;
    style.FrameRounding = 2.0f;    // widgets
    style.FrameBorderSize = 0.0f;  // inactive widgets have no background stroke
    style.GrabRounding = 2.0f;
}

void apply_theme()
{
    build_theme(ImGui::GetStyle());
    ImGui::SetColorEditOptions(ImGuiColorEditFlags_Uint8);  // colours shown as bytes
}

PanelFrame panel_frame(const Colors& colors, const Sizes& sizes)
{
    PanelFrame frame;
    frame.inner_margin = sizes.padding;
    frame.outer_margin = 1.0f;
    frame.corner_radius = 0.0f;
    frame.fill = opaque(colors.background);
    frame.stroke_width = 1.0f;
    frame.stroke = opaque(colors.text);
    return frame;
}

void begin_central_panel(const PanelFrame& frame, const char* id)
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float outer = sane_margin(frame.outer_margin);
    // A zero size would mean "fit the content" to Dear ImGui.
    const ImVec2 size(std::fmax(display.x - 2.0f * outer, 1.0f), std::fmax(display.y - 2.0f * outer, 1.0f));
    // The border is drawn inside the window's edge; the content starts inside it.
    const float inner = sane_margin(frame.inner_margin) + sane_margin(frame.stroke_width);

    ImGui::SetNextWindowPos(ImVec2(outer, outer));
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(inner, inner));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, sane_margin(frame.corner_radius));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, sane_margin(frame.stroke_width));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, frame.fill);
    ImGui::PushStyleColor(ImGuiCol_Border, frame.stroke);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove
        | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus
        | ImGuiWindowFlags_NoScrollWithMouse;
    ImGui::Begin(id, nullptr, flags);
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(4);
}

void end_central_panel()
{
    ImGui::End();
}

float central_panel_needed_height(const char* id)
{
    const ImGuiWindow* window = ImGui::FindWindowByName(id);
    if (!window)
        return 0.0f;
    // The margin above the window is its position; the one below is the same.
    return window->ContentSizeIdeal.y + 2.0f * window->WindowPadding.y + 2.0f * window->Pos.y;
}

Rgba opaque(Color color)
{
    return IM_COL32(color.r, color.g, color.b, 255);
}
