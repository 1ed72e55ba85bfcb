/*
 * Reads the installs from the registry and makes a game of each one whose folder exists. The two
 * steps meet only in the UbisoftInstall list, so find_ubisoft_games itself needs no registry.
 */
#include "import/ubisoft.h"

#include "import/launch_file.h"
#include "import/strings.h"
#include "platform/files.h"

void find_ubisoft_games(const std::vector<UbisoftInstall>& installs, const std::string& launch_dir, Found& found)
{
    for (const UbisoftInstall& i : installs) {
        std::string dir = i.install_dir;
        // file_stem returns nothing for a path that ends in a separator. "D:/Games/Foo/" is cut to
        // "D:/Games/Foo" and so gives the name "Foo".
        while (!dir.empty() && (dir.back() == '/' || dir.back() == '\\'))
            dir.pop_back();
        const std::string name = file_stem(dir, ""), what = (name.empty() ? i.id : name) + " (Ubisoft " + i.id + ")";
        if (!all_digits(i.id) || dir.empty() || platform_path_kind(dir) != PathKind::Dir) {
            found.skip("game folder missing", what);
            continue;
        }
        LaunchCommand command;
        command.address = "uplay://launch/" + i.id + "/0";
        add_launch_file_game(found, launch_dir, "uplay", i.id, name, command, what);
    }
}

std::vector<UbisoftInstall> system_ubisoft_installs()
{
    std::vector<UbisoftInstall> installs;
    static const std::string key = "SOFTWARE\\WOW6432Node\\Ubisoft\\Launcher\\Installs";
    std::vector<std::string> ids;
    if (!platform_registry_subkeys("HKLM", key, ids))
        return installs;
    for (const std::string& id : ids) {
        UbisoftInstall i;
        i.id = id;
        // A subkey whose InstallDir cannot be read is left out without a report.
        if (platform_registry_string("HKLM", key + "\\" + id, "InstallDir", i.install_dir))
            installs.push_back(std::move(i));
    }
    return installs;
}
