#include "platform/ui/sdl/X11Image.h"

#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "platform/ui/sdl/X11Calls.h"
#include "platform/ui/sdl/X11Shared.h"

namespace platform {

namespace {

// Set by the error handler while a segment is attached: the server could not attach it.
bool attachRefused = false;
int refuseAttach(Display*, XErrorEvent*) {
    attachRefused = true;
    return 0;
}

long madeCount = 0;

}  // namespace

bool x11SharesMemory(Display* display) {
    const X11Calls& x = x11Calls();
    const char* name = display ? DisplayString(display) : nullptr;
    return x.shm && name && (std::strncmp(name, ":", 1) == 0 || std::strncmp(name, "unix:", 5) == 0) &&
           x.shmQuery(display);
}

bool x11SharesPixmaps(Display* display) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    return x11SharesMemory(display) && x11Calls().shmQueryVersion(display, &major, &minor, &pixmaps) &&
           pixmaps && x11Calls().shmPixmapFormat(display) == ZPixmap;
}

bool makeSharedSegment(size_t bytes, XShmSegmentInfo& segment) {
    segment = {};
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0)
        return false;
    void* at = shmat(segment.shmid, nullptr, 0);
    // Removed at once: the segment goes when both sides let it go, however the process ends.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (at == reinterpret_cast<void*>(-1)) {
        segment = {};
        return false;
    }
    segment.shmaddr = static_cast<char*>(at);
    return true;
}

bool attachMadeSegment(Display* display, bool serverWrites, XShmSegmentInfo& segment) {
    const X11Calls& x = x11Calls();
    segment.readOnly = serverWrites ? False : True;
    attachRefused = false;
    XErrorHandler previous = x.setErrorHandler(refuseAttach);
    x.shmAttach(display, &segment);
    x.sync(display, False);
    x.setErrorHandler(previous);
    if (attachRefused) {
        shmdt(segment.shmaddr);
        segment = {};
        return false;
    }
    return true;
}

bool attachSharedSegment(Display* display, size_t bytes, bool serverWrites, XShmSegmentInfo& segment) {
    segment = {};
    if (!x11Calls().shm)
        return false;
    ++madeCount;
    return makeSharedSegment(bytes, segment) && attachMadeSegment(display, serverWrites, segment);
}

long sharedSegmentsMade() {
    return madeCount;
}

void detachSharedSegment(Display* display, XShmSegmentInfo& segment) {
    if (!segment.shmaddr)
        return;
    x11Calls().shmDetach(display, &segment);
    x11Calls().sync(display, False);
    shmdt(segment.shmaddr);
    segment = {};
}

Pixmap createSharedPixmap(Display* display, Drawable drawable, XShmSegmentInfo& segment, int w, int h,
                          int depth, char* at) {
    return x11Calls().shmCreatePixmap(display, drawable, at ? at : segment.shmaddr, &segment,
                                      static_cast<unsigned>(w), static_cast<unsigned>(h),
                                      static_cast<unsigned>(depth));
}

bool putSharedImage(Display* display, Drawable drawable, GC gc, Visual* visual, int depth,
                    XShmSegmentInfo& segment, const uint32_t* pixels, int w, int h, int x, int y) {
    const X11Calls& c = x11Calls();
    XImage* image = c.shmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap,
                                     reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), &segment,
                                     static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image)
        return false;
    const bool packed = image->bits_per_pixel == 32 && image->bytes_per_line == w * 4;
    if (packed)
        c.shmPutImage(display, drawable, gc, image, 0, 0, x, y, static_cast<unsigned>(w),
                      static_cast<unsigned>(h), False);
    image->data = nullptr;  // the segment's
    XDestroyImage(image);
    return packed;
}

