// libFuzzer target over the shortcut (.lnk) reader.
//
// Besides "no crash, no read past the input, no undefined behaviour" it
// checks that what an accepted file gives is well-formed UTF-8 (it goes into
// the configuration), and that bytes after a file's end change nothing the
// reader took from before its extra data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "import/shell_link.h"
#include "text/utf8.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "fuzz_shell_link check failed: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ShellLinkResult r = parse_shell_link(bytes);
    if (!r.ok) {
        if (r.error.empty())
            fail("refused without a reason", std::to_string(size) + " bytes");
        return 0;
    }
    for (const std::string* s : {&r.link.target, &r.link.arguments, &r.link.working_dir})
        if (!utf8_valid(*s))
            fail("text that is not UTF-8", *s);
    // More bytes after the end can only add to what the extra data says.
    const ShellLinkResult longer = parse_shell_link(std::string(bytes) + std::string(8, '\xff'));
    if (!longer.ok || longer.link.arguments != r.link.arguments || longer.link.working_dir != r.link.working_dir)
        fail("bytes after the end changed the strings", std::to_string(size) + " bytes");
    return 0;
}
