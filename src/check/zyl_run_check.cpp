// zyl_run_check [--dump] [FILE]: loads a configuration the way the launcher
// does and says what it thinks of it, on standard output.
//   exit 0: "ok", or with --dump the canonical one-line form
//   exit 1: the error, as the launcher would print it after "Failed to load config: "
//   exit 2: bad usage (on standard error)
// Without FILE it reads config_zyl_run.json next to its own executable.
#include "config/config.h"
#include "platform/process.h"

#include <cstdio>
#include <cstring>
#include <string>

static const char usage[] = "usage: zyl_run_check [--dump] [FILE]\n";

static void put_line(std::FILE* f, const std::string& s)
{
    std::fwrite(s.data(), 1, s.size(), f);
    std::fputc('\n', f);
    std::fflush(f);
}

int main(int argc, char** argv)
{
    platform_init_process();  // lines end in a single LF on every system
    bool dump = false;
    const char* file = nullptr;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!options_done && std::strcmp(a, "--") == 0) {
            options_done = true;
        } else if (!options_done && std::strcmp(a, "--dump") == 0) {
            dump = true;
        } else if (!options_done && (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)) {
            std::fputs(usage, stdout);
            return 0;
        } else if (!options_done && a[0] == '-' && a[1] != '\0') {
            std::fprintf(stderr, "zyl_run_check: unknown option '%s'\n%s", a, usage);
            return 2;
        } else if (file) {
            std::fprintf(stderr, "zyl_run_check: more than one file given\n%s", usage);
            return 2;
        } else {
            file = a;
        }
    }

    ConfigResult result = file ? load_config_file(file) : load_config();
    if (!result.config) {
        put_line(stdout, render_config_error(result.error));
        return 1;
    }
    put_line(stdout, dump ? dump_config(*result.config) : std::string("ok"));
    return 0;
}
