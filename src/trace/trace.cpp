/*
 * Collects named time spans in a fixed table and prints them once to standard error. trace_span
 * takes a slot and fills it; trace_write, called directly or by the third trace_frame_done, prints
 * the table with the origin subtracted from both times. Spans that arrive after that are dropped.
 */
#include "trace/trace.h"

#ifdef ZYL_TRACE_STARTUP
#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

struct Span {
    const char* thread;
    const char* stage;
    int64_t begin, end;
};

// Filled from any thread without a lock: each span takes the next slot.
constexpr int max_spans = 256;
Span spans[max_spans];
std::atomic<int> used{0};
std::atomic<bool> written{false};
int frames_done = 0;  // main thread only
std::atomic<int64_t> origin{0};

}  // namespace

int64_t trace_now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void trace_span(const char* thread, const char* stage, int64_t begin, int64_t end)
{
    if (written.load())
        return;
    const int slot = used.fetch_add(1);
    if (slot < max_spans)
        spans[slot] = {thread, stage, begin, end};
}

void trace_set_origin(int64_t at)
{
    origin.store(at);
}

void trace_write()
{
    if (written.exchange(true))
        return;
    // The counter keeps rising when the table is full: after 300 spans it reads 300, and the cap
    // stops the loop at 256.
    const int count = used.load() < max_spans ? used.load() : max_spans;
    const int64_t from = origin.load();
    for (int i = 0; i < count; ++i)
        std::fprintf(stderr, "trace\t%s\t%s\t%lld\t%lld\n", spans[i].thread, spans[i].stage,
                     static_cast<long long>(spans[i].begin - from), static_cast<long long>(spans[i].end - from));
    std::fflush(stderr);
}

void trace_frame_done()
{
    if (++frames_done == 3)
        trace_write();
}
#endif
