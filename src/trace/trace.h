// The start-up timeline: when each stage of one start begins and ends, on
// which thread. Built in only with the CMake option ZYL_TRACE_STARTUP; without
// it every use below compiles to nothing. bench/startup/trace.sh reads it.
#pragma once

#ifdef ZYL_TRACE_STARTUP
#include <cstdint>

// Nanoseconds on the system's monotonic clock (CLOCK_MONOTONIC on Linux, the
// clock the benchmark's exec time is read from; QueryPerformanceCounter on
// Windows, std::chrono's steady clock with mingw-w64).
int64_t trace_now();
// Times are written from `at` (trace_now's scale) on: on Windows the
// process's creation, as no outside clock there is the benchmark's. 0, the
// default, writes the clock's own times.
void trace_set_origin(int64_t at);
// One stage; `thread` and `stage` must be string literals.
void trace_span(const char* thread, const char* stage, int64_t begin, int64_t end);
// The stages so far, once, on standard error: "trace\tTHREAD\tSTAGE\tBEGIN\tEND";
// nothing is recorded after that.
void trace_write();
// The end of a pass of the frame loop; the timeline is written after the third.
void trace_frame_done();

struct TraceScope {
    const char* thread;
    const char* stage;
    int64_t begin;
    TraceScope(const char* t, const char* s) : thread(t), stage(s), begin(trace_now()) {}
    ~TraceScope() { trace_span(thread, stage, begin, trace_now()); }
    TraceScope(const TraceScope&) = delete;
    TraceScope& operator=(const TraceScope&) = delete;
};

#define ZYL_TRACE_JOIN2(a, b) a##b
#define ZYL_TRACE_JOIN(a, b) ZYL_TRACE_JOIN2(a, b)
// The rest of the enclosing block is the stage.
#define ZYL_TRACE_SCOPE(thread, stage) TraceScope ZYL_TRACE_JOIN(trace_scope_, __LINE__)(thread, stage)
// A moment: a stage that begins and ends at once.
#define ZYL_TRACE_MARK(thread, stage)                        \
    do {                                                     \
        const int64_t trace_at_ = trace_now();               \
        trace_span(thread, stage, trace_at_, trace_at_);     \
    } while (0)
#define ZYL_TRACE_ORIGIN(at) trace_set_origin(at)
#define ZYL_TRACE_WRITE() trace_write()
#define ZYL_TRACE_FRAME_DONE() trace_frame_done()
#else
#define ZYL_TRACE_SCOPE(thread, stage) static_cast<void>(0)
#define ZYL_TRACE_MARK(thread, stage) static_cast<void>(0)
#define ZYL_TRACE_ORIGIN(at) static_cast<void>(0)
#define ZYL_TRACE_WRITE() static_cast<void>(0)
#define ZYL_TRACE_FRAME_DONE() static_cast<void>(0)
#endif
