#include "platform/ui/sdl/X11Ahead.h"

#include <SDL_syswm.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/ui/sdl/SdlWindow.h"
#include "platform/ui/sdl/X11Calls.h"

namespace platform {

namespace {

// The one maker alive (one window per process): what attachSharedSegment takes from.
X11MemoryAhead* current = nullptr;

// Rows the server touches a step: at 3840 pixels a row, three bands of 480 KB (the image read,
// the kept frame's two halves written), some 360 first touches, a few milliseconds of the server.
constexpr int kBandRows = 32;

// MADV_POPULATE_WRITE (Linux 5.14; older kernels refuse it and the write alone maps the pages).
#ifdef MADV_POPULATE_WRITE
constexpr int kPopulateWrite = MADV_POPULATE_WRITE;
#else
constexpr int kPopulateWrite = 23;
#endif

// Every page of [begin, begin + bytes) mapped and written: in one call where the kernel can, else a
// write a page.
void writeThrough(void* begin, size_t bytes) {
    const uintptr_t page = 4096;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(page - 1);
    if (end <= first)
        return;
    if (madvise(reinterpret_cast<void*>(first), end - first, kPopulateWrite) == 0)
        return;
    for (uintptr_t p = first; p < end; p += page)
        *reinterpret_cast<volatile char*>(p) = 0;
}

}  // namespace

std::unique_ptr<X11MemoryAhead> X11MemoryAhead::start(SDL_Window* window, size_t imageHeld, size_t keptHeld,
                                                      int heapScreens) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const X11Calls& x = x11Calls();
    if (current || (!imageHeld && !keptHeld) || !x.shm || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return nullptr;
    XWindowAttributes attributes{};
    if (!x.getWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) ||
        !attributes.screen)
        return nullptr;
    std::unique_ptr<X11MemoryAhead> ahead(new X11MemoryAhead());
    ahead->display_ = info.info.x11.display;
    ahead->window_ = info.info.x11.window;
    ahead->visual_ = attributes.visual;
    ahead->depth_ = attributes.depth;
    ahead->screenW_ = WidthOfScreen(attributes.screen);
    ahead->screenH_ = HeightOfScreen(attributes.screen);
    const size_t screen = static_cast<size_t>(ahead->screenW_) * static_cast<size_t>(ahead->screenH_) * 4;
    if (imageHeld && imageHeld < screen)
        ahead->image_ = {{}, screen, false};
    if (keptHeld && keptHeld < 2 * screen)
        ahead->kept_ = {{}, 2 * screen, true};
    if (!ahead->image_.bytes && !ahead->kept_.bytes)
        return nullptr;
    // Taken here, on the main thread, so that it comes from (and goes back to) the heap the main
    // thread's blocks come from: a large size's are made there.
    if (heapScreens > 0) {
        ahead->heapBytes_ = static_cast<size_t>(heapScreens) * screen;
        ahead->heapBlock_ = std::malloc(ahead->heapBytes_);
        if (!ahead->heapBlock_)
            ahead->heapBytes_ = 0;
    }
    current = ahead.get();
    ahead->maker_ = std::thread([a = ahead.get()] { a->make(); });
    return ahead;
}

// The maker's thread: each segment mapped here and written through, so its pages are ours before
// anything waits for them. The kernel maps them all in one call first where it can (a third less
// time than a fault a page here); the write then costs only what the machine's first touch does.
void X11MemoryAhead::make() {
    for (Segment* s : {&image_, &kept_})
        if (s->bytes && makeSharedSegment(s->bytes, s->info)) {
            madvise(s->info.shmaddr, s->bytes, kPopulateWrite);
            std::memset(s->info.shmaddr, 0, s->bytes);
        } else {
            s->bytes = 0;
        }
    if (heapBlock_)
        writeThrough(heapBlock_, heapBytes_);
    made_ = true;
}

