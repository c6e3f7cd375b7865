#include "platform/ui/sdl/X11Resize.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkSplit.h"
#include "platform/ui/sdl/X11Calls.h"
#include "platform/ui/sdl/X11Lost.h"
#include "platform/ui/sdl/X11Shared.h"
#include "platform/ui/sdl/X11WatchHook.h"

namespace platform {

namespace {

#ifdef VELMORA_TEST_HOOKS
std::atomic<void (*)(int, int, int)> watchAnsweredHook{nullptr};
#endif

// The window's size on the server now (a round trip); 0 x 0 where it cannot be had.
void serverSize(Display* display, ::Window window, int& w, int& h) {
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    w = h = 0;
    if (x11Calls().getGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth)) {
        w = static_cast<int>(width);
        h = static_cast<int>(height);
    }
}

}  // namespace

struct X11ResizeWatch::Shared {
    Display* main = nullptr;  // SDL's connection, the main thread's
    Display* own = nullptr;   // the watch's, its thread's
    ::Window window = 0;
    Visual* mainVisual = nullptr;
    Visual* ownVisual = nullptr;
    int depth = 24;
    // What the two threads ask of the server about the window and the kept frame, one at a time:
    // each holder ends with a round trip on its connection before it lets go, so the server has
    // done all it was asked (a paint, a put read from our memory, a copy into the kept frame)
    // before the other thread asks anything. The server is never held: other clients are served
    // throughout, and only our own threads wait for each other.
    std::mutex lock;
    // The last whole frame, on the server (made by the main thread's connection), and its size.
    // Where the server shares memory with us (`shares`), the pixmap is one of the frame's size
    // whose pixels are a segment of ours (`kept`, rows packed at the frame's width): a frame whose
    // pixels are in our memory is kept by copying them there, which costs the server nothing.
    // Elsewhere it is the top left corner of a pixmap of the server's. Either is made at the first
    // frame's size (a launch maps no more than it shows) and at the screen's (or the frame's, where
    // larger) when a frame first needs more: no later size costs the server new memory.
    // pixmapW x pixmapH: the pixmap's size.
    Pixmap frame = 0;
    GC gc = nullptr;
    int frameW = 0, frameH = 0;
    int pixmapW = 0, pixmapH = 0;
    int screenW = 0, screenH = 0;
    bool shares = false;
    XShmSegmentInfo kept{};
    size_t keptBytes = 0;
    // The segment's two halves take turns: `half` holds the kept frame, the other the frame of the
    // size before or the zoom. A new size's frame goes into the other half, the frame it replaces
    // staying where it is: no copy, and the X server, which read each half when it first held a
    // frame of a size (servedBytes), meets no new page when a size comes again.
    int half = 0;
    size_t servedBytes[2] = {0, 0};
    char* halfBase(int which) const { return kept.shmaddr + static_cast<size_t>(which) * (keptBytes / 2); }
    uint32_t* keptRow(int y) const {
        return reinterpret_cast<uint32_t*>(halfBase(half)) + static_cast<size_t>(y) * pixmapW;
    }
    // The other half of the kept segment: the last frame zoomed to a new size, put from there.
    uint32_t* zoomPixels() const {
        return shares && keptBytes ? reinterpret_cast<uint32_t*>(halfBase(1 - half)) : nullptr;
    }
    // The frame the window showed at the size it had before this one, kept in the zoom's half
    // (rows packed) when the size changed: shown unscaled, as it was, when the window takes that
    // size again while the table has not changed since (a maximise undone and done again). 0 x 0
    // when there is none: the zoom wrote over it, or the table changed (`otherStale`, set by the
    // main thread without the lock).
    int otherW = 0, otherH = 0;
    std::atomic<bool> otherStale{false};
    // A frame drawn since the kept frame was last sent whole was not kept (drawn for a size the
    // window no longer had, or not shown as drawn): the kept frame may lack a change, so it is not
    // kept as the size before's.
    bool keptBehind = false;
    // The size of the frame the window shows unscaled; 0 x 0 when it shows a scaled one.
    int shownW = 0, shownH = 0;
    int wake[2] = {-1, -1};
    std::atomic<bool> stop{false};

