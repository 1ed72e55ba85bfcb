#include "launcher/launcher.h"

#include <cstdio>

#include "launcher/command_line.h"
#include "platform/process.h"

namespace {

// One whole line per write, flushed at once so that a reader of the pipe sees
// it before the program it announces starts. A missing or broken stream is no
// error: the launch goes on.
void write_line(std::FILE* stream, std::string_view head, std::string_view text)
{
    std::string line;
    line.reserve(head.size() + text.size() + 1);
    line.append(head);
    line.append(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
    std::clearerr(stream);
}

void report_failure(const std::string& program, const OsError& error)
{
    write_line(stderr, "Failed to start \"" + program + "\": ",
               error.text + " (os error " + std::to_string(error.code) + ")");
}

// Looks the program text up and calls start(file, error) with what was
// found; false, after one line on standard error, when either fails.
template <class Start>
bool find_and_start(const std::string& program, Start start)
{
    ProgramLookup lookup{platform_program_dirs(), platform_windows_program_rules(), platform_program_candidate};
    std::optional<std::string> file = find_program(program, lookup);
    OsError error = platform_not_found_error();
    if (file && start(*file, error))
        return true;
    report_failure(program, error);
    return false;
}

} // namespace

bool start_process(const std::string& program, const std::vector<std::string>& args, bool without_console)
{
    return find_and_start(program, [&](const std::string& file, OsError& error) {
        return platform_start_process(file, program, args, without_console, error);
    });
}

void run_command(std::string_view command)
{
    const CommandSplit split = split_command(command);
    if (!split.via_interpreter) {
        start_process(split.program, split.args, true);
        return;
    }
    find_and_start(platform_command_interpreter(), [&](const std::string& file, OsError& error) {
        return platform_start_command(file, split.command, error);
    });
}

void launch_tool(const ToolEntry& tool)
{
    write_line(stdout, "Launching Tool: ", tool.name);
    run_command(tool.cmd);
}

void launch_game(const std::string& steam, const GameEntry& game)
{
    write_line(stdout, "Launching Game: ", game.name);
    if (game.steam_appid)
        start_process(steam, {"-applaunch", *game.steam_appid}, false);
    else if (game.path)
        run_command(*game.path);
    else  // the line above alone would read as a success
        write_line(stderr, "Nothing started for \"" + game.name + "\": ", "it has neither steam_appid nor path");
}

void launch_workspace(const WorkspaceEntry& workspace)
{
    write_line(stdout, "Launching Workspace: ", workspace.name);
    for (const std::string& command : workspace.cmds) {
        write_line(stdout, "  Running: ", command);
        run_command(command);
    }
}
