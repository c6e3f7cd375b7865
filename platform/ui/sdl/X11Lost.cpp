#include "platform/ui/sdl/X11Lost.h"

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/ui/sdl/X11Calls.h"

namespace platform {

namespace {

std::atomic<bool> lost{false};
// Set once on the main thread before any display is opened, then only read.
pthread_t mainThread;
std::function<void()>* lostHandler = nullptr;
// XSetIOErrorHandler, where Xlib was loaded for a display.
decltype(&XSetIOErrorHandler) setHandler = nullptr;
// The line another thread writes when the main thread does not end the process in time.
constexpr char kLostLine[] = "the X server went away\n";

void endWithLine() {
    std::fflush(stdout);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kLostLine, sizeof kLostLine - 1);
    _exit(1);
}

// Xlib's I/O error handler: it must not return (Xlib would exit the process after it).
int connectionLost(Display*) {
    lost = true;
    if (!pthread_equal(pthread_self(), mainThread)) {
        // The main thread meets the closed connection at its next call to the server (an idle
        // window waits on it) and ends the process; this thread stays out of the way until then.
        const timespec step{0, 50 * 1000 * 1000};
        for (int i = 0; i < 100; ++i)
            nanosleep(&step, nullptr);
        endWithLine();
    }
    static bool handling = false;
    if (!handling && lostHandler && *lostHandler) {
        handling = true;
        (*lostHandler)();
    }
    endWithLine();
    return 0;
}

}  // namespace

void onX11ServerLost(std::function<void()> handler) {
    // Loaded now (SDL loads the same library when it opens the display), so the handler is in
    // place before the first connection.
    // The handle stays open: the library lives as long as the process.
    if (!std::getenv("DISPLAY") || !dlopen("libX11.so.6", RTLD_NOW))
        return;
    setHandler = x11Calls().setIOErrorHandler;
    if (!setHandler)
        return;
    mainThread = pthread_self();
    static std::function<void()> kept;
    kept = std::move(handler);
    lostHandler = &kept;
    setHandler(connectionLost);
    // A write to the connection after the server went would end the process by SIGPIPE before
    // Xlib saw it lost, nothing saved (seen once with the server killed under an idle window);
    // ignored, the write fails and the handler runs.
    signal(SIGPIPE, SIG_IGN);
}

void keepX11ServerLostHandler() {
    if (setHandler && lostHandler)
        setHandler(connectionLost);
}

bool x11ServerLost() {
    return lost;
}

}  // namespace platform
