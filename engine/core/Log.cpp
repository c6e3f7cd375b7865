/*
 * Formats log lines, sends them to standard output and passes them on to an installed console.
 * engineLog wraps its arguments for engineLogV, which formats into a private buffer, writes and
 * flushes, and takes the console lock just for the last step. The same lock guards installing and
 * reading the hook. assertionFailed bypasses this path and writes to stderr before aborting.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "engine/core/Console.h"

namespace engine {

namespace {

// Guards the console hook so a log line from another thread never reaches a console that
// is being destroyed: the owner removes the hook under this lock before deleting it.
std::mutex& consoleMutex() {
    static std::mutex mutex;
    return mutex;
}
Console* gLogConsole = nullptr;

constexpr size_t kInitialLogBufferSize = 16 * 1024;

}  // namespace

void setLogConsole(Console* console) {
    // Waits for a line that is being forwarded, so on return no log call is still using the
    // previous console.
    std::lock_guard<std::mutex> lock(consoleMutex());
    gLogConsole = console;
}

Console* getLogConsole() {
    std::lock_guard<std::mutex> lock(consoleMutex());
    return gLogConsole;
}

void engineLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    engineLogV(format, args);
    va_end(args);
}

void engineLogV(const char* format, va_list args) {
    if (!format)
        return;
    size_t bufferSize = kInitialLogBufferSize;
    std::unique_ptr<char[]> buffer;
    int length = 0;
    for (;;) {
        buffer.reset(new (std::nothrow) char[bufferSize]);
        if (!buffer)
            return;
        va_list copy;
        // vsnprintf consumes the list it is given, and a second pass needs the arguments again.
        va_copy(copy, args);
        // Keep two bytes for the newline and the terminator.
        length = std::vsnprintf(buffer.get(), bufferSize - 2, format, copy);
        va_end(copy);
        if (length < 0)
            return;
        if (static_cast<size_t>(length) < bufferSize - 2)
            break;
        bufferSize *= 2;
        // A 20000-character line misses the first limit of 16382; one doubling gives 32768, which
        // holds 20003, so the second pass fits.
        while (static_cast<size_t>(length) + 3 > bufferSize)
            bufferSize *= 2;
    }
    buffer[length] = '\n';
    buffer[length + 1] = '\0';

    std::fwrite(buffer.get(), 1, static_cast<size_t>(length) + 1, stdout);
    std::fflush(stdout);

    // The lock is not recursive, so appendLogLine must not log or change the hook on this thread.
    std::lock_guard<std::mutex> lock(consoleMutex());
    if (gLogConsole)
        gLogConsole->appendLogLine(std::string(buffer.get(), static_cast<size_t>(length) + 1));
}

void assertionFailed(const char* file, int line, const char* expression, const char* format, ...) {
    char message[1024] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }
    std::fprintf(stderr, "Assertion failed: (%s), %s, file %s, line %d\n", expression, message, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace engine
