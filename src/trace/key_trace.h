// The key trace: every key event on its way through the launcher, as it
// happens, on standard error: what type-ahead took or let go and why, what
// it handed to the window, what the window received, what each frame used.
// Built in only with the CMake option ZYL_TRACE_KEYS; without it every use
// below compiles to nothing. For finding where a key went when one is lost.
#pragma once

#ifdef ZYL_TRACE_KEYS
// One line: "key\tMS\tWHERE\tWHAT\tCODE\tDETAIL", MS from the first line;
// `where` and `what` are string literals. Any thread.
void trace_key(const char* where, const char* what, long code, long detail);
#define ZYL_TRACE_KEY(where, what, code, detail) \
    trace_key(where, what, static_cast<long>(code), static_cast<long>(detail))
#else
// Unevaluated: the values named only for the trace cost nothing.
#define ZYL_TRACE_KEY(where, what, code, detail) static_cast<void>(sizeof(code) + sizeof(detail))
#endif
