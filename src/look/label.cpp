#include "look/label.h"

#include <cmath>

#include "imgui.h"
#include "look/fonts.h"

namespace {

std::vector<DrawnLabel>* label_log = nullptr;

void record(std::string_view text, unsigned int colour, float size, bool strong)
{
    if (label_log)
        label_log->push_back({std::string(text), colour, size, strong});
}

void text_in_colour(std::string_view text, unsigned int colour)
{
    const std::string drawn = drawable_text(text);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(drawn.data(), drawn.data() + drawn.size());
    ImGui::PopStyleColor();
}

}  // namespace

void observe_labels(std::vector<DrawnLabel>* log) { label_log = log; }

void strong_label(std::string_view text, unsigned int colour, float size)
{
    record(text, colour, size, true);
    const LabelFont font = label_font(size, true);
    ImGui::PushFont(font.font);
    ImGui::SetWindowFontScale(font.scale);
    text_in_colour(text, colour);
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
}

void body_label(std::string_view text, unsigned int colour)
{
    record(text, colour, 0.0f, false);
    text_in_colour(text, colour);
}

void vertical_gap(float height)
{
    // Odd configured sizes stay out of the layout arithmetic.
    if (!(height > 0.0f))
        return;
    if (height > 100000.0f)
        height = 100000.0f;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + height);
}
