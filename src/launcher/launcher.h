// Starts tools, games and workspaces as independent processes and reports each
// launch on standard output. Nothing is waited for; a failed start is reported
// on standard error and never ends the launcher.
//
// main must call platform_init_process() (platform/process.h) once at start-up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"

void launch_tool(const ToolEntry& tool);
void launch_game(const std::string& steam, const GameEntry& game);
void launch_workspace(const WorkspaceEntry& workspace);

// One configured command line -> a program file with arguments, or the command
// interpreter with the whole command (cmd /S /C "<command>"; /bin/sh -c on POSIX).
void run_command(std::string_view command);

// Looks the program up and starts it with these arguments; without_console
// for run_command starts (no console window of their own), not for Steam.
// False, after one line on standard error, when the start failed.
bool start_process(const std::string& program, const std::vector<std::string>& args, bool without_console);
