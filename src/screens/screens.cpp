#include "screens/screens.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "imgui.h"
#include "imgui_internal.h"
#include "look/label.h"

namespace {

struct MenuEntry {
    const char* label;  // its pictograph, a blank, its word
    ViewMode mode;
};

// The menu's order is not ViewMode's.
constexpr MenuEntry menu_entries[menu_entry_count] = {
    {"\U0001F4CB All", ViewMode::All},
    {"\U0001F3AE Games", ViewMode::Games},
    {"\U0001F6E0 Tools", ViewMode::Tools},
    {"\U0001F4C1 Workspaces", ViewMode::Workspaces},
};
constexpr const char* heading = "ZYL_RUN";
constexpr const char* prompt = "> ";
constexpr const char* tool_prefix = "\U0001F6E0 ";
constexpr const char* game_prefix = "\U0001F3AE ";
constexpr const char* workspace_prefix = "\U0001F4C1 ";

// What the search field's callback needs: the text to grow, and whether the
// field has just been activated; and what it reports: where the caret and
// the selection are (bytes of the text).
struct SearchEdit {
    std::string* text;
    bool fresh;
    size_t caret = 0, selection_start = 0, selection_end = 0;
};

int search_callback(ImGuiInputTextCallbackData* data)
{
    auto* edit = static_cast<SearchEdit*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        edit->text->resize(static_cast<size_t>(data->BufTextLen));
        data->Buf = edit->text->data();
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && edit->fresh) {
        // Dear ImGui selects all on activation by code, so the next key would
        // replace what was typed on the menu. Put the cursor at the end instead.
        data->CursorPos = data->BufTextLen;
        data->SelectionStart = data->SelectionEnd = data->CursorPos;
        edit->fresh = false;
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways) {
        edit->caret = static_cast<size_t>(data->CursorPos);
        edit->selection_start = static_cast<size_t>(std::min(data->SelectionStart, data->SelectionEnd));
        edit->selection_end = static_cast<size_t>(std::max(data->SelectionStart, data->SelectionEnd));
    }
    return 0;
}

// Dear ImGui's caret is shown for 0.8 s and hidden for 0.4 s of each 1.2 s
// of its clock (CursorAnim, which starts below zero after an edit: shown
// then). A list screen asks for a frame at every 0.4 s step of that clock:
// the caret's blinks, and between them a look at the rows' files, whose
// availability is read as the rows are drawn. No row waits longer than half
// a second to show a file come or gone, and the caret costs no wake of its own.
constexpr float blink_step = 0.4f;

void next_frame_at_blink_step(const Frame& frame, ImGuiID field)
{
    const ImGuiInputTextState* state = ImGui::GetInputTextState(field);
    if (ImGui::GetActiveID() != field || !state || !ImGui::GetIO().ConfigInputTextCursorBlink) {
        frame.window->redraw_in(blink_step);
        return;
    }
    const float clock = state->CursorAnim;
    const float next = (std::floor(clock / blink_step) + 1.0f) * blink_step;
    frame.window->redraw_in(next - clock);
}

