#pragma once
// The X server going away under the window (killed, or its connection cut). Xlib learns of it on
// whichever thread next reads a connection to the server (SDL's on the main thread, SDL's wake-up
// one on any thread that pushes an event, the resize watch's on its own), calls the process's I/O
// error handler there, and would print its fatal line and exit on each of them at once: the exits
// race, and the program can crash instead of ending. Here only the main thread acts: it runs the
// handler the program gave (it saves what it can, says so in one line and ends the process); any
// other thread that meets the lost connection waits for the main thread to do so, and ends the
// process itself with the line alone if the main thread does not come within a few seconds (it
// waits on that thread's work). Xlib is taken from the process, not linked.

#include <functional>

namespace platform {

// Main thread, before the display is opened: sets what the main thread does when the X server goes
// away (null: one line and exit status 1). `lost` must end the process; it runs at most once.
// SIGPIPE is ignored from then on. Nothing where Xlib is not to be had.
void onX11ServerLost(std::function<void()> lost);
// Main thread: sets the handler again where something else set one of its own since (SDL's video
// driver, when it opens the display).
void keepX11ServerLostHandler();
// Whether a connection to the X server was found lost (any thread).
bool x11ServerLost();

}  // namespace platform
