#pragma once
// Showing a new window on X11 with its first picture already on the X server: the picture is put
// into a pixmap that becomes the window's background for its map, so the server paints it as it
// maps the window, and what shows first is that whole picture, never the black (or whatever lay
// below) of a window whose first frame is still on its way. Xlib is taken from the process (SDL's
// X11 driver loaded it), not linked. Main thread only.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace platform {

// Maps `window` showing `pixels` (w x h native XRGB words, rows top-down) as its background, then
// takes the background away again (none: a later size change shows the window's own frames, never
// this picture). False, with nothing done, where the window is not an X11 one, the picture is
// not at the window's size or the visual takes no such words; the caller then shows it plainly.
bool showWithPicture(SDL_Window* window, const std::vector<uint32_t>& pixels, int w, int h);

}  // namespace platform
