// Runs one launch operation as the real program would, so that tests can read
// its standard output and error through pipes:
//   launch_driver [OPTIONS] tool NAME CMD
//   launch_driver [OPTIONS] game STEAM NAME APPID|--none PATH|--none
//   launch_driver [OPTIONS] workspace NAME CMD...
// --linger=F: after launching, waits up to 30 s for F to exist before ending
// (an ending program flushes its output, which would hide missing flushes).
// --posix-checks (POSIX): blocks SIGUSR1 and ignores SIGUSR2 before launching,
// which started programs must not inherit; afterwards waits up to 15 s for its
// children to disappear and writes to F how many are left (zombies included).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "helper_util.h"
#include "launcher/launcher.h"
#include "platform/process.h"

#ifndef _WIN32
#include <csignal>
#include <dirent.h>

static int count_children()
{
    int count = 0;
    std::string me = std::to_string(getpid());
    DIR* proc = opendir("/proc");
    if (!proc)
        return -1;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        std::string stat = read_file_whole(std::string("/proc/") + e->d_name + "/stat");
        size_t paren = stat.rfind(')');
        if (paren == std::string::npos)
            continue;
        // ") S PPID ..." : state, then the parent's id.
        std::string rest = stat.substr(paren + 2);
        size_t a = rest.find(' ');
        size_t b = rest.find(' ', a + 1);
        if (a != std::string::npos && rest.substr(a + 1, b - a - 1) == me)
            ++count;
    }
    closedir(proc);
    return count;
}
#endif

static std::optional<std::string> optional_arg(const std::string& text)
{
    if (text == "--none")
        return std::nullopt;
    return text;
}

int main(int argc, char** argv)
{
    platform_init_process();
    std::vector<std::string> args = utf8_args(argc, argv);
    size_t i = 1;
    std::string checks, linger;
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        if (args[i].rfind("--posix-checks=", 0) == 0)
            checks = args[i].substr(std::strlen("--posix-checks="));
        else if (args[i].rfind("--linger=", 0) == 0)
            linger = args[i].substr(std::strlen("--linger="));
    }
#ifndef _WIN32
    if (!checks.empty()) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGUSR1);
        sigprocmask(SIG_BLOCK, &set, nullptr);
        std::signal(SIGUSR2, SIG_IGN);
    }
#endif
    std::vector<std::string> rest(args.begin() + static_cast<long>(std::min(i, args.size())), args.end());
    if (rest.size() == 3 && rest[0] == "tool") {
        launch_tool(ToolEntry{rest[1], "", rest[2]});
    } else if (rest.size() == 5 && rest[0] == "game") {
        launch_game(rest[1], GameEntry{rest[2], optional_arg(rest[3]), optional_arg(rest[4])});
    } else if (rest.size() >= 2 && rest[0] == "workspace") {
        launch_workspace(WorkspaceEntry{rest[1], std::vector<std::string>(rest.begin() + 2, rest.end())});
    } else {
        std::fputs("usage: launch_driver [--posix-checks=F] [--linger=F] tool|game|workspace ...\n", stderr);
        return 2;
    }
    if (!linger.empty()) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::error_code ec;
        while (!std::filesystem::exists(fs_path(linger), ec) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
#ifndef _WIN32
    if (!checks.empty()) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        int left = count_children();
        while (left != 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            left = count_children();
        }
        write_file_whole(checks, std::to_string(left));
    }
#endif
    return 0;
}
