#pragma once
// The last frame scaled to a size the window system gives the window, shown from the X server's
// side as soon as the size comes, whatever the main thread is doing. The X server keeps a copy of
// the last whole frame sent (a pixmap, brought up to date by the rectangle as frames are sent); a
// thread of its own, on a connection of its own, watches the window's size and, when it changes to
// one no frame was sent at, shows that copy scaled to fit (the shape kept) between black bars:
// zoomed in our memory by nearest pixel and copied by the server where the kept frame is ours, else
// zoomed by the server (RENDER), in one request. What another window uncovers it repaints from that
// copy too, at once: the server keeps no copy of the window's own (backing store would have it draw
// every frame twice, and copy the window's contents at every size). The main thread lays out and
// draws the frame for the size meanwhile. The server is never held (no grab): the two threads take
// turns under a lock of ours, each ending its turn with a round trip, so the server has done what one
// asked before the other asks anything; a frame is sent only while the window has its size (a round
// trip before the send) and covered with the scaled copy at once where the size changed while it was
// on its way (a round trip after), so a stale frame is never left in the corner of a new size. Xlib
// and the RENDER library are taken from the process (SDL's X11 driver loaded them), not linked. Where
// the server allows, the kept frame's pixels are shared memory of ours (X11Shared.h), filled from the
// frame's own pixels: keeping a frame then costs the server nothing. That memory is made at the first
// frame's size, at the screen's when a frame first needs more (at that moment, never ahead), and at
// the frame's again when given back (giveBackSpare).
// There the frame of the size before is kept too (in the zoom's half, until a zoom needs it): a
// window maximised, restored and maximised again while the table did not change shows that frame
// at once, unscaled, as the right picture, while the frame for the size is drawn.

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {

class X11ResizeWatch {
  public:
    // Null where the window is not an X11 one, the server has no RENDER, or a connection of the
    // watch's own cannot be opened: the window then shows its last frame scaled from the main
    // thread.
    static std::unique_ptr<X11ResizeWatch> start(SDL_Window* window);
    ~X11ResizeWatch();
    X11ResizeWatch(const X11ResizeWatch&) = delete;
    X11ResizeWatch& operator=(const X11ResizeWatch&) = delete;

    // Main thread: runs `send`, which puts the frame drawn at w x h pixels (its rectangles `rects`,
    // or all of it when null) to the window, where the window has that size (a round trip before
    // it; `mustSend`: run all the same, a send the presenter cannot leave out). At that size, still
    // had after the send (a round trip after it), the rectangles are kept for the scaled frames; at
    // another (the window was resized while the frame was drawn or sent) the window is covered
    // with the last frame scaled again, and false is answered: the frame for the new size is owed.
    // `sent` answers what send() did (false where it was not run); a send that answers false (the
    // frame not shown as drawn) is covered the same way. `pixels`, which send() may fill: the frame
    // as sent, in this process's memory, where the window's image has it; the rectangles are then
    // kept from there, else the server copies them from the window.
    struct Pixels {
        const uint8_t* data = nullptr;  // native XRGB words
        int pitch = 0;                  // bytes from one row to the next
    };
    // `shownFirst`: the frame's picture was shown by showFirst, which kept it (a send that does not
    // show the frame as drawn is covered with it again).
    bool send(int w, int h, const std::vector<PixelRect>* rects, bool mustSend,
              const std::function<bool()>& send, bool* sent, const Pixels* pixels = nullptr,
              bool shownFirst = false);
    // Main thread, for a whole frame of w x h that the presenter hands over in several requests (a
    // swap): where the window has that size (a round trip), `pictureInto` writes the frame's picture
    // (w x h native XRGB words, rows packed) into the kept frame's memory, which is shown in one
    // request at once, so no one sees half a frame; where the picture needs no drawing (the table
    // alone), before the frame is drawn, which the window then shows meanwhile. True when shown
    // (send's `shownFirst`).
    bool showFirst(int w, int h, const std::function<bool(uint32_t*)>& pictureInto);
    // Main thread: the window shows `words` (w x h native XRGB words, rows top-down) whole (mapped
    // or resized with it): kept as the last frame.
    void keep(const std::vector<uint32_t>& words, int w, int h);
    // The size the window system last gave the window (its latest ConfigureNotify, read by the
    // watch's thread); false before the first. The main thread compares it with the size it laid
    // out for, which SDL reports only from the events it reads itself.
    bool configuredSize(int& w, int& h) const;
    // How many ConfigureNotify events the watch read so far (a window manager's answers that change
    // nothing, synthetic ones, among them): a size the program asked for was answered once this
    // passes its count at the asking.
    long configures() const { return configures_.load(); }
    // Scaled frames the server painted so far.
    long scaledFrames() const { return scaled_.load(); }
    // Frames kept from a size the window had before, painted as they were when it took that size
    // again (in place of a scaled frame), so far.
    long keptFramesShown() const { return keptShown_.load(); }
    // Main thread: the table's picture changed at the window's size (not by a new size's layout):
    // no frame kept from another size is shown again, as it shows the table as it was.
    void tableChanged();
    // Main thread: the shared memory the kept frame holds (its zoom's half included), the bytes of
    // it the kept frame's size does not need, and giving those back (the frame kept): false where
    // none was.
    size_t sharedBytes() const;
    size_t spareSharedBytes() const;
    bool giveBackSpare();
    // Main thread: whether another window uncovered part of this one since the last call, having
    // covered it (or the window was unmapped) since the frame was last sent whole. The watch
    // repainted it from the kept frame at once; the frame is sent whole again, as what was sent
    // while it was covered reached neither the window nor the kept frame. Exposures on a window
    // nothing covered (a size change's, a window manager's late ones) owe nothing more.
    bool takeUncovered();

  private:
    struct Shared;
    X11ResizeWatch() = default;
    void watch();

    std::unique_ptr<Shared> shared_;
    std::thread thread_;
    std::atomic<long> scaled_{0};
    std::atomic<long> keptShown_{0};
    std::atomic<bool> finished_{false};  // the thread's watch() returned
    std::atomic<bool> uncovered_{false};
    std::atomic<uint64_t> configured_{0};  // width << 32 | height; 0: none yet
    std::atomic<long> configures_{0};
};

}  // namespace platform
