/*
 * Prints failed assertions and log lines to stderr and routes failures through one process-wide
 * handler slot guarded by a mutex. A failure is formatted and printed, then handed to the
 * installed handler, or the process aborts when the slot is empty. ScopedAssertionRecorder builds
 * on the same swap: it installs a handler that fills its own list and puts the previous one back
 * when destroyed, so nested recorders must end in reverse order of creation.
 */
#include "platform/foundation/Assert.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}

AssertionHandler& currentHandler() {
    static AssertionHandler handler;
    return handler;
}

// Measures on a copy of args, since a va_list that vsnprintf has consumed cannot be used for the
// second, writing pass. An empty result and a formatting error both give an empty string.
std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) {
        return {};
    }
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

}  // namespace

AssertionHandler setAssertionHandler(AssertionHandler handler) {
    std::lock_guard<std::mutex> lock(handlerMutex());
    AssertionHandler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

void assertionFailed(const char* file, int line, const char* function, const char* condition,
                     const char* format, ...) {
    va_list args;
    va_start(args, format);
    AssertionFailure failure{file, line, function, condition, vformat(format, args)};
    va_end(args);
    std::fprintf(stderr, "%s:%d: assertion failed in %s (%s): %s\n", file, line, function, condition,
                 failure.message.c_str());
    // Copied under the lock but called after its release: the mutex is not recursive, so a handler
    // that installs another or fails an assertion itself would otherwise deadlock.
    AssertionHandler handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        handler = currentHandler();
    }
    if (handler) {
        handler(failure);
        return;
    }
    std::abort();
}

void logLine(const char* prefix, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = vformat(format, args);
    va_end(args);
    std::fprintf(stderr, "[%s] %s\n", prefix, message.c_str());
}

std::string printableName(std::string_view name) {
    constexpr size_t kMaxShown = 64;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(name.size(), kMaxShown) + 3);
    size_t shown = 0;
    for (const char c : name) {
        // Counts input bytes, not output characters: the 65th byte finds shown at 64 and becomes
        // the dots.
        if (shown++ == kMaxShown) {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

ScopedAssertionRecorder::ScopedAssertionRecorder() {
    previous_ = setAssertionHandler([this](const AssertionFailure& f) { messages_.push_back(f.message); });
}

ScopedAssertionRecorder::~ScopedAssertionRecorder() {
    setAssertionHandler(std::move(previous_));
}

const std::string& ScopedAssertionRecorder::last() const {
    static const std::string empty;
    return messages_.empty() ? empty : messages_.back();
}

}  // namespace platform