    // Takes the lock for a thread whose connection is `display`. One that finds the X server gone
    // while it waits calls into its own connection, which ends in the lost handler (X11Lost.h),
    // rather than waiting for a holder stuck in a dead connection.
    // Asked again every half millisecond (a turn is a few milliseconds at most on a quiet machine).
    std::unique_lock<std::mutex> hold(Display* display) {
        std::unique_lock<std::mutex> held(lock, std::defer_lock);
        while (!held.try_lock()) {
            if (x11ServerLost())
                x11Calls().sync(display, False);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return held;
    }
    // The last frame scaled to fit w x h between black bars, painted into the whole window (with the
    // lock held, the caller's round trip to follow): zoomed in our memory and copied by the server
    // where the kept frame is ours, else zoomed by the server (RENDER) in one composite. `copies`: a
    // GC of `display` for the window. False without a frame. `zoomOnly`: the zoom made in our memory
    // and nothing asked of the server, so that the next paint at that size only puts it (where the
    // server zooms there is nothing to make ahead, and false is answered).
    bool paintScaled(Display* display, Visual* visual, GC copies, int w, int h, bool zoomOnly = false) {
        const X11Calls& x = x11Calls();
        XRenderPictFormat* format = x.findVisualFormat(display, visual);
        const bool ready = zoomedW == w && zoomedH == h;
        zoomedW = zoomedH = 0;
        if (!frame || frameW < 1 || frameH < 1 || w < 1 || h < 1 || !format)
            return false;
        const double k = std::min(static_cast<double>(w) / frameW, static_cast<double>(h) / frameH);
        const int sw = std::max(1, static_cast<int>(std::lround(frameW * k))),
                  sh = std::max(1, static_cast<int>(std::lround(frameH * k)));
        const int ox = (w - sw) / 2, oy = (h - sh) / 2;
        const XRenderColor black{0, 0, 0, 0xFFFF};
        if (uint32_t* out = zoomPixels();
            out && copies && static_cast<size_t>(sw) * sh * 4 <= keptBytes / 2) {
            // The frame is in our memory: zoomed here (nearest pixels) and put, which costs the
            // server a copy rather than a zoom. The frame of the size before goes.
            otherW = otherH = 0;
            if (!ready)
                zoom(out, sw, sh);
            if (zoomOnly) {
                zoomedW = w;
                zoomedH = h;
                return true;
            }
            if (putSharedImage(display, window, copies, visual, depth, const_cast<XShmSegmentInfo&>(kept),
                               out, sw, sh, ox, oy)) {
                const Picture to = x.createPicture(display, window, format, 0, nullptr);
                for (const PixelRect& bar :
                     {PixelRect{0, 0, w, oy}, PixelRect{0, oy + sh, w, h - oy - sh}, PixelRect{0, oy, ox, sh},
                      PixelRect{ox + sw, oy, w - ox - sw, sh}})
                    if (bar.width > 0 && bar.height > 0)
                        x.fillRectangle(display, PictOpSrc, to, &black, bar.x, bar.y,
                                        static_cast<unsigned>(bar.width), static_cast<unsigned>(bar.height));
                x.freePicture(display, to);
                return true;
            }
        }
        if (zoomOnly)
            return false;
        // The edges repeat outward: no border of another colour at the picture's edge.
        XRenderPictureAttributes pad{};
        pad.repeat = RepeatPad;
        const Picture from = x.createPicture(display, frame, format, CPRepeat, &pad);
        const Picture to = x.createPicture(display, window, format, 0, nullptr);
        XTransform scale{{{XDoubleToFixed(static_cast<double>(frameW) / sw), 0, 0},
                          {0, XDoubleToFixed(static_cast<double>(frameH) / sh), 0},
                          {0, 0, XDoubleToFixed(1)}}};
        x.setTransform(display, from, &scale);
        // Nearest pixels: the picture shows only until the frame for the size comes, and the server
        // (single-threaded, the frame's own requests waiting behind it) zooms a large window so in a
        // few milliseconds where a filtered zoom costs tens.
        x.setFilter(display, from, FilterNearest, nullptr, 0);
        for (const PixelRect& bar : {PixelRect{0, 0, w, oy}, PixelRect{0, oy + sh, w, h - oy - sh},
                                     PixelRect{0, oy, ox, sh}, PixelRect{ox + sw, oy, w - ox - sw, sh}})
            if (bar.width > 0 && bar.height > 0)
                x.fillRectangle(display, PictOpSrc, to, &black, bar.x, bar.y,
                                static_cast<unsigned>(bar.width), static_cast<unsigned>(bar.height));
        x.composite(display, PictOpSrc, from, None, to, 0, 0, 0, 0, ox, oy, static_cast<unsigned>(sw),
                    static_cast<unsigned>(sh));
        x.freePicture(display, from);
        x.freePicture(display, to);
        return true;
    }
    // The last frame zoomed by nearest pixel to sw x sh into `out` (rows packed), in bands of rows
    // on several threads (the server serves other clients meanwhile).
    void zoom(uint32_t* out, int sw, int sh) const {
        std::vector<int> column(static_cast<size_t>(sw));
        for (int i = 0; i < sw; ++i)
            column[static_cast<size_t>(i)] = std::min(frameW - 1, static_cast<int>((i + 0.5) * frameW / sw));
        const int bands = workSplitParts(static_cast<long long>(sw) * sh, 1 << 18);
        splitWork(sh, bands, [&](int begin, int end) {
            int last = -1;
            for (int y = begin; y < end; ++y) {
                const int row = std::min(frameH - 1, static_cast<int>((y + 0.5) * frameH / sh));
                uint32_t* line = out + static_cast<size_t>(y) * sw;
                if (row == last) {
                    std::memcpy(line, line - sw, static_cast<size_t>(sw) * 4);
                    continue;
                }
                const uint32_t* in = keptRow(row);
                for (int i = 0; i < sw; ++i)
                    line[i] = in[column[static_cast<size_t>(i)]];
                last = row;
            }
        });
    }
    // The zoom made ahead of its put (paintScaled's zoomOnly) for a window of w x h; 0 x 0: none.
    int zoomedW = 0, zoomedH = 0;
    // The frame kept from the window's size before, put whole into the window (with the lock held)
    // where it is of w x h and the table has not changed since: that is the right picture for the
    // size, so the window shows it at once. False where there is none.
    bool paintOther(Display* display, Visual* visual, GC copies, int w, int h) {
        if (otherStale.exchange(false))
            otherW = otherH = 0;
        if (!copies || !shares || !keptBytes || otherW != w || otherH != h || w < 1 || h < 1)
            return false;
        return putSharedImage(display, window, copies, visual, depth, kept, zoomPixels(), w, h, 0, 0);
    }
    // The window's picture at a size it was just given: the frame kept from that size if it is
    // still right (true in `right`), else the last frame scaled. False where neither was painted.
    bool paintForSize(Display* display, Visual* visual, GC copies, int w, int h, bool& right) {
        right = paintOther(display, visual, copies, w, h);
        return right || paintScaled(display, visual, copies, w, h);
    }
    // Before the kept frame takes a new size: the frame it holds (whole, at frameW x frameH) kept as
    // the frame of the size before, where it is (the new size's frame then goes into the other
    // half: `into` is the kept segment) or copied into the second half of a larger segment
    // replacing it (whose first half then takes the new frame). Under the lock (the server has done
    // with the segment: every holder ends with a round trip).
    void keepOther(const XShmSegmentInfo& into, size_t intoBytes) {
        otherW = otherH = 0;
        zoomedW = zoomedH = 0;
        otherStale = false;
        const bool behind = keptBehind;
        // The new size's frame is kept whole next.
        keptBehind = false;
        const size_t bytes = static_cast<size_t>(frameW) * frameH * 4;
        if (behind || !shares || !frame || !keptBytes || bytes == 0 || bytes > intoBytes / 2)
            return;
        if (into.shmaddr == kept.shmaddr)
            half = 1 - half;
        else
            std::memcpy(into.shmaddr + intoBytes / 2, halfBase(half), bytes);
        otherW = frameW;
        otherH = frameH;
    }
    // The watch's GC for copies from the kept frame (its connection's), made at its first.
    GC ownGc() {
        if (!gcOwn) {
            XGCValues values{};
            values.graphics_exposures = False;
            gcOwn = x11Calls().createGC(own, window, GCGraphicsExposures, &values);
        }
        return gcOwn;
    }
    GC gcOwn = nullptr;
    // A pixmap for a last frame of w x h (the main thread's connection); true when the frame's size
    // is new.
    bool frameOf(int w, int h) {
        const X11Calls& x = x11Calls();
        if (frame && frameW == w && frameH == h)
            return false;
        if (shares) {
            // A pixmap of the frame's size over the kept segment: made anew at each size, it costs
            // the server no memory (the segment is attached at the first frame's size, then once
            // at the screen's). The frame it held stays as the size before's.
            const size_t bytes = static_cast<size_t>(w) * h * 4;
            if (bytes > keptBytes / 2) {
                const bool first = keptBytes == 0;
                const size_t larger =
                    2 * (first ? bytes : std::max(bytes, static_cast<size_t>(screenW) * screenH * 4));
                // The server draws into it too (a frame it copies from the window).
                XShmSegmentInfo made{};
                const bool attached = attachSharedSegment(main, larger, true, made);
                otherW = otherH = 0;
                if (attached)
                    keepOther(made, larger);
                if (frame)
                    x.freePixmap(main, frame);
                frame = 0;
                detachSharedSegment(main, kept);
                kept = made;
                keptBytes = attached ? larger : 0;
                half = 0;
                servedBytes[0] = servedBytes[1] = 0;
            } else {
                keepOther(kept, keptBytes);
                if (frame)
                    x.freePixmap(main, frame);
                frame = 0;
            }
            frameW = w;
            frameH = h;
            if (keptBytes)
                frame = createSharedPixmap(main, window, kept, w, h, depth, halfBase(half));
            pixmapW = w;
            pixmapH = h;
            if (!frame) {
                // Not to be had: a pixmap of the server's own from now on.
                detachSharedSegment(main, kept);
                keptBytes = 0;
                shares = false;
                pixmapW = pixmapH = 0;
                otherW = otherH = 0;
            }
        }
        if (!shares) {
            frameW = w;
            frameH = h;
            if (frame && w <= pixmapW && h <= pixmapH)
                return true;
            if (frame)
                x.freePixmap(main, frame);
            pixmapW = frame ? std::max({pixmapW, screenW, w}) : w;
            pixmapH = frame ? std::max({pixmapH, screenH, h}) : h;
            frame = x.createPixmap(main, window, static_cast<unsigned>(pixmapW),
                                   static_cast<unsigned>(pixmapH), static_cast<unsigned>(depth));
        }
        if (!gc && frame) {
            // No exposure events for the copies: nothing of the window is ever left to repaint.
            XGCValues values{};
            values.graphics_exposures = False;
            gc = x.createGC(main, frame, GCGraphicsExposures, &values);
        }
        return true;
    }
    // A segment of the kept frame's size (its zoom's half beside it) in place of a larger one, the
    // frame copied over (not the frame of the size before); under the lock (the server has done
    // with the old one: every holder ends with a round trip).
    bool fitKept() {
        const size_t bytes = static_cast<size_t>(frameW) * frameH * 4;
        if (!shares || !frame || keptBytes <= 2 * bytes)
            return false;
        XShmSegmentInfo smaller{};
        if (!attachSharedSegment(main, 2 * bytes, true, smaller))
            return false;
        std::memcpy(smaller.shmaddr, halfBase(half), bytes);
        const Pixmap moved = createSharedPixmap(main, window, smaller, frameW, frameH, depth);
        if (!moved) {
            detachSharedSegment(main, smaller);
            return false;
        }
        x11Calls().freePixmap(main, frame);
        detachSharedSegment(main, kept);
        kept = smaller;
        keptBytes = 2 * bytes;
        half = 0;
        servedBytes[0] = servedBytes[1] = 0;
        frame = moved;
        // The frame of the size before goes with the memory (it was the larger one).
        otherW = otherH = 0;
        return true;
    }
    // Rectangles of `pixels` (rows `pitch` bytes apart, the frame's own pixels) copied into the kept
    // frame's memory, a large one in bands of rows on several threads. The server must not be using
    // the kept frame meanwhile: the caller holds the lock, whose last holder ended with a round trip.
    void copyKept(const uint8_t* pixels, int pitch, const std::vector<PixelRect>& rects) {
        for (const PixelRect& r : rects) {
            const int bands = workSplitParts(static_cast<long long>(r.width) * r.height, 1 << 18);
            splitWork(r.height, bands, [&](int begin, int end) {
                for (int y = r.y + begin; y < r.y + end; ++y)
                    std::memcpy(keptRow(y) + r.x,
                                pixels + static_cast<size_t>(y) * pitch + static_cast<size_t>(r.x) * 4,
                                static_cast<size_t>(r.width) * 4);
            });
        }
    }
    // The kept frame (w x h, its size) put on the window whole, in one request: the server reads that
    // much of its half.
    void showKept(int w, int h) {
        x11Calls().copyArea(main, frame, window, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            0, 0);
        servedBytes[half] = std::max(servedBytes[half], static_cast<size_t>(w) * h * 4);
    }
    // The frame's last column and row repeated once beside it in a larger pixmap, so the zoom's
    // nearest pixels at its edges never come from an older frame's (a pixmap of the frame's size
    // needs none: RENDER repeats its edges).
    void padEdges() {
        const X11Calls& x = x11Calls();
        if (frameW < pixmapW)
            x.copyArea(main, frame, frame, gc, frameW - 1, 0, 1, static_cast<unsigned>(frameH), frameW, 0);
        if (frameH < pixmapH)
            x.copyArea(main, frame, frame, gc, 0, frameH - 1,
                       static_cast<unsigned>(std::min(frameW + 1, pixmapW)), 1, 0, frameH);
    }
};

std::unique_ptr<X11ResizeWatch> X11ResizeWatch::start(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return nullptr;
    const X11Calls& x = x11Calls();
    if (!x.render)
        return nullptr;
    auto shared = std::make_unique<Shared>();
    Shared& s = *shared;
    s.main = info.info.x11.display;
    s.window = info.info.x11.window;
    XWindowAttributes attributes{};
    int event = 0, error = 0;
    if (!x.getWindowAttributes(s.main, s.window, &attributes) || !x.renderQuery(s.main, &event, &error))
        return nullptr;
    s.mainVisual = attributes.visual;
    s.depth = attributes.depth;
    if (attributes.screen) {
        s.screenW = WidthOfScreen(attributes.screen);
        s.screenH = HeightOfScreen(attributes.screen);
    }
    s.shares = x11SharesPixmaps(s.main);
    s.own = x.openDisplay(DisplayString(s.main));
    XWindowAttributes own{};
    if (!s.own || !x.getWindowAttributes(s.own, s.window, &own) || pipe(s.wake) != 0) {
        if (s.own)
            x.closeDisplay(s.own);
        return nullptr;
    }
    s.ownVisual = own.visual;
    // The size's changes and the exposures, on the watch's connection: the watch repaints what
    // another window uncovers from the kept frame (the X server keeps no copy of the window).
    x.selectInput(s.own, s.window, StructureNotifyMask | ExposureMask | VisibilityChangeMask);
    x.flush(s.own);
    std::unique_ptr<X11ResizeWatch> watch(new X11ResizeWatch());
    watch->shared_ = std::move(shared);
    watch->thread_ = std::thread([w = watch.get()] { w->watch(); });
    // Named, so what waits on it can be told apart (the resize check's clock).
    pthread_setname_np(watch->thread_.native_handle(), "velmora-resize");
    return watch;
}

X11ResizeWatch::~X11ResizeWatch() {
    Shared& s = *shared_;
    s.stop = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(s.wake[1], &byte, 1);
    const X11Calls& x = x11Calls();
    // A watch that met the X server gone waits in Xlib for the main thread to end the process,
    // which this thread's next call to the server does (it never returns).
    while (!finished_) {
        if (x11ServerLost()) {
            x.sync(s.main, False);
            thread_.detach();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (thread_.joinable())
        thread_.join();
    if (s.gcOwn)
        x.freeGC(s.own, s.gcOwn);
    x.closeDisplay(s.own);
    if (s.frame)
        x.freePixmap(s.main, s.frame);
    detachSharedSegment(s.main, s.kept);
    if (s.gc)
        x.freeGC(s.main, s.gc);
    x.flush(s.main);
    close(s.wake[0]);
    close(s.wake[1]);
}

// Waits for the window's size to change; when it has a size no frame was sent at, the server paints
// the last frame scaled to it (a size that went again before it was painted is passed over).
void X11ResizeWatch::watch() {
    struct Finished {
        std::atomic<bool>& flag;
        ~Finished() { flag = true; }
    } finished{finished_};
    Shared& s = *shared_;
    const X11Calls& x = x11Calls();
    pollfd waits[2] = {{ConnectionNumber(s.own), POLLIN, 0}, {s.wake[0], POLLIN, 0}};
    int lastW = 0, lastH = 0;
    bool mapped = false;
    // Whether another window covers part of this one now, and whether it did (or the window was
    // unmapped) since the frame was last sent whole: only then may frames sent meanwhile have
    // reached neither the window nor the kept frame. The exposures a size change brings, on a
    // window nothing covered, are repainted from the kept frame and owe nothing more.
    bool obscured = false, lost = false;
    // A size the window took after the last one painted for, its configure read with that paint's
    // events: asked for again at once, with no event left to wake the watch for it.
    bool sizeOwed = false;
    while (!s.stop) {
        // The events read together: a size change comes with the exposures it makes.
        bool configured = sizeOwed, resized = false, firstMap = false;
        sizeOwed = false;
        std::vector<PixelRect> exposed;
        // Reads what has come; false once the window is gone.
        auto read = [&] {
            while (x.pending(s.own) > 0) {
                XEvent e;
                x.nextEvent(s.own, &e);
                if (e.type == ConfigureNotify && e.xconfigure.window == s.window) {
                    configured = true;
                    resized = resized || e.xconfigure.width != lastW || e.xconfigure.height != lastH;
                    lastW = e.xconfigure.width;
                    lastH = e.xconfigure.height;
                    configured_ = static_cast<uint64_t>(lastW) << 32 | static_cast<uint32_t>(lastH);
                    ++configures_;
                } else if (e.type == Expose && e.xexpose.window == s.window) {
                    exposed.push_back({e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height});
                } else if (e.type == VisibilityNotify && e.xvisibility.window == s.window) {
                    obscured = e.xvisibility.state != VisibilityUnobscured;
                    lost = lost || obscured;
                } else if (e.type == UnmapNotify && e.xunmap.window == s.window) {
                    lost = true;
                } else if (e.type == MapNotify && e.xmap.window == s.window) {
                    // The first map shows the frame it was mapped with; a later one (restored from
                    // minimised) shows nothing of the window until it is repainted.
                    firstMap = !mapped;
                    mapped = true;
                }
                if (e.type == DestroyNotify && e.xdestroywindow.window == s.window)
                    return false;
            }
            return true;
        };
        if (!read())
            return;
        if (firstMap)
            exposed.clear();
        if (!configured && exposed.empty()) {
            poll(waits, 2, -1);
            continue;
        }
        int w = 0, h = 0;
        bool uncovered = false, newSize = false;
        {
            std::unique_lock<std::mutex> held = s.hold(s.own);
            // The window's size now, a round trip: every event the server made before it has come
            // with its answer (the exposures a size change makes, often read apart from its
            // configure, are painted with it, not again).
            serverSize(s.own, s.window, w, h);
#ifdef VELMORA_TEST_HOOKS
            if (auto hook = watchAnsweredHook.load())
                hook(ConnectionNumber(s.own), w, h);
#endif
            const bool gone = !read();
            if (firstMap)
                exposed.clear();
            if (gone)
                return;
            bool asked = false, painted = false, right = false;
            if (w >= 1 && h >= 1 && (w != s.shownW || h != s.shownH)) {
                // A new size, or an exposure while the window shows a scaled frame: the frame kept
                // from that size if the table is as it was, else the last one scaled. Either way the
                // frame for the size is drawn and sent.
                if (s.paintForSize(s.own, s.ownVisual, s.ownGc(), w, h, right)) {
                    s.shownW = s.shownH = 0;
                    painted = true;
                }
                asked = newSize = true;
            } else if (w >= 1 && h >= 1 && !exposed.empty() && s.frame && w == s.frameW && h == s.frameH) {
                // Uncovered at the size of the frame it shows: repainted from the kept frame now,
                // whatever the main thread is doing.
                for (const PixelRect& r : exposed)
                    x.copyArea(s.own, s.frame, s.window, s.ownGc(), r.x, r.y, static_cast<unsigned>(r.width),
                               static_cast<unsigned>(r.height), r.x, r.y);
                uncovered = !resized && lost;
                asked = true;
            }
            // Done by the server before the main thread may write the memory it read or send a
            // frame over it.
            if (asked)
                x.sync(s.own, False);
            // Counted once the server has painted it.
            if (painted)
                ++(right ? keptShown_ : scaled_);
            // The last configure names the size the server answered unless it came after that
            // answer (read above): the window has changed size since, and this paint was for the
            // size before.
            sizeOwed = configured && w >= 1 && h >= 1 && (lastW != w || lastH != h);
        }
        if (uncovered) {
            lost = obscured;
            // What the server copied from the window while another window covered part of it
            // may not be the frame: no frame kept from another size is shown again.
            s.otherStale = true;
        }
        // What was sent while another window covered part of this one reached neither the window nor
        // the kept frame: the main thread sends its frame whole again.
        if (uncovered)
            uncovered_ = true;
        // The main thread looks at the window's size when it wakes, whatever SDL has read: a frame
        // for this size is owed.
        if (uncovered || newSize)
            RunLoop::main().dispatchAsync([] {});
    }
}

bool setX11WatchAnsweredHook(void (*hook)(int connection, int w, int h)) {
#ifdef VELMORA_TEST_HOOKS
    watchAnsweredHook = hook;
    return true;
#else
    (void)hook;
    return false;
#endif
}

// The kept frame's memory changes on the main thread alone: read without the lock.
size_t X11ResizeWatch::sharedBytes() const {
    return shared_->keptBytes;
}

void X11ResizeWatch::tableChanged() {
    shared_->otherStale = true;
}

size_t X11ResizeWatch::spareSharedBytes() const {
    const Shared& s = *shared_;
    const size_t used = 2 * static_cast<size_t>(s.frameW) * s.frameH * 4;
    return s.shares && s.frame && s.keptBytes > used ? s.keptBytes - used : 0;
}

bool X11ResizeWatch::giveBackSpare() {
    Shared& s = *shared_;
    if (!spareSharedBytes())
        return false;
    // fitKept's attach and detach each end with a round trip.
    std::unique_lock<std::mutex> held = s.hold(s.main);
    return s.fitKept();
}

bool X11ResizeWatch::configuredSize(int& w, int& h) const {
    const uint64_t size = configured_.load();
    w = static_cast<int>(size >> 32);
    h = static_cast<int>(size & 0xFFFFFFFFu);
    return size != 0;
}

bool X11ResizeWatch::takeUncovered() {
    return uncovered_.exchange(false);
}

bool X11ResizeWatch::showFirst(int w, int h, const std::function<bool(uint32_t*)>& pictureInto) {
    Shared& s = *shared_;
    const X11Calls& x = x11Calls();
    std::unique_lock<std::mutex> held = s.hold(s.main);
    int serverW = 0, serverH = 0;
    serverSize(s.main, s.window, serverW, serverH);
    if (serverW != w || serverH != h || !s.shares)
        return false;
    s.frameOf(w, h);
    if (!s.frame || !s.gc || !s.shares || !pictureInto(s.keptRow(0)))
        return false;
    s.showKept(w, h);
    // Kept: the watch paints from it from now on. The server has read it before the lock goes.
    s.keptBehind = false;
    s.shownW = w;
    s.shownH = h;
    x.sync(s.main, False);
    return true;
}

bool X11ResizeWatch::send(int w, int h, const std::vector<PixelRect>* rects, bool mustSend,
                          const std::function<bool()>& send, bool* sent, const Pixels* pixels,
                          bool shownFirst) {
    Shared& s = *shared_;
    const X11Calls& x = x11Calls();
    std::unique_lock<std::mutex> held = s.hold(s.main);
    // The window's size before the send, a round trip (the watch's last paint is done too): a frame
    // for a size it no longer has is not put over the watch's picture for the new one.
    int serverW = 0, serverH = 0;
    serverSize(s.main, s.window, serverW, serverH);
    bool sized = serverW == w && serverH == h;
    shownFirst = shownFirst && sized && !rects && s.frame && s.frameW == w && s.frameH == h;
    *sent = false;
    if (sized || mustSend) {
        // A send that must go out all the same (a swap: the surface's buffer takes the window's size
        // only after one) is covered right after it: the zoom is made first, so nothing of ours
        // runs between the two.
        if (!sized && serverW >= 1 && serverH >= 1)
            s.paintScaled(s.main, s.mainVisual, s.gc, serverW, serverH, true);
        *sent = send();
        // A send that did not show the frame as drawn (a swap of a buffer of another size) put
        // something else: the frame's picture, kept already, goes over it again at once, the next
        // request on this connection.
        if (!*sent && shownFirst)
            s.showKept(w, h);
        // And after it, a round trip (the send is done): a window manager may have changed the size
        // while the frame was on its way. Then the frame may show in the corner of the new size
        // until it is covered just below, before the watch (waiting for the lock) paints anything.
        if (sized)
            serverSize(s.main, s.window, serverW, serverH);
        sized = sized && serverW == w && serverH == h;
    }
    bool asked = false, painted = false, right = false;
    if (sized && (*sent || shownFirst)) {
        // The window shows this frame: what it sent is kept (all of it at a new size).
        const bool whole = s.frameOf(w, h) || !rects || shownFirst;
        if (shownFirst) {
            // Kept already.
        } else if (s.frame && s.gc && pixels && pixels->data && s.shares) {
            // From our memory into the kept frame's: the server copies nothing.
            s.copyKept(pixels->data, pixels->pitch, whole ? std::vector<PixelRect>{{0, 0, w, h}} : *rects);
            // Where the server has not read that much of the half yet (its first frame of a size this
            // large), it reads it now, putting the same pixels again, while the window is at the size:
            // a size taken again later (the frame of the size before, shown at once) then costs it no
            // first touch of a page while the window waits for it.
            const size_t bytes = static_cast<size_t>(w) * h * 4;
            if (whole && bytes > s.servedBytes[s.half]) {
                s.showKept(w, h);
                asked = true;
            }
        } else if (s.frame && s.gc) {
            if (whole) {
                x.copyArea(s.main, s.window, s.frame, s.gc, 0, 0, static_cast<unsigned>(w),
                           static_cast<unsigned>(h), 0, 0);
                s.padEdges();
            } else
                for (const PixelRect& r : *rects) {
                    x.copyArea(s.main, s.window, s.frame, s.gc, r.x, r.y, static_cast<unsigned>(r.width),
                               static_cast<unsigned>(r.height), r.x, r.y);
                    if (r.x + r.width >= w || r.y + r.height >= h)
                        s.padEdges();
                }
            asked = true;
        }
        // A new size's pixmap is made on this connection: made before the watch names it.
        asked = asked || whole;
        if (whole)
            s.keptBehind = false;
        s.shownW = w;
        s.shownH = h;
    } else if (serverW >= 1 && serverH >= 1) {
        // Drawn for a size the window no longer has, or not shown as drawn (a swap of a buffer of
        // another size): not kept, and the window shows the last frame scaled (or the frame kept
        // from that size) instead, whatever the send put.
        s.keptBehind = true;
        painted = s.paintForSize(s.main, s.mainVisual, s.gc, serverW, serverH, right);
        s.shownW = s.shownH = 0;
        asked = true;
    }
    // Done by the server before the watch paints from the kept frame or over the window.
    if (asked)
        x.sync(s.main, False);
    if (painted)
        ++(right ? keptShown_ : scaled_);
    return sized;
}

void X11ResizeWatch::keep(const std::vector<uint32_t>& words, int w, int h) {
    Shared& s = *shared_;
    const X11Calls& x = x11Calls();
    if (w < 1 || h < 1 || words.size() != static_cast<size_t>(w) * h || (s.depth != 24 && s.depth != 32))
        return;
    std::unique_lock<std::mutex> held = s.hold(s.main);
    s.frameOf(w, h);
    const bool copied = s.frame && s.gc && s.shares;
    if (copied) {
        // Into the kept frame's memory: nothing through the server's socket.
        s.copyKept(reinterpret_cast<const uint8_t*>(words.data()), w * 4, {{0, 0, w, h}});
        s.keptBehind = false;
        s.shownW = w;
        s.shownH = h;
    }
    // XPutImage only reads the words (opaque or not: the copy is shown through a visual of depth 24,
    // or scaled by RENDER with the window's format).
    XImage* image = s.frame && s.gc && !copied
                        ? x.createImage(s.main, s.mainVisual, static_cast<unsigned>(s.depth), ZPixmap, 0,
                                        reinterpret_cast<char*>(const_cast<uint32_t*>(words.data())),
                                        static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4)
                        : nullptr;
    if (image) {
        image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        x.putImage(s.main, s.frame, s.gc, image, 0, 0, 0, 0, static_cast<unsigned>(w),
                   static_cast<unsigned>(h));
        image->data = nullptr;  // the words are the caller's
        XDestroyImage(image);
        s.padEdges();
        s.keptBehind = false;
        s.shownW = w;
        s.shownH = h;
    }
    // Done by the server (the kept frame's pixmap made, its pixels put) before the watch reads it.
    x.sync(s.main, False);
}

}  // namespace platform