// The single-line field bound to search_text, focused every frame.
void search_field(const Frame& frame, std::string& text)
{
    const ImGuiID id = ImGui::GetID("##search");
    const bool was_active = ImGui::GetActiveID() == id;
    if (!was_active) {
        // The field only takes characters once active (a frame after the
        // focus request); until then the screen adds the frame's text itself,
        // and editing keys wait.
        for (const std::string& typed : frame.input.text)
            text += typed;
        ImGui::GetIO().InputQueueCharacters.resize(0);
        frame.window->hold_editing_keys();
    }
    SearchEdit edit{&text, !was_active};
    edit.caret = text.size();
    // Asked only while the field is not active: every focus request also
    // scrolls the field into view a frame later, which would pull a long
    // list back up to its top each time the highlight was scrolled to a
    // row further down.
    if (!was_active)
        ImGui::SetKeyboardFocusHere();
    if (!lines_are_shaped()) {  // the built-in font: the toolkit draws the text itself
        ImGui::InputText("##search", text.data(), text.capacity() + 1,
                         ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackAlways, search_callback,
                         &edit);
        next_frame_at_blink_step(frame, id);
        return;
    }
    // The toolkit edits the text in stored order; it is shown shaped, in its
    // reading order, over the field, where the toolkit's own drawing of it
    // (one character after another) is made invisible.
    EditedLine line;
    line.colour = ImGui::GetColorU32(ImGuiCol_Text);
    line.selection_colour = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, IM_COL32(0, 0, 0, 0));
    ImGui::InputText("##search", text.data(), text.capacity() + 1,
                     ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_CallbackAlways, search_callback,
                     &edit);
    ImGui::PopStyleColor(2);
    next_frame_at_blink_step(frame, id);
    line.text = text;
    line.caret = std::min(edit.caret, text.size());
    line.selection_start = std::min(edit.selection_start, text.size());
    line.selection_end = std::min(edit.selection_end, text.size());
    const ImGuiInputTextState* state = ImGui::GetInputTextState(id);
    line.caret_shown = ImGui::GetActiveID() == id && state
                       && (!ImGui::GetIO().ConfigInputTextCursorBlink || state->CursorAnim <= 0.0f
                           || ImFmod(state->CursorAnim, 1.20f) <= 0.80f);
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const ImVec2 box_min = ImGui::GetItemRectMin(), box_max = ImGui::GetItemRectMax();
    edited_line(line, box_min.x + padding.x, box_min.y + padding.y, box_max.x - padding.x, box_max.y);
}

// What leads a row's name: on the All list its kind's pictograph.
std::string_view row_lead(const ListRow& row, bool kind_prefix)
{
    if (!kind_prefix)
        return {};
    switch (row.kind) {
    case ListItem::Kind::Game: return game_prefix;
    case ListItem::Kind::Workspace: return workspace_prefix;
    default: return tool_prefix;
    }
}

// When the window is capped by the screen, the panel scrolls (by keyboard
// only) so that the highlighted row, from rows_top on, rows of row_height
// each, is in view.
void keep_in_view(size_t selected, float rows_top, float row_height)
{
    if (!(row_height > 0.0f))
        return;
    const float padding = ImGui::GetCurrentWindow()->WindowPadding.y;  // the panel's own
    const float top = rows_top + static_cast<float>(selected) * row_height;
    const float bottom = top + row_height;
    const float view_top = ImGui::GetScrollY() + padding;
    const float view_bottom = ImGui::GetScrollY() + ImGui::GetWindowHeight() - padding;
    if (top < view_top)
        ImGui::SetScrollY(selected == 0 ? 0.0f : top - padding);  // the first row: the search field too
    else if (bottom > view_bottom)
        ImGui::SetScrollY(bottom - ImGui::GetWindowHeight() + padding);
}

}  // namespace

std::vector<std::string_view> screen_texts()
{
    std::vector<std::string_view> texts{heading, prompt, tool_prefix, game_prefix, workspace_prefix};
    for (const MenuEntry& entry : menu_entries)
        texts.push_back(entry.label);
    return texts;
}

Category list_category(ViewMode mode)
{
    switch (mode) {
    case ViewMode::Tools: return Category::Tools;
    case ViewMode::Games: return Category::Games;
    case ViewMode::Workspaces: return Category::Workspaces;
    default: return Category::All;
    }
}

size_t shown_selection(size_t selected_index, size_t count)
{
    return selected_index < count ? selected_index : 0;
}

ViewMode menu_entry_mode(size_t entry)
{
    return menu_entries[entry < menu_entry_count ? entry : 0].mode;
}

std::string_view screen_word(ViewMode mode)
{
    for (const MenuEntry& entry : menu_entries) {
        if (entry.mode == mode) {
            const std::string_view label = entry.label;
            return label.substr(label.find(' ') + 1);
        }
    }
    return "Menu";
}

