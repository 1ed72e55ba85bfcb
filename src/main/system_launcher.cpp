// Kept apart from the rest so that code which never starts anything (the
// screen tests) does not pull the process code in.
#include "launcher/launcher.h"
#include "main/frame.h"

namespace {

struct SystemLauncher final : EntryLauncher {
    void launch_tool(const ToolEntry& tool) override { ::launch_tool(tool); }
    void launch_game(const std::string& steam, const GameEntry& game) override { ::launch_game(steam, game); }
    void launch_workspace(const WorkspaceEntry& workspace) override { ::launch_workspace(workspace); }
};

}  // namespace

EntryLauncher& system_launcher()
{
    static SystemLauncher launcher;
    return launcher;
}
