// Records how it was started into "<own path>.args": its own path, then each
// argument (argv[0] included), every entry ended by a NUL byte.
#include "helper_util.h"

int main(int argc, char** argv)
{
    std::string own = own_exe_path();
    std::string record = own;
    record += '\0';
    for (const std::string& arg : utf8_args(argc, argv)) {
        record += arg;
        record += '\0';
    }
    return write_file_whole(own + ".args", record) ? 0 : 1;
}