MenuStyle menu_style(const Visuals& visuals)
{
    MenuStyle style;
    style.heading_font_size = visuals.sizes.heading_font_size;
    style.item_font_size = visuals.sizes.item_font_size;
    style.spacing = visuals.sizes.spacing;
    style.text = opaque(visuals.colors.text);
    style.selected = opaque(visuals.colors.selected);
    return style;
}

ListStyle list_style(const Visuals& visuals, ViewMode mode)
{
    ListStyle style;
    style.item_font_size = visuals.sizes.item_font_size;
    style.spacing = visuals.sizes.spacing;
    style.text = opaque(visuals.colors.text);
    style.selected = opaque(visuals.colors.selected);
    style.available = opaque(visuals.colors.available);
    if (mode != ViewMode::Workspaces)
        style.missing = opaque(visuals.colors.missing);
    style.kind_prefix = mode == ViewMode::All;
    return style;
}

void draw_menu(const Frame& frame, ScreenState& state, const MenuStyle& style)
{
    ImGui::BeginGroup();
    vertical_gap(style.spacing);
    strong_label(heading, style.text, style.heading_font_size);
    vertical_gap(style.spacing * 0.8f);
    for (size_t i = 0; i < menu_entry_count; ++i)
        strong_label(menu_entries[i].label, i == state.selected_index ? style.selected : style.text,
                     style.item_font_size);
    ImGui::EndGroup();

    const FrameInput& input = frame.input;
    if (input.down)
        state.selected_index = state.selected_index < 3 ? state.selected_index + 1 : 0;
    if (input.up)
        state.selected_index = state.selected_index > 0 ? state.selected_index - 1 : 3;
    if (input.enter && state.selected_index < menu_entry_count) {
        state.view_mode = menu_entries[state.selected_index].mode;
        state.search_text.clear();
        state.selected_index = 0;
    }
    // All of the frame's text, in order, opens All with it as the search text.
    std::string typed;
    for (const std::string& text : input.text)
        typed += text;
    if (!typed.empty()) {
        state.view_mode = ViewMode::All;
        state.search_text = std::move(typed);
        state.selected_index = 0;
    }
    if (state.view_mode != ViewMode::Menu)
        frame.window->hold_editing_keys();  // the list's field is not there yet
}

std::optional<size_t> draw_list_screen(const Frame& frame, ScreenState& state, const Config& config,
                                       const std::vector<ListRow>& rows, const ListStyle& style)
{
    ImGui::BeginGroup();
    ImGui::AlignTextToFramePadding();  // centre the prompt on the field
    body_label(prompt, style.text);
    ImGui::SameLine();
    search_field(frame, state.search_text);
    ImGui::EndGroup();
    vertical_gap(style.spacing * 0.5f);
    ImGui::Separator();

    const size_t n = rows.size();
    if (frame.input.down)
        state.selected_index = state.selected_index + 1 < n ? state.selected_index + 1 : 0;
    if (frame.input.up)
        state.selected_index = state.selected_index > 0 ? state.selected_index - 1 : n - 1;

    // Only the rows in view are drawn, and only they ask the file system.
    ImGui::BeginGroup();
    const float rows_top = ImGui::GetCursorPosY();
    float row_height = 0.0f;
    auto draw_row = [&](size_t i) {
        Rgba colour = style.available;
        if (i == state.selected_index)
            colour = style.selected;
        else if (style.missing && !row_available(config, rows[i]))
            colour = *style.missing;
        strong_label(row_name(config, rows[i]), colour, style.item_font_size, row_lead(rows[i], style.kind_prefix));
        vertical_gap(style.spacing * 0.2f);
    };
    if (n > 0) {
        draw_row(0);  // its height is every row's
        row_height = ImGui::GetCursorPosY() - rows_top;
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(n - 1), row_height);
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i)
                draw_row(static_cast<size_t>(i) + 1);
        clipper.End();
    }
    ImGui::EndGroup();
    if (n > 0)
        keep_in_view(state.selected_index, rows_top, row_height);

    if (frame.input.enter && state.selected_index < n)
        return state.selected_index;
    return std::nullopt;
}
