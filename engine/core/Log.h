// Engine log: one printf-style channel to standard output, also offered to the debug console.
// Safe from any thread: each call formats into its own buffer; the console hook is locked.
// The console is only reached once someone (the director) has installed it; the log never
// creates engine objects itself.
#pragma once

#include <cstdarg>

namespace engine {

class Console;

// Formats one line (no level, no prefix), appends "\n", writes it to standard output and
// flushes. Text of any length is written whole.
void engineLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void engineLogV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Installs (or, with null, removes) the console that log lines are forwarded to. The owner
// calls this with null before destroying the console; afterwards no log call touches it.
void setLogConsole(Console* console);
Console* getLogConsole();

// Reports a failed engine assertion with file and line, then aborts. Used by ENGINE_ASSERT.
[[noreturn]] void assertionFailed(const char* file, int line, const char* expression, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace engine