class X11WindowImage {
  public:
    // Null where the window is not an X11 one on a server of this machine with MIT-SHM and a
    // visual of 32-bit XRGB words, or the segment cannot be attached.
    static std::unique_ptr<X11WindowImage> start(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        const X11Calls& x = x11Calls();
        if (!x.shm || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
            !info.info.x11.display)
            return nullptr;
        Display* display = info.info.x11.display;
        if (!x11SharesMemory(display))
            return nullptr;
        XWindowAttributes attributes{};
        if (!x.getWindowAttributes(display, info.info.x11.window, &attributes) || !attributes.visual ||
            attributes.visual->red_mask != 0xFF0000u || attributes.visual->green_mask != 0xFF00u ||
            attributes.visual->blue_mask != 0xFFu || (attributes.depth != 24 && attributes.depth != 32))
            return nullptr;
        std::unique_ptr<X11WindowImage> image(new X11WindowImage());
        image->display_ = display;
        image->window_ = info.info.x11.window;
        image->visual_ = attributes.visual;
        image->depth_ = attributes.depth;
        // The window's size: the launch makes the server map no more than its first frame needs.
        if (attributes.screen)
            image->screenBytes_ = static_cast<size_t>(WidthOfScreen(attributes.screen)) *
                                  static_cast<size_t>(HeightOfScreen(attributes.screen)) * 4;
        if (!image->attach(static_cast<size_t>(std::max(attributes.width, 1)) *
                           static_cast<size_t>(std::max(attributes.height, 1)) * 4))
            return nullptr;
        XGCValues values{};
        values.graphics_exposures = False;
        image->gc_ = x.createGC(display, image->window_, GCGraphicsExposures, &values);
        if (!image->gc_)
            return nullptr;
        return image;
    }
    ~X11WindowImage() {
        release();
        letGo(retired_, true);
        letGo(segment_, attached_);
        if (gc_)
            x11Calls().freeGC(display_, gc_);
    }

    SDL_Surface* surface(int w, int h) {
        if (view_ && view_->w == w && view_->h == h)
            return view_;
        release();
        if (w < 1 || h < 1)
            return nullptr;
        const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        // Larger than the segment: one of the screen's size, where every later size fits (or of
        // this one's, larger than the screen: a window system that gave more).
        if (bytes > bytes_ && !grow(std::max(bytes, screenBytes_)))
            return nullptr;
        image_ = x11Calls().shmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap,
                                           segment_.shmaddr, &segment_, static_cast<unsigned>(w),
                                           static_cast<unsigned>(h));
        if (!image_ || image_->bits_per_pixel != 32 || image_->bytes_per_line != w * 4) {
            release();
            return nullptr;
        }
        view_ = SDL_CreateRGBSurfaceWithFormatFrom(segment_.shmaddr, w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
        if (!view_)
            release();
        return view_;
    }

    bool put(const std::vector<PixelRect>& rects) {
        if (!image_ || (!attached_ && !serverTakes()))
            return false;
        const X11Calls& x = x11Calls();
        for (const PixelRect& r : rects) {
            const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
            const int x1 = std::min(r.x + r.width, image_->width),
                      y1 = std::min(r.y + r.height, image_->height);
            if (x1 > x0 && y1 > y0)
                x.shmPutImage(display_, window_, gc_, image_, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
                              static_cast<unsigned>(y1 - y0), False);
        }
        // The server has read the image once this returns: the next frame may write it.
        x.sync(display_, False);
        return true;
    }

    size_t sharedBytes() const { return bytes_; }
    size_t spareBytes() const {
        const size_t used = view_ ? static_cast<size_t>(view_->w) * static_cast<size_t>(view_->h) * 4 : 0;
        return view_ && bytes_ > used ? bytes_ - used : 0;
    }
    // A segment of the image's size now, with the picture copied over (the server has read the
    // old one: put() waits for it).
    bool giveBackSpare() {
        if (!spareBytes())
            return false;
        const int w = view_->w, h = view_->h;
        const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        XShmSegmentInfo smaller{};
        if (!attachSharedSegment(display_, bytes, false, smaller))
            return false;
        std::memcpy(smaller.shmaddr, segment_.shmaddr, bytes);
        release();
        letGo(segment_, attached_);
        segment_ = smaller;
        attached_ = true;
        bytes_ = bytes;
        return surface(w, h) != nullptr;
    }

