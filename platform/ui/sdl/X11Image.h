#pragma once
// The window's image for the paths that draw it on the processor (copy, software), on X11: one
// shared-memory segment attached to the X server holds the window's picture at whatever size the
// window has (rows packed at its width). It is made at the window's size when the window opens,
// at the screen's size when a larger size first needs more (drawn into at once, and taken by the
// server with the first put from it), and at the window's size again when given back
// (giveBackSpare): SDL's window surface is a new segment at every size, which the
// server maps and faults in page by page as it first reads it, so a drag or a maximise would cost
// the server several times the frame's own copy at each size.
// Where this cannot be had (no X11, a server that shares no memory with us) the window's image is
// SDL's surface. Xlib and its MIT-SHM extension are taken from the process (SDL's X11 driver
// loaded them), not linked. Main thread only.

#include <SDL.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform {

class X11WindowImage;

// The window's image: the X11 one above where it can be had, else SDL's window surface.
class WindowImage {
  public:
    explicit WindowImage(SDL_Window* window);
    ~WindowImage();
    WindowImage(WindowImage&&) noexcept;
    WindowImage& operator=(WindowImage&&) noexcept;

    // The image at the window's size now (SDL's size for the window): native words the caller
    // writes, valid until the next call; null where it cannot be had.
    SDL_Surface* surface();
    // Puts the rectangles of the image (clipped to it) to the window; they have reached the window
    // system when this answers true (the image may be written again).
    bool put(const std::vector<PixelRect>& rects);
    // Whether the image is the X11 one of our own (else SDL's).
    bool shared() const { return own_ != nullptr; }
    // Pixels of the table's picture copied into the image so far (none where the picture is kept
    // in it: WindowPresenter::tableTarget).
    long long copiedPixels() const { return copied_; }
    void countCopied(long long pixels) { copied_ += pixels; }
    // The bytes of shared memory the image holds, and of them those its size now does not need.
    size_t sharedBytes() const;
    size_t spareBytes() const;
    // Makes the image's segment the size of its image now, the picture kept; false where nothing
    // was given back.
    bool giveBackSpare();

  private:
    SDL_Window* window_;
    std::unique_ptr<X11WindowImage> own_;
    long long copied_ = 0;
};

}  // namespace platform