X11MemoryAhead::~X11MemoryAhead() {
    if (maker_.joinable())
        maker_.join();
    freeHeapBlock();
#ifdef __GLIBC__
    if (heapBytes_)  // the trim threshold was raised for it
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(SdlWindow::kHeapTopKept));
#endif
    endTouching();
    for (Segment* s : {&image_, &kept_}) {
        if (s->info.shmaddr && s->info.shmseg)
            detachSharedSegment(display_, s->info);
        else if (s->info.shmaddr)
            shmdt(s->info.shmaddr);
    }
    if (current == this)
        current = nullptr;
}

bool X11MemoryAhead::step(size_t imageHeld, size_t keptHeld) {
    if (done_ || !made_)
        return !done_;
    freeHeapBlock();
    if (!attachedAll_) {
        attachedAll_ = true;
        for (Segment* s : {&image_, &kept_})
            if (s->bytes && (s == &image_ ? imageHeld : keptHeld) >= s->bytes) {
                shmdt(s->info.shmaddr);
                *s = {};
            }
        for (Segment* s : {&image_, &kept_})
            if (s->bytes) {
                if (attachMadeSegment(display_, s->serverWrites, s->info))
                    ++attached_;
                else
                    s->bytes = 0;
            }
        // The server's touch goes through a pixmap over the kept segment: without one, the server
        // meets the pages when the window first uses them.
        if (kept_.bytes)
            touch_ = createSharedPixmap(display_, window_, kept_.info, screenW_, 2 * screenH_, depth_);
        if (touch_) {
            XGCValues values{};
            values.graphics_exposures = False;
            gc_ = x11Calls().createGC(display_, touch_, GCGraphicsExposures, &values);
        }
        if (!gc_)
            endTouching();
        return !done_;
    }
    touchBand();
    return !done_;
}

// The next band of rows read by the server from the image into the kept frame's first half, and
// copied from there into its second: every page of both segments touched on the server's side.
void X11MemoryAhead::touchBand() {
    const X11Calls& x = x11Calls();
    const int rows = std::min(kBandRows, screenH_ - nextRow_);
    if (rows <= 0) {
        endTouching();
        return;
    }
    if (image_.bytes)
        putSharedImage(display_, touch_, gc_, visual_, depth_, image_.info,
                       reinterpret_cast<const uint32_t*>(image_.info.shmaddr) +
                           static_cast<size_t>(nextRow_) * static_cast<size_t>(screenW_),
                       screenW_, rows, 0, nextRow_);
    x.copyArea(display_, touch_, touch_, gc_, 0, nextRow_, static_cast<unsigned>(screenW_),
               static_cast<unsigned>(rows), 0, screenH_ + nextRow_);
    // Waited for: on a loaded machine bands sent faster than the server takes them would queue up,
    // and a large size taking the memory would wait behind them.
    x.sync(display_, False);
    nextRow_ += rows;
}

void X11MemoryAhead::endTouching() {
    const X11Calls& x = x11Calls();
    if (gc_)
        x.freeGC(display_, gc_);
    if (touch_)
        x.freePixmap(display_, touch_);
    gc_ = nullptr;
    touch_ = 0;
    done_ = true;
}

// The block goes back to the heap's free top, and the heap keeps it there: the top may hold that
// much more before a free gives the excess back to the kernel (the give-back's trim still does).
void X11MemoryAhead::freeHeapBlock() {
    if (!heapBlock_)
        return;
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD,
            static_cast<int>(std::min<size_t>(SdlWindow::kHeapTopKept + heapBytes_, INT_MAX)));
#endif
    std::free(heapBlock_);
    heapBlock_ = nullptr;
}

size_t X11MemoryAhead::heldBytes() const {
    return made_ ? image_.bytes + kept_.bytes : 0;
}

bool X11MemoryAhead::take(Display* display, size_t bytes, bool serverWrites, XShmSegmentInfo& segment) {
    X11MemoryAhead* a = current;
    if (!a || a->display_ != display || !a->attachedAll_)
        return false;
    for (Segment* s : {&a->image_, &a->kept_})
        if (s->bytes == bytes && s->serverWrites == serverWrites && s->info.shmaddr) {
            // Requests on the one connection run in order: the bands sent so far are done before
            // the taker's own, and none follows.
            a->endTouching();
            segment = s->info;
            *s = {};
            return true;
        }
    return false;
}

}  // namespace platform
