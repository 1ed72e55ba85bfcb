// zyl_run: loads the configuration next to the executable, then runs the
// launcher window. Command-line arguments are ignored.
#include "config/config.h"
#include "platform/process.h"

#include <cstdio>
#include <string>
#include <utility>

#ifdef ZYL_WITH_WINDOW
#include "main/app.h"
#include "shell/shell.h"
#endif

int main(int, char**)
{
    platform_init_process();  // report lines end in LF; a closed stdout is no error
    ConfigResult loaded = load_config();
    if (!loaded.config) {
        std::string report = loaded.error.exe_path
                                 ? "Cannot find the program's own path: " + render_config_error(loaded.error)
                                 : "Failed to load config: " + render_config_error(loaded.error);
        report += '\n';
        std::fwrite(report.data(), 1, report.size(), stderr);
        return 1;
    }
#ifdef ZYL_WITH_WINDOW
    const WindowSettings settings = launcher_window_settings(loaded.config->settings.visuals.sizes);
    const ShellResult shell =
        run_window(settings, *loaded.config, [&loaded] { return create_app(std::move(*loaded.config)); });
    if (!shell.ok) {
        const std::string report = "Error: " + shell.error + '\n';
        std::fwrite(report.data(), 1, report.size(), stderr);
        return 1;
    }
#endif
    return 0;
}
