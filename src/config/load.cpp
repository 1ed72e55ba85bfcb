// Finding and reading the configuration file: the only part of the loader
// that asks the operating system for anything.
#include "config/config.h"
#include "platform/platform.h"

// Far beyond any real configuration; a link to /dev/zero or a huge file is
// refused instead of read until memory runs out.
constexpr size_t max_config_bytes = size_t{64} << 20;

static ConfigError os_config_error(const OsError& e)
{
    ConfigError err;
    err.kind = ConfigError::Kind::Os;
    err.message = e.text;
    err.os_code = e.code;
    return err;
}

bool config_path_beside_executable(std::string& path, ConfigError& error)
{
    std::string exe;
    OsError os;
    if (!platform_executable_path(exe, os)) {
        error = os_config_error(os);
        error.exe_path = true;
        return false;
    }
    path = platform_join(platform_dir_name(exe), "config_zyl_run.json");
    return true;
}

ConfigResult load_config_file(const std::string& path)
{
    std::string bytes;
    OsError os;
    if (!platform_read_file(path, bytes, os, max_config_bytes)) {
        ConfigResult result;
        result.error = os_config_error(os);
        return result;
    }
    return parse_config(bytes);
}

ConfigResult load_config()
{
    std::string path;
    ConfigResult result;
    if (!config_path_beside_executable(path, result.error))
        return result;
    return load_config_file(path);
}
