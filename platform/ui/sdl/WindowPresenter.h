#pragma once
// WindowPresenter: how a frame of the desktop window reaches the window system, one small
// presenter per path behind one interface, chosen when the window opens by what a frame costs
// there (said in one log line):
//   swap      GL draws into the window's surface, which is swapped (only the damaged areas where
//             the driver takes them; only what changed where the surface keeps its last frame);
//   copy      GL draws off-screen, and only the changed rectangles are read back into the
//             window's image and put to the window system (shared memory on X11): on a
//             rasteriser on the CPU whose swap hands over the whole window;
//   software  no GL: the table's picture is copied into the window's image by the rectangle.
// A frame is drawn first and sent second, so a window can be shown between the two, mapped with
// the frame drawn (drawnPicture) already on the window system's side: its first picture is a
// whole one on every path. SdlWindow decides what a frame draws; a presenter only draws and sends
// it. Main thread only.

#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/sdl/GlPresenter.h"

namespace platform {

class RetainedCompositor;
struct PixelTarget;

// One frame of the window, in its pixels (origin top left).
struct WindowFrame {
    int width = 0, height = 0;
    // The table's picture at the window's own pixels per point, and where it changed since the
    // last frame (rectangles of the picture).
    const RetainedCompositor* table = nullptr;
    const std::vector<PixelRect>* tableDamage = nullptr;
    // Where the picture's top left corner lies (whole pixels: a picture of another shape than the
    // window is shown between black bars) and the window's pixels per point of the root view.
    double originX = 0, originY = 0;
    double pixelsPerPoint = 1;
    // Window pixels per pixel of the table's picture: 1 (drawn one to one), or the last frame's
    // picture zoomed to fit a new size while the frame for that size is drawn.
    double pictureZoom = 1;
    // Drawn over the table on the GPU (the engine's frame); the software path has none.
    GlPresenter::Overlay overlay;
    // The rectangles drawn again (the rest shows the last frame); null: the whole window.
    const std::vector<PixelRect>* region = nullptr;
};

// A frame's size and where the table's picture lies in it (whole pixels).
struct TableInWindow {
    int width = 0, height = 0;
    int x = 0, y = 0;
    int tableWidth = 0, tableHeight = 0;
};

class WindowPresenter {
  public:
    enum class Path { Swap, Copy, Software };
    virtual ~WindowPresenter() = default;
    virtual Path path() const = 0;

