// Prints how the launcher lays out and shapes each line of a UTF-8 file as a
// strong label, run by run, for comparison with hb-shape:
//   file <TAB> face index <TAB> direction <TAB> script <TAB> text before <TAB> run text <TAB> text after <TAB> glyphs
// with the glyphs in HarfBuzz's serialisation. Fonts as the launcher finds them.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "imgui.h"
#include "look/fonts.h"
#include "look/shaping.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: shape_runs TEXTS.txt\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            texts.push_back(line);
    }
    if (texts.empty()) {
        std::fprintf(stderr, "no texts in %s\n", argv[1]);
        return 2;
    }
    FontSetPtr fonts = build_fonts({texts, {18.0f}}, 1.0f);
    ImGuiContext* context = ImGui::CreateContext(font_atlas(*fonts));
    use_fonts(std::move(fonts));
    int status = 0;
    for (const std::string& text : texts) {
        const std::vector<ShapedRunView> runs = strong_text_runs(text);
        if (runs.empty())
            status = 1;
        for (const ShapedRunView& view : runs) {
            const GlyphRun& run = *view.run;
            std::printf("%s\t%d\t%s\t%s\t%s\t%s\t%s\t%s\n", view.path.c_str(), view.index, run_direction(run).c_str(),
                        run_script(run).c_str(), text.substr(0, run.start).c_str(),
                        text.substr(run.start, run.end - run.start).c_str(), text.substr(run.end).c_str(),
                        serialise_run(run).c_str());
        }
    }
    ImGui::DestroyContext(context);
    return status;
}
