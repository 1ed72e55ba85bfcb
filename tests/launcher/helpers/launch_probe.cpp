// Runs its arguments as steps, in order, then exits:
//   create=F       creates the empty file F
//   wait=F         waits up to 30 s for F to exist (a miss is remembered)
//   copy=SRC|DST   copies the file SRC as it is now to DST
//   status=F       POSIX: writes whether it leads a session of its own and its
//                  blocked and ignored signal masks
//   done=F         writes "ok", or "timeout" after a missed wait
#include <chrono>
#include <cstring>
#include <thread>

#include "helper_util.h"

#ifndef _WIN32
#include <unistd.h>
#endif

static std::string status_report()
{
    std::string report;
#ifndef _WIN32
    report = "sid_is_pid=" + std::to_string(getsid(0) == getpid() ? 1 : 0) + "\n";
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0)
            report += line + "\n";
    }
#endif
    return report;
}

int main(int argc, char** argv)
{
    std::vector<std::string> args = utf8_args(argc, argv);
    bool missed = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& step = args[i];
        size_t eq = step.find('=');
        std::string key = step.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : step.substr(eq + 1);
        if (key == "create") {
            write_file_whole(value, "");
        } else if (key == "wait") {
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            std::error_code ec;
            while (!std::filesystem::exists(fs_path(value), ec)) {
                if (std::chrono::steady_clock::now() > until) {
                    missed = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } else if (key == "copy") {
            size_t bar = value.find('|');
            write_file_whole(value.substr(bar + 1), read_file_whole(value.substr(0, bar)));
        } else if (key == "status") {
            write_file_whole(value, status_report());
        } else if (key == "done") {
            write_file_whole(value, missed ? "timeout" : "ok");
        }
    }
    return missed ? 1 : 0;
}