    // The window's size in pixels as this path draws it now (0 x 0: nothing to draw into).
    virtual void pixelSize(int& width, int& height) = 0;
    // Where this path draws at the size the window system has for the window (not SDL's, which
    // follows it only when SDL reads the size's event): that size, in pixels; false elsewhere.
    virtual bool windowSystemSize(int& /*width*/, int& /*height*/) { return false; }
    // Whether the window keeps the last frame sent: a frame may draw only what changed.
    virtual bool keepsFrames() const = 0;
    // Where this path shows the table's picture as it is (nothing drawn over it) and the window's
    // image is memory of ours at the frame's size: the part of it the picture covers, where the
    // picture may be kept itself (RetainedCompositor::update's `into`), so a frame copies nothing
    // of it; `overlay`: the frame has the engine's frame over the table. False elsewhere. Memory
    // answered once holds the picture, unwritten, until the window is drawn at another size or its
    // spare memory given back, even where a later call answers false (it is then taken out).
    virtual bool tableTarget(const TableInWindow& /*place*/, bool /*overlay*/, PixelTarget& /*target*/) {
        return false;
    }
    // Draws the frame; false when it could not be drawn (the next frame is then drawn whole).
    // A GL presenter leaves its context current until send().
    virtual bool draw(const WindowFrame& frame) = 0;
    // Hands the frame drawn to the window system: the rectangles sent (window pixels), or nullopt
    // when it did not take them (the next frame is then drawn whole).
    virtual std::optional<std::vector<PixelRect>> send(const WindowFrame& frame) = 0;
    // Whether send() only puts the window's image (drawnPicture) to the window system: a window
    // just mapped with that picture shows all of it already. A swap is the GL surface's own
    // hand-over, and is made whatever the window shows.
    virtual bool sendsOnlyThePicture() const { return false; }
    // Whether send() hands a whole frame to the window system in several requests (a swap of
    // Mesa's software rasteriser), between which another client could see half of it.
    virtual bool copiesWholeFramesInParts() const { return false; }
    // The frame just sent (after send()), where the window's image holds it in this process's
    // memory: its native XRGB words, rows `pitch` bytes apart, what the window's kept last frame is
    // copied from. False where it is not.
    virtual bool sentPixels(const WindowFrame& /*frame*/, const uint8_t*& /*pixels*/, int& /*pitch*/) {
        return false;
    }
    // The frame drawn (after draw(), before send()) as native XRGB words, rows top-down: the
    // picture a window is mapped with. False where it cannot be had.
    virtual bool drawnPicture(const WindowFrame& frame, std::vector<uint32_t>& words) = 0;
    // Whether drawnPictureInto has the frame's picture before draw() too (the table alone: its
    // picture is the frame).
    virtual bool pictureBeforeDrawing(const WindowFrame& /*frame*/) const { return false; }
    // The same into `out` (frame.width x frame.height words, rows packed).
    virtual bool drawnPictureInto(const WindowFrame& frame, uint32_t* out) {
        std::vector<uint32_t> words;
        if (!drawnPicture(frame, words) || words.size() != static_cast<size_t>(frame.width) * frame.height)
            return false;
        std::copy(words.begin(), words.end(), out);
        return true;
    }
    // The whole frame drawn apart from the window (at a size the window does not have yet) as
    // native XRGB words, rows top-down: the picture a window is resized with. False where it
    // cannot be had.
    virtual bool renderPicture(const WindowFrame& frame, std::vector<uint32_t>& words) = 0;
    // Shows the last frame sent scaled to a window of a new size, whole and at once: `frame` is the
    // table's last picture and the overlay last shown, placed and zoomed to fit frame.width x
    // frame.height between black bars. What the window shows while the frame for its new size is
    // laid out and drawn (never a stale corner of the last one, nor black). False where it cannot
    // be shown (the window's image not yet at that size).
    virtual bool showScaled(const WindowFrame& frame) = 0;
    // What the window shows now (the last frame sent), opaque, `scale` pixels per point.
    virtual Image screenshot(double scale) = 0;
    // Makes the window's GL context current on its surface; false without GL.
    virtual bool makeCurrent() { return false; }
    // Makes the window's GL context current on no surface where EGL allows it (else on the
    // window's); false without GL.
    virtual bool makeCurrentApart() { return makeCurrent(); }
    // How many frames (or pictures of one) were read back from GL so far: only what GL drew is;
    // a frame of the table alone is copied from its picture.
    virtual long readBacks() const { return 0; }
    // Pixels of the table's picture copied into the window's image so far: none where the picture
    // is kept in it (tableTarget).
    virtual long long copiedPixels() const { return 0; }
    // Shared memory with the window system the window's image holds, the bytes of it the window's
    // size now does not need, and giving those back (the picture kept): false where none was.
    virtual size_t sharedBytes() const { return 0; }
    virtual size_t spareSharedBytes() const { return 0; }
    virtual bool giveBackSpareSharedBytes() { return false; }

    // The GL paths start GL apart from the window's opening (GlStart), after its first frame is
    // shown, and draw as the software path does until then; path() is the path drawing now.
    // A frame starts: GL started since is taken up now.
    virtual void frameStarts() {}
    // A frame was shown: the first one begins GL's start.
    virtual void framePresented() {}
    // Waits for GL's start where it is under way (begins it where not yet): true where the window
    // draws through GL then.
    virtual bool awaitGl() { return path() != Path::Software; }
    // Runs `run` on the main thread once GL's start has ended (at once where it has, or there is
    // none): what needs the window's context without waiting for the driver waits for this.
    virtual void whenGlStarted(std::function<void()> run) { run(); }
};

// Opens the window, hidden, at width x height points with the presenter that costs least here
// (VELMORA_SOFTWARE_WINDOW=1 asks for the software path, =0 does not, VELMORA_GL_WINDOW=swap or =copy for one
// GL path whatever the driver). Null window, with the error, when none opens.
struct PresentedWindow {
    SDL_Window* window = nullptr;
    std::unique_ptr<WindowPresenter> presenter;
};
PresentedWindow openPresentedWindow(const std::string& title, int width, int height, std::string* error);

}  // namespace platform
