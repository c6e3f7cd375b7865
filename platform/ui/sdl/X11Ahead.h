#pragma once
// Shared memory of the screen's size made ahead of need, once the launch is over: the segments a
// window's first large size takes (the window's image on the copy and software paths, the kept
// frame with its zoom's half on every path) are made and written through on a thread of our own,
// then attached and read or written through once by the X server, a band of rows at a time on
// the main thread's turns, each waited for (a few milliseconds of the server's: other clients are
// served between them, and no band is left queued when a large size takes the memory). A first page touch
// costs both sides a page fault (13 µs here, 35-55 µs on the CI machines, eight thousand for a screen at
// 3840x2160), which a maximise would otherwise pay on both sides while the window and the server wait: taken
// by attachSharedSegment (X11Shared.h), such a segment costs neither side a new page. What is not taken is
// given back with the window's spare memory (SdlWindow::kGiveBackSeconds). Main thread, but for the maker's
// own thread.
// Where the process keeps its blocks on glibc's heap (SdlWindow::setHeapGrownAhead), the heap is grown
// ahead too, by what a first large size allocates beside the shared memory (the GL driver's buffers at
// the new size, the pictures laid out for it): a block taken on the main thread, written through by the
// maker and freed into the heap's top, where the large size's blocks then find pages already mapped.
// The window's give-back trims it with the rest.

#include <SDL.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

#include "platform/ui/sdl/X11Shared.h"

namespace platform {

class X11MemoryAhead {
  public:
    // Starts making the window's image's segment (the screen's size, read by the server) and the
    // kept frame's (twice that, written by the server too), each where the window holds a smaller
    // one (`imageHeld`, `keptHeld`: its bytes; 0: the window has none, so none is made), and with
    // them `heapScreens` times the screen's bytes of heap (0: none); null where the window is no X11
    // one, needs neither segment, or another maker is alive.
    static std::unique_ptr<X11MemoryAhead> start(SDL_Window* window, size_t imageHeld, size_t keptHeld,
                                                 int heapScreens);
    ~X11MemoryAhead();
    X11MemoryAhead(const X11MemoryAhead&) = delete;
    X11MemoryAhead& operator=(const X11MemoryAhead&) = delete;

    // Main thread: attaches what the thread made, once it has, but for what the window holds
    // already (`imageHeld`, `keptHeld`: the bytes of its image's and kept frame's segments; a
    // large size came first), and has the server touch a band of it; false once nothing is left
    // to do (all touched, taken, or refused).
    bool step(size_t imageHeld, size_t keptHeld);
    // The bytes made ahead and held here (not taken yet).
    size_t heldBytes() const;
    // Segments attached to the server here, taken or not.
    long attached() const { return attached_; }

    // Hands the caller a segment made ahead of exactly `bytes`, attached as `serverWrites` asks
    // (what attachSharedSegment would make), if one is attached: its pages are in both sides'
    // memory already. The server's touching of what is left stops (the caller writes its own).
    static bool take(Display* display, size_t bytes, bool serverWrites, XShmSegmentInfo& segment);

  private:
    X11MemoryAhead() = default;
    void make();
    void touchBand();
    void endTouching();
    void freeHeapBlock();

    struct Segment {
        XShmSegmentInfo info{};
        size_t bytes = 0;
        bool serverWrites = false;
    };
    Display* display_ = nullptr;
    ::Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    int screenW_ = 0, screenH_ = 0;
    Segment image_, kept_;
    // The heap grown ahead: taken on the main thread at the start, freed there once written through.
    void* heapBlock_ = nullptr;
    size_t heapBytes_ = 0;
    std::thread maker_;
    std::atomic<bool> made_{false};
    bool attachedAll_ = false;
    bool done_ = false;
    long attached_ = 0;
    // The server's touch: a pixmap over the kept segment (the screen's width, twice its height),
    // the next band's first row.
    Pixmap touch_ = 0;
    GC gc_ = nullptr;
    int nextRow_ = 0;
};

}  // namespace platform
