// zyl_run: loads the configuration next to the executable, then runs the
// launcher window. Command-line arguments are ignored. This is where the
// pieces meet: configuration, window shell, application state, launcher.
#include "config/config.h"
#include "platform/instance.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "trace/trace.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#ifdef ZYL_WITH_WINDOW
#include "launcher/launcher.h"
#include "main/app.h"
#include "shell/shell.h"

namespace {

// Starts real processes through the launcher module.
struct SystemLauncher final : EntryLauncher {
    void launch_tool(const ToolEntry& tool) override { ::launch_tool(tool); }
    void launch_game(const std::string& steam, const GameEntry& game) override { ::launch_game(steam, game); }
    void launch_workspace(const WorkspaceEntry& workspace) override { ::launch_workspace(workspace); }
};

}  // namespace
#endif

int main(int, char**)
{
    ZYL_TRACE_ORIGIN(platform_process_created_at());
    ZYL_TRACE_MARK("main", "main() entered");
    platform_init_process();  // report lines end in LF; a closed stdout is no error
#ifdef ZYL_WITH_WINDOW
    {
        ZYL_TRACE_SCOPE("main", "type-ahead: display connected");
        typeahead_prepare();  // connects to the display while the configuration loads
    }
#endif
    ConfigResult loaded;
    {
        ZYL_TRACE_SCOPE("main", "configuration: read, checked");
        loaded = load_config();
    }
    if (!loaded.config) {
        std::string report = loaded.error.exe_path
                                 ? "Cannot find the program's own path: " + render_config_error(loaded.error)
                                 : "Failed to load config: " + render_config_error(loaded.error);
        std::string path;
        ConfigError ignored;
        // No file yet (os error 2 on every system): say where it was looked
        // for, and what makes one.
        if (loaded.error.kind == ConfigError::Kind::Os && loaded.error.os_code == 2 &&
            config_path_beside_executable(path, ignored))
            report = "Failed to load config: " + path + ": " + render_config_error(loaded.error) +
                     "; zyl_run_import --write makes one from the games and programs installed here";
        report += '\n';
        std::fwrite(report.data(), 1, report.size(), stderr);
        return 1;  // the keyboard was never taken; the process's end closes the connection
    }
#ifdef ZYL_WITH_WINDOW
    // From here on nothing typed is lost: keys typed while the window is
    // being made are taken and handed to it (a failed load takes none).
    {
        ZYL_TRACE_SCOPE("main", "type-ahead: keyboard taken");
        typeahead_begin();
    }
    // One launcher at a time: with another one open, or still starting,
    // this start brings it to the front and hands it the keys it took.
    bool launcher_here = true;
    {
        ZYL_TRACE_SCOPE("main", "instance: claimed or handed over");
        launcher_here = instance_claim();
    }
    if (!launcher_here)
        return 0;
    const WindowSettings settings = launcher_window_settings(loaded.config->settings.visuals.sizes);
    const FontRequest fonts = launcher_font_request(*loaded.config);
    SystemLauncher launcher;
    const ShellResult shell = run_window(settings, fonts, [&]() -> FrameUpdate {
        std::shared_ptr<LauncherApp> app = create_app(std::move(*loaded.config));
        return [app, &launcher](Frame& frame) { app->update(frame, launcher); };
    });
    typeahead_end();  // the shell has normally ended it; never leave the keyboard taken
    instance_release();  // as the shell has, but also when no window opened
    ZYL_TRACE_WRITE();
    if (!shell.ok) {
        const std::string report = "Error: " + shell.error + '\n';
        std::fwrite(report.data(), 1, report.size(), stderr);
        return 1;
    }
#endif
    return 0;
}
