#include "look/label.h"

#include <cmath>

#include "imgui.h"
#include "imgui_internal.h"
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

// A strong text drawn shaped from the atlas, as one item as wide as its
// glyphs' advances; false when the fonts cannot shape it.
bool shaped_in_colour(std::string_view lead, std::string_view text, unsigned int colour, float size,
                      const LabelFont& font)
{
    static std::vector<PlacedGlyph> glyphs;  // reused: no allocation a frame
    glyphs.clear();
    float pen = 0.0f;
    if ((!lead.empty() && !place_text(lead, size, true, pen, glyphs)) || !place_text(text, size, true, pen, glyphs))
        return false;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems)
        return true;
    const float k = font.font->Scale * font.scale;  // the font's pixels in layout units
    const ImVec2 pos(std::floor(window->DC.CursorPos.x),
                     std::floor(window->DC.CursorPos.y + window->DC.CurrLineTextBaseOffset));
    const ImVec2 extent(pen * k, font.font->FontSize * k);
    ImGui::ItemSize(extent, 0.0f);
    if (!ImGui::ItemAdd(ImRect(pos, ImVec2(pos.x + extent.x, pos.y + extent.y)), 0) || glyphs.empty())
        return true;
    ImDrawList* draw = window->DrawList;
    const int count = static_cast<int>(glyphs.size());
    draw->PrimReserve(count * 6, count * 4);
    for (const PlacedGlyph& g : glyphs)
        draw->PrimRectUV(ImVec2(pos.x + g.x0 * k, pos.y + g.y0 * k), ImVec2(pos.x + g.x1 * k, pos.y + g.y1 * k),
                         ImVec2(g.u0, g.v0), ImVec2(g.u1, g.v1), colour);
    return true;
}

// The pen position of the caret before byte `caret`: the leading edge of the
// cluster holding that byte, or the trailing edge of the last character.
float caret_x(const std::vector<PlacedCluster>& clusters, size_t caret, size_t length)
{
    const PlacedCluster* found = nullptr;
    const PlacedCluster* last = nullptr;
    for (const PlacedCluster& c : clusters) {
        if (c.start <= caret && caret < length && (!found || c.start > found->start))
            found = &c;
        if (!last || c.start > last->start)
            last = &c;
    }
    if (found)
        return found->rtl ? found->right : found->left;
    if (last)
        return last->rtl ? last->left : last->right;
    return 0.0f;
}

}  // namespace

bool lines_are_shaped()
{
    float pen = 0.0f;
    static std::vector<PlacedGlyph> none;
    none.clear();
    return place_text({}, 0.0f, false, pen, none);
}

bool edited_line(const EditedLine& line, float x, float y, float right, float bottom)
{
    static std::vector<PlacedGlyph> glyphs;
    static std::vector<PlacedCluster> clusters;
    glyphs.clear();
    clusters.clear();
    float pen = 0.0f;
    if (!place_text(line.text, 0.0f, false, pen, glyphs, &clusters))
        return false;
    ImFont* font = ImGui::GetFont();
    const float k = ImGui::GetFontSize() / font->FontSize;  // the font's pixels in layout units
    const float line_height = ImGui::GetFontSize();
    x = std::floor(x);
    y = std::floor(y);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(ImVec2(x, y - 1.0f), ImVec2(right, bottom), true);
    // A line longer than the box moves left as far as keeps the caret in it.
    const float caret = caret_x(clusters, line.caret, line.text.size()) * k;
    if (caret > right - x - 2.0f)
        x -= std::ceil(caret - (right - x - 2.0f));
    // The selection behind the text, as the toolkit draws it: a line and a bit.
    for (const PlacedCluster& c : clusters)
        if (c.start >= line.selection_start && c.start < line.selection_end)
            draw->AddRectFilled(ImVec2(x + c.left * k, y - 1.0f), ImVec2(x + c.right * k, y + line_height + 2.0f),
                                line.selection_colour);
    if (!glyphs.empty()) {
        const int count = static_cast<int>(glyphs.size());
        draw->PrimReserve(count * 6, count * 4);
        for (const PlacedGlyph& g : glyphs)
            draw->PrimRectUV(ImVec2(x + g.x0 * k, y + g.y0 * k), ImVec2(x + g.x1 * k, y + g.y1 * k),
                             ImVec2(g.u0, g.v0), ImVec2(g.u1, g.v1), line.colour);
    }
    if (line.caret_shown) {
        const float cx = std::floor(x + caret) + 0.5f;
        draw->AddLine(ImVec2(cx, y + 0.5f), ImVec2(cx, y + line_height - 1.5f), line.colour);
    }
    draw->PopClipRect();
    return true;
}

void observe_labels(std::vector<DrawnLabel>* log) { label_log = log; }

void strong_label(std::string_view text, unsigned int colour, float size, std::string_view lead)
{
    record(std::string(lead).append(text), colour, size, true);
    const LabelFont font = label_font(size, true);
    ImGui::PushFont(font.font);
    ImGui::SetWindowFontScale(font.scale);
    if (!shaped_in_colour(lead, text, colour, size, font))
        text_in_colour(std::string(lead).append(text), colour);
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
