#pragma once
// Showing a new window on X11 with its first picture already on the X server, and resizing it with
// the picture for the new size: the picture is put into a pixmap that becomes the window's
// background for the map or the resize, so the server paints it as it makes the change, and what
// shows first is that whole picture, never the black (or whatever lay below, or a stale corner of
// a larger frame) of a window whose frame is still on its way. Xlib is taken from the process (SDL's
// X11 driver loaded it), not linked. Main thread only.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace platform {

// The size the X server has for `window` now (a round trip), in pixels: ahead of SDL's until SDL
// reads the size's event, and what a GL surface of the window takes when it is next drawn (Mesa
// asks the server). False where the window is not an X11 one.
bool serverWindowSize(SDL_Window* window, int& w, int& h);
// The same, and whether every event the server sent SDL's connection before it has been taken
// by SDL already (none waits in Xlib's queue): only then does SDL's own size say whether SDL missed
// one. False where either cannot be had.
bool serverWindowSizeAllRead(SDL_Window* window, int& w, int& h);
// Tells SDL the window's size is w x h (the X server's) by configures sent to SDL's connection alone:
// SDL then takes it as it takes a window manager's, with no request that a window manager would
// answer (asked for, a maximised window would be taken out of its state). False where the window
// is not an X11 one.
bool tellSdlTheSize(SDL_Window* window, int w, int h);
// Maps `window` showing `pixels` (w x h native XRGB words, rows top-down) as its background, then
// takes the background away again (none: a later size change shows the window's own frames, never
// this picture). False, with nothing done, where the window is not an X11 one, the picture is
// not at the window's size or the visual takes no such words; the caller then shows it plainly.
bool showWithPicture(SDL_Window* window, const std::vector<uint32_t>& pixels, int w, int h);
// Resizes the shown `window` to w x h (SDL_SetWindowSize) showing `pixels` (w x h) in the whole of
// it as the X server makes the change: never the corner of the frame it showed before. False, with
// nothing done, as above.
bool resizeWithPicture(SDL_Window* window, const std::vector<uint32_t>& pixels, int w, int h);
// Asks the X server to keep what the window shows while other windows cover it (backing store,
// where the server offers it): what they uncover is repainted by the server at once, from the
// window's last frame, however long the program takes to draw again. Nothing where the window is
// not an X11 one.
void keepContentsOnServer(SDL_Window* window);

}  // namespace platform
