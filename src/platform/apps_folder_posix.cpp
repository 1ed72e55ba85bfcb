/*
 * Succeeds without touching either argument, so a list already filled stays filled.
 */
#include "platform/apps_folder.h"

bool platform_shell_apps(std::vector<ShellApp>&, OsError&)
{
    return true;
}