  private:
    X11WindowImage() = default;
    bool attach(size_t bytes) {
        if (!attachSharedSegment(display_, bytes, false, segment_))
            return false;
        attached_ = true;
        bytes_ = bytes;
        return true;
    }
    // A new segment of `bytes`, ours at once: the frame for a new size is drawn into it while the
    // server may still be busy with that size's first picture (the last frame scaled), and the
    // server takes it, letting the one before go, with the first put from it (serverTakes), rather
    // than the drawing waiting for it first.
    bool grow(size_t bytes) {
        XShmSegmentInfo made{};
        if (!makeSharedSegment(bytes, made))
            return false;
        ++madeCount;
        // The one before stays mapped until the server has let it go; one it never took goes now.
        if (attached_) {
            letGo(retired_, true);
            retired_ = segment_;
        } else {
            letGo(segment_, false);
        }
        segment_ = made;
        attached_ = false;
        bytes_ = bytes;
        return true;
    }
    // The segment attached to the server and the one before let go, in one round trip; false, the
    // segment kept for the next put to try again, where the server refuses it.
    bool serverTakes() {
        const X11Calls& x = x11Calls();
        if (retired_.shmaddr)
            x.shmDetach(display_, &retired_);
        segment_.readOnly = True;
        attachRefused = false;
        XErrorHandler previous = x.setErrorHandler(refuseAttach);
        x.shmAttach(display_, &segment_);
        x.sync(display_, False);
        x.setErrorHandler(previous);
        letGo(retired_, false);
        attached_ = !attachRefused;
        return attached_;
    }
    // Unmaps a segment here, detached from the server first where it has it (and waited for).
    void letGo(XShmSegmentInfo& segment, bool serverHasIt) {
        if (serverHasIt) {
            detachSharedSegment(display_, segment);
        } else if (segment.shmaddr) {
            shmdt(segment.shmaddr);
            segment = {};
        }
    }
    // The image's header and the surface over it, at the last size asked.
    void release() {
        if (view_)
            SDL_FreeSurface(view_);
        view_ = nullptr;
        if (image_) {
            image_->data = nullptr;  // the segment's
            XDestroyImage(image_);
        }
        image_ = nullptr;
    }

    Display* display_ = nullptr;
    ::Window window_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 24;
    GC gc_ = nullptr;
    XShmSegmentInfo segment_{};
    bool attached_ = false;      // the server has segment_ (else it takes it at the next put)
    XShmSegmentInfo retired_{};  // the segment before, which the server lets go at that put
    size_t bytes_ = 0;           // segment_'s; 0: none
    size_t screenBytes_ = 0;
    XImage* image_ = nullptr;
    SDL_Surface* view_ = nullptr;
};

WindowImage::WindowImage(SDL_Window* window) : window_(window), own_(X11WindowImage::start(window)) {}
WindowImage::~WindowImage() = default;
WindowImage::WindowImage(WindowImage&&) noexcept = default;
WindowImage& WindowImage::operator=(WindowImage&&) noexcept = default;

SDL_Surface* WindowImage::surface() {
    if (!own_)
        return SDL_GetWindowSurface(window_);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return own_->surface(w, h);
}

size_t WindowImage::sharedBytes() const {
    return own_ ? own_->sharedBytes() : 0;
}

size_t WindowImage::spareBytes() const {
    return own_ ? own_->spareBytes() : 0;
}

bool WindowImage::giveBackSpare() {
    return own_ && own_->giveBackSpare();
}

bool WindowImage::put(const std::vector<PixelRect>& rects) {
    if (own_)
        return own_->put(rects);
    std::vector<SDL_Rect> list;
    for (const PixelRect& r : rects)
        list.push_back({r.x, r.y, r.width, r.height});
    return SDL_UpdateWindowSurfaceRects(window_, list.data(), static_cast<int>(list.size())) == 0;
}

}  // namespace platform
