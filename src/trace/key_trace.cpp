#include "trace/key_trace.h"

#ifdef ZYL_TRACE_KEYS
#include <chrono>
#include <cstdio>

void trace_key(const char* where, const char* what, long code, long detail)
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Written at once, not at exit: the run that loses a key is often one
    // that is killed, still open, by the test that waited for it.
    std::fprintf(stderr, "key\t%.3f\t%s\t%s\t%ld\t%ld\n", ms, where, what, code, detail);
    std::fflush(stderr);
}
#endif
