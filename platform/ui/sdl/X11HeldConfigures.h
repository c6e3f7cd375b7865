#pragma once
// A check's hold on what SDL reads of the window's size, built only into the test builds
// (-DVELMORA_TEST_HOOKS=ON; elsewhere both calls do nothing) and off unless the environment asks
// for it (VELMORA_HOLD_SDL_CONFIGURES=1): SDL's X11 connection drops every ConfigureNotify of the window
// with another size than the one the window was shown at, as SDL missed a window manager's first
// maximise under load. The window then has a size SDL never hears of, which only following the X
// server's size mends (SdlWindow::followWindowSystemSize). Xlib is taken from the process, not
// linked.

#include <SDL.h>

namespace platform {

// Main thread, as the window is first shown at w x h pixels: holds SDL's configures of any other
// size where the environment asks for it; nothing otherwise.
void holdSdlConfiguresIfAsked(SDL_Window* window, int w, int h);
// Main thread: SDL reads the window's configures again from now on (nothing if none were held).
void releaseSdlConfigures();

}  // namespace platform
