// Assertions for programming errors, the one-line log used for recoverable problems, and the one
// rule that makes a name from outside input fit for a log line or a message.
// VELMORA_ASSERT(cond, fmt, ...) formats its message printf-style and names file and line. The
// default handler prints and aborts; tests install a handler that records instead.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct AssertionFailure {
    const char* file;
    int line;
    const char* function;
    const char* condition;
    std::string message;
};

using AssertionHandler = std::function<void(const AssertionFailure&)>;

// Installs a handler for failed assertions and answers the previous one. An empty handler restores
// the default (print to stderr, then abort).
AssertionHandler setAssertionHandler(AssertionHandler handler);

// Prints "file:line: assertion failed (cond): message" and calls the handler. Answers only when the
// handler returns (the default does not).
void assertionFailed(const char* file, int line, const char* function, const char* condition,
                     const char* format, ...) __attribute__((format(printf, 5, 6)));

// One line on stderr with a module prefix, for recoverable problems: "[prefix] message".
void logLine(const char* prefix, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A name taken from a file, a script or a picked path (a label, a word, a file name), made fit for
// a log line or a message the user sees: control bytes, bytes past ASCII, quotes and backslashes
// written as \xNN, and a long name cut after its 64th character (an escaped byte counts as one)
// with "...", so a crafted name can neither forge a line, drive the terminal nor flood either.
// Every module that logs or shows such a name goes through this one rule (the engine's too).
[[nodiscard]] std::string printableName(std::string_view name);

// Captures assertion failures for the lifetime of the scope (tests).
class ScopedAssertionRecorder {
  public:
    ScopedAssertionRecorder();
    ~ScopedAssertionRecorder();
    ScopedAssertionRecorder(const ScopedAssertionRecorder&) = delete;
    ScopedAssertionRecorder& operator=(const ScopedAssertionRecorder&) = delete;

    int count() const { return static_cast<int>(messages_.size()); }
    const std::string& last() const;
    const std::vector<std::string>& messages() const { return messages_; }

  private:
    std::vector<std::string> messages_;
    AssertionHandler previous_;
};

}  // namespace platform

// The condition is always evaluated, in every build: the texts these carry are part of the program's
// behaviour, not debugging aids. VELMORA_ASSERT(false, ...) is an unconditional failure.
#define VELMORA_ASSERT(cond, ...)                                                          \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            ::platform::assertionFailed(__FILE__, __LINE__, __func__, #cond, __VA_ARGS__); \
        }                                                                                  \
    } while (0)
