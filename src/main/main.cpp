// zyl_run: loads the configuration next to the executable, then runs the
// launcher window. Command-line arguments are ignored.
#include "config/config.h"

#include <cstdio>
#include <string>

int main(int, char**)
{
    ConfigResult loaded = load_config();
    if (!loaded.config) {
        std::string report = loaded.error.exe_path
                                 ? "Cannot find the program's own path: " + render_config_error(loaded.error)
                                 : "Failed to load config: " + render_config_error(loaded.error);
        report += '\n';
        std::fwrite(report.data(), 1, report.size(), stderr);
        return 1;
    }
    return 0;
}
