#include "platform/ui/sdl/WindowPresenter.h"

#include <EGL/egl.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/foundation/Assert.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkSplit.h"
#include "platform/layers/DamageTracker.h"
#include "platform/ui/sdl/GlStart.h"
#include "platform/ui/sdl/X11Calls.h"
#include "platform/ui/sdl/X11Image.h"
#include "platform/ui/sdl/X11Map.h"

namespace platform {

namespace {

// Mesa's rasterisers that run on the processor, by the renderer's name.
bool rasterisedOnTheProcessor(const std::string& renderer) {
    return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
           renderer.find("swrast") != std::string::npos;
}

// The EGL context current on this thread, put back after the window drew with its own (the
// engine's context shares the window's objects but keeps its own state).
struct CurrentContext {
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface draw = eglGetCurrentSurface(EGL_DRAW);
    EGLSurface read = eglGetCurrentSurface(EGL_READ);
    EGLContext context = eglGetCurrentContext();
    void restore() const {
        if (context != EGL_NO_CONTEXT && context != eglGetCurrentContext())
            eglMakeCurrent(display, draw, read, context);
    }
};

// Pixels per point of the table's picture in the frame.
double tableScale(const WindowFrame& frame) {
    return frame.pixelsPerPoint / frame.pictureZoom;
}

// The rectangles a frame draws: its region, or the whole window.
std::vector<PixelRect> drawnRects(const WindowFrame& frame) {
    return frame.region ? *frame.region : std::vector<PixelRect>{{0, 0, frame.width, frame.height}};
}

// The size of the window's image, which takes the window's size (SDL's) after a size change; 0 x 0
// without one.
void imageSize(WindowImage& window, int& width, int& height) {
    SDL_Surface* image = window.surface();
    width = image ? image->w : 0;
    height = image ? image->h : 0;
}

// What the window's image holds, opaque.
Image windowImage(WindowImage& window, double scale) {
    SDL_Surface* image = window.surface();
    if (!image || image->w < 1 || image->h < 1)
        return {};
    SDL_Surface* words = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!words)
        return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(words->w) * words->h);
    for (int y = 0; y < words->h; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(words->pixels) + y * words->pitch);
        for (int x = 0; x < words->w; ++x)
            pixels[static_cast<size_t>(y) * words->w + x] = row[x] | 0xFF000000u;  // opaque
    }
    auto shot = Image::fromARGB32(words->w, words->h, pixels.data(), 0, scale);
    SDL_FreeSurface(words);
    return shot ? *shot : Image{};
}

// The window's image of frame.width x frame.height as XRGB words.
bool imagePicture(WindowImage& window, const WindowFrame& frame, std::vector<uint32_t>& words) {
    SDL_Surface* image = window.surface();
    if (!image || image->w != frame.width || image->h != frame.height || image->format->BytesPerPixel != 4 ||
        image->format->Rmask != 0xFF0000u || image->format->Gmask != 0xFF00u || image->format->Bmask != 0xFFu)
        return false;
    words.resize(static_cast<size_t>(image->w) * image->h);
    for (int y = 0; y < image->h; ++y)
        std::memcpy(words.data() + static_cast<size_t>(y) * image->w,
                    static_cast<const uint8_t*>(image->pixels) + static_cast<size_t>(y) * image->pitch,
                    static_cast<size_t>(image->w) * 4);
    return true;
}

// Where the window's image of the frame's size is XRGB words in this process's memory.
bool imagePixels(WindowImage& window, const WindowFrame& frame, const uint8_t*& pixels, int& pitch) {
    SDL_Surface* image = window.surface();
    if (!image || image->w != frame.width || image->h != frame.height || image->format->BytesPerPixel != 4 ||
        image->format->Rmask != 0xFF0000u || image->format->Gmask != 0xFF00u || image->format->Bmask != 0xFFu)
        return false;
    pixels = static_cast<const uint8_t*>(image->pixels);
    pitch = image->pitch;
    return true;
}

// Sends the rectangles of the window's image to the window system.
std::optional<std::vector<PixelRect>> putRects(WindowImage& window, const WindowFrame& frame) {
    std::vector<PixelRect> sent = drawnRects(frame);
    if (!window.put(sent))
        return std::nullopt;
    return sent;
}

// Below this many pixels a rectangle is copied on the calling thread alone.
constexpr long long kCopySplitPixels = 1 << 18;

// Whether the window's image is one of 32-bit XRGB words (the table's picture's own, but for the
// alpha byte).
bool xrgbWords(const SDL_Surface* image) {
    return image->format->BytesPerPixel == 4 && image->format->Rmask == 0xFF0000u &&
           image->format->Gmask == 0xFF00u && image->format->Bmask == 0xFFu;
}

// The table's picture as an SDL surface (ARGB words) to convert into a window image of another
// format. The caller frees it; null when SDL refuses.
SDL_Surface* pictureFor(const RetainedCompositor& table) {
    SDL_Surface* picture =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(table.pixels()), table.pixelWidth(),
                                           table.pixelHeight(), 32, table.stride(), SDL_PIXELFORMAT_ARGB8888);
    // Copied, not blended.
    if (picture)
        SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    return picture;
}

// Rectangle r of the window's image (of XRGB words) from the table's picture placed at (ox, oy), black
// where the picture does not reach: whole rows moved (the picture is opaque, drawn over black, so its
// alpha byte is the image's unused one), each pixel written once. A large rectangle
// (a new size's whole frame, into an image faulted in as it is first written) is copied in bands
// of rows on several threads. `inPlace`: the picture is kept in the image there already (only the
// black is written).
void copyRows(SDL_Surface* image, const RetainedCompositor& table, int ox, int oy, Uint32 black,
              const PixelRect& r, bool inPlace) {
    // The picture's columns within the rectangle: [from, to), empty when it lies beside it.
    const int from = std::clamp(ox, r.x, r.x + r.width);
    const int to = std::clamp(ox + table.pixelWidth(), from, r.x + r.width);
    auto* pixels = static_cast<uint8_t*>(image->pixels);
    const auto* picture = reinterpret_cast<const uint8_t*>(table.pixels());
    const int bands = workSplitParts(static_cast<long long>(r.width) * r.height, kCopySplitPixels);
    splitWork(r.height, bands, [&](int begin, int end) {
        for (int y = r.y + begin; y < r.y + end; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * image->pitch);
            if (y < oy || y >= oy + table.pixelHeight() || from == to) {
                std::fill(out + r.x, out + r.x + r.width, black);
                continue;
            }
            std::fill(out + r.x, out + from, black);
            if (!inPlace)
                std::memcpy(out + from,
                            picture + static_cast<size_t>(y - oy) * table.stride() +
                                static_cast<size_t>(from - ox) * 4,
                            static_cast<size_t>(to - from) * 4);
            std::fill(out + to, out + r.x + r.width, black);
        }
    });
}

// Where in the window's image a table's picture placed at (ox, oy) starts.
const uint8_t* pictureInImage(const SDL_Surface* image, int ox, int oy) {
    return static_cast<const uint8_t*>(image->pixels) + static_cast<size_t>(oy) * image->pitch +
           static_cast<size_t>(ox) * 4;
}

// The window's image as the memory the table's picture is kept in (WindowPresenter::tableTarget):
// our own shared image of XRGB words of the frame's size, the picture inside it at (ox, oy) on a
// whole group of four columns (where the compositor's damage lies, so a changed rectangle's rows
// meet the same groups of pixels as the whole picture's did). The picture is opaque, so its alpha
// byte is the image's unused one, as copyRows leaves it. SDL's surface is not lent: SDL makes it
// anew when it sees fit.
bool imageAsTable(WindowImage& window, const TableInWindow& place, PixelTarget& target) {
    if (!window.shared() || place.x < 0 || place.y < 0 || place.x % 4 != 0 || place.tableWidth < 1 ||
        place.tableHeight < 1 || place.x + place.tableWidth > place.width ||
        place.y + place.tableHeight > place.height)
        return false;
    SDL_Surface* image = window.surface();
    if (!image || image->w != place.width || image->h != place.height || !xrgbWords(image) ||
        image->pitch % 16 != 0)
        return false;
    target.pixels =
        reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(pictureInImage(image, place.x, place.y)));
    target.stride = image->pitch;
    return true;
}

// The table's picture copied into the window's image at the frame's rectangles, the bars around a
// picture of another shape black; false where the image is not at the frame's size. A picture
// kept in the image itself (imageAsTable) is there already.
bool copyTable(WindowImage& window, const WindowFrame& frame) {
    SDL_Surface* image = window.surface();
    const RetainedCompositor& table = *frame.table;
    if (!image || image->w != frame.width || image->h != frame.height || !table.pixels())
        return false;
    const Uint32 black = SDL_MapRGB(image->format, 0, 0, 0);
    const int ox = static_cast<int>(frame.originX), oy = static_cast<int>(frame.originY);
    // The picture's pixels in a rectangle of the image.
    auto pictureIn = [&](const PixelRect& r) {
        const long long w = std::max(0, std::min(r.x + r.width, ox + table.pixelWidth()) - std::max(r.x, ox));
        const long long h =
            std::max(0, std::min(r.y + r.height, oy + table.pixelHeight()) - std::max(r.y, oy));
        return w * h;
    };
    if (xrgbWords(image)) {
        const bool inPlace =
            ox >= 0 && oy >= 0 && table.stride() == image->pitch &&
            reinterpret_cast<const uint8_t*>(table.pixels()) == pictureInImage(image, ox, oy);
        for (const PixelRect& r : drawnRects(frame)) {
            copyRows(image, table, ox, oy, black, r, inPlace);
            if (!inPlace)
                window.countCopied(pictureIn(r));
        }
        return true;
    }
    SDL_Surface* picture = pictureFor(table);
    if (!picture)
        return false;
    bool copied = true;
    for (const PixelRect& r : drawnRects(frame)) {
        SDL_Rect area{r.x, r.y, r.width, r.height};
        // Black where the picture does not cover the rectangle (the bars).
        if (r.x < ox || r.y < oy || r.x + r.width > ox + table.pixelWidth() ||
            r.y + r.height > oy + table.pixelHeight())
            SDL_FillRect(image, &area, black);
        SDL_Rect from{r.x - ox, r.y - oy, r.width, r.height};
        SDL_Rect to{r.x, r.y, r.width, r.height};
        copied = SDL_BlitSurface(picture, &from, image, &to) == 0 && copied;
        window.countCopied(pictureIn(r));
    }
    SDL_FreeSurface(picture);
    return copied;
}

// The table's picture zoomed into the window's image (the frame whole: black bars around it, no
// overlay); false where the image is not at the frame's size or not of XRGB words. Nearest
// pixels: it shows only while the frame for the new size is drawn, and costs a few milliseconds
// where a filtered zoom of a large window cost tens.
bool copyTableScaled(WindowImage& window, const WindowFrame& frame) {
    SDL_Surface* image = window.surface();
    const RetainedCompositor& table = *frame.table;
    if (!image || image->w != frame.width || image->h != frame.height || !table.pixels() || !xrgbWords(image))
        return false;
    const PixelRect to = GlPresenter::clipped(
        {static_cast<int>(std::lround(frame.originX)), static_cast<int>(std::lround(frame.originY)),
         static_cast<int>(std::lround(table.pixelWidth() * frame.pictureZoom)),
         static_cast<int>(std::lround(table.pixelHeight() * frame.pictureZoom))},
        frame.width, frame.height);
    // Only the bars are filled: the zoom writes every pixel of the picture's place once, and a
    // new window image is faulted in as it is first written.
    const Uint32 black = SDL_MapRGB(image->format, 0, 0, 0);
    const int w = frame.width, h = frame.height;
    for (const PixelRect& bar :
         {PixelRect{0, 0, w, to.y}, PixelRect{0, to.y + to.height, w, h - to.y - to.height},
          PixelRect{0, to.y, to.x, to.height},
          PixelRect{to.x + to.width, to.y, w - to.x - to.width, to.height}}) {
        SDL_Rect area{bar.x, bar.y, bar.width, bar.height};
        if (bar.width > 0 && bar.height > 0 && SDL_FillRect(image, &area, black) != 0)
            return false;
    }
    if (to.width < 1 || to.height < 1)
        return true;
    // Each output pixel the source pixel under its centre (a window's image is never locked: it
    // is not run-length coded). The zoom is mostly an enlargement, so an output row that shows
    // the same source row as the one above it is that row copied.
    std::vector<int> column(static_cast<size_t>(to.width));
    for (int x = 0; x < to.width; ++x)
        column[static_cast<size_t>(x)] =
            std::min(table.pixelWidth() - 1, static_cast<int>((x + 0.5) * table.pixelWidth() / to.width));
    auto* pixels = static_cast<uint8_t*>(image->pixels);
    int lastRow = -1;
    for (int y = 0; y < to.height; ++y) {
        const int row =
            std::min(table.pixelHeight() - 1, static_cast<int>((y + 0.5) * table.pixelHeight() / to.height));
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(to.y + y) * image->pitch) + to.x;
        if (row == lastRow) {
            std::memcpy(out, reinterpret_cast<const uint8_t*>(out) - image->pitch,
                        static_cast<size_t>(to.width) * 4);
            continue;
        }
        const uint32_t* in = reinterpret_cast<const uint32_t*>(
            reinterpret_cast<const uint8_t*>(table.pixels()) + static_cast<size_t>(row) * table.stride());
        for (int x = 0; x < to.width; ++x)
            out[x] = in[column[static_cast<size_t>(x)]];
        lastRow = row;
    }
    return true;
}

// The whole frame of the table alone (no overlay): its picture with black bars around it, as XRGB
// words.
// Into `out` (frame.width x frame.height words, rows packed), each word written once: bars black.
bool tablePictureInto(const WindowFrame& frame, uint32_t* out) {
    const RetainedCompositor& table = *frame.table;
    if (!table.pixels())
        return false;
    const int ox = static_cast<int>(frame.originX), oy = static_cast<int>(frame.originY);
    const PixelRect shown =
        GlPresenter::clipped({ox, oy, table.pixelWidth(), table.pixelHeight()}, frame.width, frame.height);
    // A large frame (a new size's, often into memory written for the first time) in bands of rows
    // on several threads.
    const int bands = workSplitParts(static_cast<long long>(frame.width) * frame.height, kCopySplitPixels);
    splitWork(frame.height, bands, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            uint32_t* row = out + static_cast<size_t>(y) * frame.width;
            if (y < shown.y || y >= shown.y + shown.height) {
                std::fill_n(row, frame.width, 0xFF000000u);
                continue;
            }
            std::fill_n(row, shown.x, 0xFF000000u);
            std::memcpy(row + shown.x,
                        reinterpret_cast<const uint8_t*>(table.pixels()) +
                            static_cast<size_t>(y - oy) * table.stride() +
                            static_cast<size_t>(shown.x - ox) * 4,
                        static_cast<size_t>(shown.width) * 4);
            std::fill_n(row + shown.x + shown.width, frame.width - shown.x - shown.width, 0xFF000000u);
        }
    });
    return true;
}

bool tablePicture(const WindowFrame& frame, std::vector<uint32_t>& words) {
    words.resize(static_cast<size_t>(frame.width) * frame.height);
    return tablePictureInto(frame, words.data());
}

// eglSwapBuffersWithDamageKHR (or the EXT's): a swap hands the window system only what changed.
using SwapWithDamage = EGLBoolean (*)(EGLDisplay, EGLSurface, const EGLint*, EGLint);

// The GL paths: the window's context (started apart, GlStart), and the drawing of the table and
// the overlay in it. The context is made current on the window's surface (the swap path's) or on
// none (the copy path draws off-screen).
class GlWindowPresenter : public WindowPresenter {
  public:
    GlWindowPresenter(SDL_Window* window, StartedGl gl, EGLSurface surface)
        : window_(window), gl_(std::move(gl)), display_(gl_.display), surface_(surface) {}
    ~GlWindowPresenter() override {
        const CurrentContext previous;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE)
            eglDestroySurface(display_, surface_);
        // The drawer's objects, the context, the display (and its X connection) go.
        gl_.release();
        if (previous.display != display_)
            previous.restore();
    }

    bool makeCurrent() override {
        if (!eglMakeCurrent(display_, surface_, surface_, gl_.context))
            return false;
        // The run loop paces the frames: a swap waits for no frame period (set once, with the
        // window's surface current).
        if (surface_ != EGL_NO_SURFACE && !intervalSet_)
            intervalSet_ = eglSwapInterval(display_, 0);
        return true;
    }
    bool makeCurrentApart() override { return makeCurrentOnNoSurface() || makeCurrent(); }

  protected:
    // Makes the context current (the caller's is kept to be put back by end()) and brings the
    // table's texture up to date; false (the caller's context back) when GL is not to be had.
    bool begin(const WindowFrame& frame) {
        previous_ = CurrentContext{};
        if (!makeCurrent() || !programMade()) {
            end();
            return false;
        }
        const RetainedCompositor& table = *frame.table;
        drawer_.upload(table.pixels(), table.pixelWidth(), table.pixelHeight(), table.stride(),
                       *frame.tableDamage);
        drawer_.setOrigin(frame.originX, frame.originY);
        return true;
    }
    void end() { previous_.restore(); }
    // The drawer's GL program, made with the context current where it is not yet (the copy path
    // makes it at its first GL frame, after the launch's first present); false where it cannot be.
    bool programMade() {
        if (drawer_.ready())
            return true;
        if (programFailed_)
            return false;
        std::string why;
        if (drawer_.init(&why))
            return true;
        programFailed_ = true;
        logLine("window", "no OpenGL ES frames (%s): the table's picture alone is shown", why.c_str());
        return false;
    }
    bool programFailed_ = false;
    // The context current on no surface (GlStart made sure EGL allows it); false leaves it to the caller.
    bool makeCurrentOnNoSurface() {
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, gl_.context);
    }
    // Swaps the window's surface, and waits until the X server has taken what the swap sent: the
    // driver sends it on GL's own X connection (GlStart), which nothing else flushes and which the
    // server serves in no order with the window's other requests (SDL's, the resize watch's, on
    // another connection); a frame must be on the window before what they send next, and never
    // stay in the connection's buffer (a frame that shows a second late).
    void swapAndWait(const std::vector<EGLint>* damage = nullptr, SwapWithDamage withDamage = nullptr,
                     bool* swapped = nullptr) {
        bool done = false;
        if (damage && withDamage)
            done = withDamage(display_, surface_, damage->data(), static_cast<EGLint>(damage->size() / 4));
        if (swapped)
            *swapped = done;
        if (!done)
            eglSwapBuffers(display_, surface_);
        if (gl_.x)
            x11Calls().sync(gl_.x, False);
    }

  public:
    // Drawn whole into the off-screen frame buffer and read back, with the context current on no
    // surface where EGL allows it: a surface drawn into takes a new window size only after its
    // next swap (Mesa's software rasteriser), so the window's surface is left alone until the
    // window has its new size.
    bool renderPicture(const WindowFrame& frame, std::vector<uint32_t>& words) override {
        previous_ = CurrentContext{};
        if (makeCurrentOnNoSurface()) {
            if (!programMade()) {
                end();
                return false;
            }
            const RetainedCompositor& table = *frame.table;
            drawer_.upload(table.pixels(), table.pixelWidth(), table.pixelHeight(), table.stride(),
                           *frame.tableDamage);
            drawer_.setOrigin(frame.originX, frame.originY);
        } else if (!begin(frame)) {
            return false;
        }
        const unsigned target = drawer_.offscreenTarget(frame.width, frame.height);
        if (target) {
            drawer_.draw(target, frame.width, frame.height, frame.pixelsPerPoint, tableScale(frame),
                         frame.overlay);
            words.assign(static_cast<size_t>(frame.width) * frame.height, 0);
            drawer_.readInto(target, frame.height, {0, 0, frame.width, frame.height}, words.data(),
                             frame.width * 4);
            ++readBacks_;
        }
        end();
        return target != 0;
    }

    long readBacks() const override { return readBacks_; }

  protected:
    SDL_Window* window_;
    StartedGl gl_;
    GlPresenter& drawer_ = gl_.drawer;
    EGLDisplay display_;
    EGLSurface surface_;  // the window's (swap), or none (copy)
    bool intervalSet_ = false;
    CurrentContext previous_;
    long readBacks_ = 0;
};

class SwapPresenter final : public GlWindowPresenter {
  public:
    // `shown`: the window shows a frame already (put from its image before GL started), so no
    // frame of the launch is left to map it with, and its surface is made now, at the size it has.
    SwapPresenter(SDL_Window* window, StartedGl gl, EGLSurface surface, SwapWithDamage swapWithDamage,
                  bool preserved, bool shown)
        : GlWindowPresenter(window, std::move(gl), surface),
          swapWithDamage_(swapWithDamage),
          preserved_(preserved),
          cpu_(rasterisedOnTheProcessor(gl_.renderer)),
          launchFrame_(!shown) {}
    Path path() const override { return Path::Swap; }
    // Mesa's software rasterisers hand a swapped frame to the X server in parts.
    bool copiesWholeFramesInParts() const override { return cpu_; }
    // The surface takes the size the X server has for the window when it is first made current or
    // drawn after a swap (Mesa asks the server then), whatever SDL believes: a frame drawn at SDL's size
    // after the server's changed (a window manager's late answer, a user's drag whose event SDL has not read)
    // lands misplaced in it, the rest old or black, until another frame comes. So the frame is drawn at the
    // server's size.
    void pixelSize(int& width, int& height) override {
        if (!windowSystemSize(width, height))
            SDL_GetWindowSize(window_, &width, &height);
    }
    bool windowSystemSize(int& width, int& height) override {
        return serverWindowSize(window_, width, height);
    }
    // Until GL has drawn a whole frame into the surface its buffer holds none of ours.
    bool keepsFrames() const override { return preserved_ && glDrawn_; }
    // The launch's frame (the table alone, the window still hidden) is its picture, which the
    // window is mapped with (SdlWindow::mapWithFrame): drawn on the processor, so the launch's
    // first present waits for no GL draw, driver's first shader build or swap. The hidden
    // window's empty surface is swapped all the same (it shows nothing), so the first GL frame,
    // drawn whole, takes the size the window has then.
    bool sendsOnlyThePicture() const override { return pictureOnly_; }
    bool draw(const WindowFrame& frame) override {
        pictureOnly_ =
            launchFrame_ && drawnW_ == 0 && !frame.overlay.texture && !frame.region && frame.table->pixels();
        if (pictureOnly_) {
            previous_ = CurrentContext{};
            if (makeCurrent())
                swapAndWait();
            end();
            noteShown(frame);
            return true;
        }
        return drawWithGl(frame);
    }

  private:
    bool drawWithGl(const WindowFrame& frame) {
        if (!begin(frame))
            return false;
        // A surface takes a new window size only when it is first made current or drawn after a
        // swap (EGL lets a driver do so; Mesa's software rasteriser does): a surface made current when the
        // window opened and resized before its first frame (a launch that turns it) would draw that frame
        // into a buffer of the old size, the table's corner in a black window. The first frame
        // follows a swap of the hidden window's empty surface, which shows nothing; and it is
        // finished before the window is mapped for it (a rasteriser may draw only at the swap).
        // A surface made for a shown window (GL started after the launch's frame) is made at the
        // size the window has, and drawn at once: no empty swap, which would show.
        const bool first = drawnW_ == 0;
        if (first && launchFrame_)
            swapAndWait();
        drawer_.draw(0, frame.width, frame.height, frame.pixelsPerPoint, tableScale(frame), frame.overlay,
                     frame.region);
        // Rasterised now, not in the swap: the send then only hands the buffer over, and the resize
        // watch, which waits while a frame is sent (X11Resize), never waits for the rasteriser's
        // threads (a second and more on a loaded machine). It is finished before the window is mapped
        // for the first frame too (a rasteriser may draw only at the swap).
        GlPresenter::finish();
        // The buffer takes the window's size when the surface is first made current or drawn after
        // a swap, which may come before this frame's size was read: a context made current on the
        // window's surface between frames at the size before a resize (the engine's is made on no
        // surface for that reason) leaves the next frame a buffer of that size, the frame then
        // misplaced in it and the rest stale. A whole frame (a new size, an exposure) checks its
        // buffer; one of another size is swapped all the same (the next frame's buffer then takes
        // the size) and answered as not sent: the window covers it and the frame is drawn again.
        misdrawn_ = !first && !frame.region && checksBuffer_ &&
                    !GlPresenter::windowBufferIs(frame.width, frame.height);
        if (misdrawn_ && misdrawnW_ == frame.width && misdrawnH_ == frame.height) {
            // Twice running at one size: the check cannot be had here (a driver that writes pixels
            // read outside the buffer). Frames are then taken as drawn.
            logLine("window", "the swapped buffer's size cannot be read back here; not checked from now on");
            checksBuffer_ = false;
            misdrawn_ = false;
        }
        if (!frame.region) {
            misdrawnW_ = misdrawn_ ? frame.width : 0;
            misdrawnH_ = misdrawn_ ? frame.height : 0;
            glDrawn_ = glDrawn_ || !misdrawn_;
        }
        return true;
    }

  public:
    // The table alone is its picture; with the overlay, read from the back buffer just drawn (the
    // context is still current).
    bool drawnPicture(const WindowFrame& frame, std::vector<uint32_t>& words) override {
        if (!frame.overlay.texture && tablePicture(frame, words))
            return true;
        words.assign(static_cast<size_t>(frame.width) * frame.height, 0);
        drawer_.readInto(0, frame.height, {0, 0, frame.width, frame.height}, words.data(), frame.width * 4);
        ++readBacks_;
        return !words.empty();
    }
    bool pictureBeforeDrawing(const WindowFrame& frame) const override {
        return !frame.overlay.texture && frame.table->pixels();
    }
    // The table's picture, or the back buffer read where it holds the frame as drawn.
    bool drawnPictureInto(const WindowFrame& frame, uint32_t* out) override {
        if (!frame.overlay.texture && tablePictureInto(frame, out))
            return true;
        if (misdrawn_)
            return false;
        drawer_.readInto(0, frame.height, {0, 0, frame.width, frame.height}, out, frame.width * 4);
        ++readBacks_;
        return true;
    }
    // Drawn into the window's surface at its new size (the server's) and swapped.
    bool showScaled(const WindowFrame& frame) override {
        if (drawnW_ == 0 || !begin(frame))
            return false;
        drawer_.draw(0, frame.width, frame.height, frame.pixelsPerPoint, tableScale(frame), frame.overlay);
        swapAndWait();
        SDL_PumpEvents();
        end();
        glDrawn_ = true;
        return true;
    }
    std::optional<std::vector<PixelRect>> send(const WindowFrame& frame) override {
        // A launch's picture the window was not mapped with (a window shown without it) is
        // drawn through GL after all.
        if (pictureOnly_) {
            pictureOnly_ = false;
            if (!drawWithGl(frame))
                return std::nullopt;
        }
        std::vector<PixelRect> sent{{0, 0, frame.width, frame.height}};
        bool swapped = false;
        std::vector<EGLint> rects;
        if (frame.region && swapWithDamage_) {
            // Rectangles with their origin at the bottom left, as EGL takes them.
            for (const PixelRect& r : *frame.region)
                rects.insert(rects.end(), {r.x, frame.height - r.y - r.height, r.width, r.height});
        }
        swapAndWait(rects.empty() ? nullptr : &rects, swapWithDamage_, &swapped);
        if (swapped)
            sent = *frame.region;
        SDL_PumpEvents();
        end();
        noteShown(frame);
        if (misdrawn_) {
            misdrawn_ = false;
            return std::nullopt;
        }
        return sent;
    }
    Image screenshot(double scale) override {
        int w = 0, h = 0;
        pixelSize(w, h);
        if (w < 1 || h < 1)
            return {};
        CurrentContext previous;
        if (!makeCurrent()) {
            previous.restore();
            return {};
        }
        // The launch's picture alone shown: the table's texture is brought up to date first.
        if (!glDrawn_ && lastTable_ && lastTable_->pixels()) {
            const std::vector<PixelRect> whole{{0, 0, lastTable_->pixelWidth(), lastTable_->pixelHeight()}};
            drawer_.upload(lastTable_->pixels(), lastTable_->pixelWidth(), lastTable_->pixelHeight(),
                           lastTable_->stride(), whole);
            drawer_.setOrigin(lastOriginX_, lastOriginY_);
        }
        // A kept back buffer holds the frame last shown; otherwise (what a swap leaves there is
        // undefined) the frame is drawn again into it and read.
        if (!preserved_ || !glDrawn_ || w != drawnW_ || h != drawnH_)
            drawer_.draw(0, w, h, pixelsPerPoint_, pixelsPerPoint_, shown_);
        std::vector<uint8_t> rgba = GlPresenter::readPixels(0, w, h);
        previous.restore();
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = rgba.data() + static_cast<size_t>(h - 1 - y) * w * 4;
            uint32_t* dst = pixels.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x, src += 4)
                dst[x] = 0xFF000000u | (uint32_t(src[0]) << 16) | (uint32_t(src[1]) << 8) | src[2];
        }
        auto image = Image::fromARGB32(w, h, pixels.data(), 0, scale);
        return image ? *image : Image{};
    }

    // The window shows the table's picture of `frame` already (put from its image before GL
    // started): what a screenshot draws until GL has drawn a frame.
    // The frame's size is taken as the last one's: its first GL frame then has its buffer's size
    // checked (the buffer takes the window's size when first made current, which may come between
    // a frame's size and its drawing), and the last frame can be shown scaled through GL.
    void showsPictureOf(const WindowFrame& frame) {
        noteShown(frame);
        shown_ = {};  // the table alone: no overlay was drawn through GL
    }

  private:
    void noteShown(const WindowFrame& frame) {
        drawnW_ = frame.width;
        drawnH_ = frame.height;
        lastTable_ = frame.table;
        lastOriginX_ = frame.originX;
        lastOriginY_ = frame.originY;
        shown_ = frame.overlay;
        pixelsPerPoint_ = frame.pixelsPerPoint;
    }

    SwapWithDamage swapWithDamage_;
    bool preserved_;
    bool cpu_;
    bool launchFrame_;  // the window is still to be mapped with the launch's frame
    // The last whole frame was drawn into a buffer of another size (and at what size; 0 x 0: it
    // was not), and whether that is checked.
    bool misdrawn_ = false;
    int misdrawnW_ = 0, misdrawnH_ = 0;
    bool checksBuffer_ = true;
    int drawnW_ = 0, drawnH_ = 0;  // the last frame's size; 0 before the first
    bool pictureOnly_ = false;     // this frame is the launch's picture, not drawn through GL
    bool glDrawn_ = false;         // GL has drawn a whole frame into the surface
    const RetainedCompositor* lastTable_ = nullptr;
    double lastOriginX_ = 0, lastOriginY_ = 0;
    GlPresenter::Overlay shown_;
    double pixelsPerPoint_ = 1;
};

class CopyPresenter final : public GlWindowPresenter {
  public:
    CopyPresenter(SDL_Window* window, StartedGl gl, WindowImage image)
        : GlWindowPresenter(window, std::move(gl), EGL_NO_SURFACE), image_(std::move(image)) {}
    Path path() const override { return Path::Copy; }
    void pixelSize(int& width, int& height) override { imageSize(image_, width, height); }
    bool keepsFrames() const override { return true; }
    // Drawn into the off-screen frame, which keeps the last one; the changed rectangles are read
    // into the window's image. Until GL first has an overlay to draw, the frame is the table's
    // picture, copied into the image as it is: the first frame then costs no GL upload, draw and
    // read-back (nor a driver's first shader build), and GL takes the table whole at its first.
    // Until GL draws, the table's picture is the frame, and may be kept in the window's image.
    bool tableTarget(const TableInWindow& place, bool overlay, PixelTarget& target) override {
        return ((!glDrawn_ && !overlay) || programFailed_) && imageAsTable(image_, place, target);
    }
    bool draw(const WindowFrame& frame) override {
        if ((!glDrawn_ && !frame.overlay.texture) || programFailed_)
            return copyTable(image_, frame);
        SDL_Surface* image = image_.surface();
        if (!image || image->w != frame.width || image->h != frame.height || !begin(frame))
            return false;
        const unsigned target = drawer_.offscreenTarget(frame.width, frame.height);
        if (target) {
            drawer_.draw(target, frame.width, frame.height, frame.pixelsPerPoint, tableScale(frame),
                         frame.overlay, frame.region);
            for (const PixelRect& r : drawnRects(frame))
                drawer_.readInto(target, frame.height, r, static_cast<uint32_t*>(image->pixels),
                                 image->pitch);
            ++readBacks_;
            glDrawn_ = true;
        }
        end();
        return target != 0;
    }
    // Drawn whole off-screen at the new size and read into the window's image, or, before GL has
    // drawn, the table's picture zoomed into it; put whole.
    bool showScaled(const WindowFrame& frame) override {
        SDL_Surface* image = image_.surface();
        if (!image || image->w != frame.width || image->h != frame.height)
            return false;
        if (!glDrawn_ || !frame.overlay.texture) {
            // The table alone is zoomed from its picture, which is what GL would draw it from.
            if (!copyTableScaled(image_, frame))
                return false;
        } else {
            if (!begin(frame))
                return false;
            const unsigned target = drawer_.offscreenTarget(frame.width, frame.height);
            if (target) {
                drawer_.draw(target, frame.width, frame.height, frame.pixelsPerPoint, tableScale(frame),
                             frame.overlay);
                drawer_.readInto(target, frame.height, {0, 0, frame.width, frame.height},
                                 static_cast<uint32_t*>(image->pixels), image->pitch);
                ++readBacks_;
            }
            end();
            if (!target)
                return false;
        }
        return putRects(image_, frame).has_value();
    }
    // Only the rectangles drawn are put (with shared memory on X11).
    bool drawnPicture(const WindowFrame& frame, std::vector<uint32_t>& words) override {
        return imagePicture(image_, frame, words);
    }
    std::optional<std::vector<PixelRect>> send(const WindowFrame& frame) override {
        return putRects(image_, frame);
    }
    bool sentPixels(const WindowFrame& frame, const uint8_t*& pixels, int& pitch) override {
        return imagePixels(image_, frame, pixels, pitch);
    }
    bool sendsOnlyThePicture() const override { return true; }
    Image screenshot(double scale) override { return windowImage(image_, scale); }
    long long copiedPixels() const override { return image_.copiedPixels(); }
    size_t sharedBytes() const override { return image_.sharedBytes(); }
    size_t spareSharedBytes() const override { return image_.spareBytes(); }
    bool giveBackSpareSharedBytes() override { return image_.giveBackSpare(); }

  private:
    WindowImage image_;
    bool glDrawn_ = false;  // GL has drawn a frame (and holds the table's texture)
};

// No GL: the table's picture is the frame, copied into the window's image where it changed.
class SoftwarePresenter final : public WindowPresenter {
  public:
    explicit SoftwarePresenter(WindowImage image) : image_(std::move(image)) {}
    // The window's image, handed to the GL path that takes the window over (this presenter is
    // done with then).
    WindowImage& image() { return image_; }
    Path path() const override { return Path::Software; }
    void pixelSize(int& width, int& height) override { imageSize(image_, width, height); }
    bool keepsFrames() const override { return true; }
    bool tableTarget(const TableInWindow& place, bool /*overlay*/, PixelTarget& target) override {
        return imageAsTable(image_, place, target);
    }
    bool draw(const WindowFrame& frame) override { return copyTable(image_, frame); }
    bool drawnPicture(const WindowFrame& frame, std::vector<uint32_t>& words) override {
        return imagePicture(image_, frame, words);
    }
    // The table's picture with black bars around it.
    bool renderPicture(const WindowFrame& frame, std::vector<uint32_t>& words) override {
        return tablePicture(frame, words);
    }
    bool showScaled(const WindowFrame& frame) override {
        return copyTableScaled(image_, frame) && putRects(image_, frame).has_value();
    }
    std::optional<std::vector<PixelRect>> send(const WindowFrame& frame) override {
        return putRects(image_, frame);
    }
    bool sentPixels(const WindowFrame& frame, const uint8_t*& pixels, int& pitch) override {
        return imagePixels(image_, frame, pixels, pitch);
    }
    bool sendsOnlyThePicture() const override { return true; }
    Image screenshot(double scale) override { return windowImage(image_, scale); }
    long long copiedPixels() const override { return image_.copiedPixels(); }
    size_t sharedBytes() const override { return image_.sharedBytes(); }
    size_t spareSharedBytes() const override { return image_.spareBytes(); }
    bool giveBackSpareSharedBytes() override { return image_.giveBackSpare(); }

  private:
    WindowImage image_;
};

constexpr Uint32 kWindowFlags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;

// The GL path that costs least for the window's frames to reach the window system, with the
// renderer's name and the reason in `why`: a swap where the driver takes only the damaged areas,
// or where the GPU draws (a swap hands over a buffer, not its pixels). A rasteriser on the CPU
// without swap with damage hands the X server the whole window at every swap, which costs it
// several times the software window's whole frame (bench_window_drag): there the frame is drawn
// off-screen and only the changed rectangles are read back and copied into the window's
// shared-memory image, which costs less than both. VELMORA_GL_WINDOW=swap keeps the swap and =copy
// the copy whatever the driver; the software path draws where the window's image is not one of
// 32-bit RGB words. Without an X11 window (GL on the surfaceless platform) there is nothing to
// swap: the copy path draws.
WindowPresenter::Path chooseGlPath(const StartedGl& gl, bool windowSurface, SDL_Surface* image,
                                   SwapWithDamage& swapWithDamage, std::string* why) {
    using Path = WindowPresenter::Path;
    const std::string& name = gl.renderer;
    const char* extensions = eglQueryString(gl.display, EGL_EXTENSIONS);
    for (const char* swap : {"EGL_KHR_swap_buffers_with_damage", "EGL_EXT_swap_buffers_with_damage"}) {
        if (!swapWithDamage && hasExtension(extensions, swap))
            swapWithDamage = reinterpret_cast<SwapWithDamage>(eglGetProcAddress(
                std::strcmp(swap, "EGL_KHR_swap_buffers_with_damage") == 0 ? "eglSwapBuffersWithDamageKHR"
                                                                           : "eglSwapBuffersWithDamageEXT"));
    }
    const bool cpu = rasterisedOnTheProcessor(name);
    const char* forcedText = std::getenv("VELMORA_GL_WINDOW");
    const std::string forced = forcedText ? forcedText : "";
    Path chosen = Path::Swap;
    if (!windowSurface) {
        chosen = Path::Copy;
        *why = name + ", drawn off-screen (no X11 window to swap)";
    } else if (forced == "swap") {
        *why = name + ", swaps kept (VELMORA_GL_WINDOW)";
    } else if (forced == "copy") {
        chosen = Path::Copy;
        *why = name + ", copies chosen (VELMORA_GL_WINDOW)";
    } else if (swapWithDamage) {
        *why = name + ", its swap takes only the damaged areas";
    } else if (cpu) {
        chosen = Path::Copy;
        *why = name + " draws on the CPU and its swap hands the whole window over";
    } else {
        *why = name + ", drawn on the GPU";
    }
    if (chosen == Path::Copy && (!image || !xrgbWords(image))) {
        *why = name + " draws on the CPU and the window's image is not one of 32-bit RGB words";
        return forced == "copy" && windowSurface ? Path::Swap : Path::Software;
    }
    return chosen;
}

// The X11 window under an SDL window and the X server's name; false where it is none.
bool x11Window(SDL_Window* window, std::string& server, ::Window& xwindow, unsigned long& visual) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const X11Calls& x = x11Calls();
    XWindowAttributes attributes{};
    if (!x.xlib || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display ||
        !x.getWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) ||
        !attributes.visual)
        return false;
    const char* name = DisplayString(info.info.x11.display);
    server = name ? name : "";
    xwindow = info.info.x11.window;
    visual = attributes.visual->visualid;
    return !server.empty();
}

// The GL window until GL has started (GlStart, on a thread of its own, begun once the launch's
// first frame is shown): the software path's frames, put from the window's image, so the launch's
// first present waits for no driver. Once GL has started (a frame's start, or the run loop's turn
// the start's end wakes, takes it up) the path chosen for it draws: the copy path in the same
// image, the swap path into a surface of the same X window, its first frame whole. Where GL cannot
// start the software path goes on drawing, the reason logged. Asked for GL before then (awaitGl:
// a menu before the engine's launch start, a check) the start is waited for.
class LaunchPresenter final : public WindowPresenter {
  public:
    LaunchPresenter(SDL_Window* window, WindowImage image, std::string server, ::Window xwindow,
                    unsigned long visual)
        : window_(window),
          software_(std::make_unique<SoftwarePresenter>(std::move(image))),
          xwindow_(xwindow),
          start_(std::make_unique<GlStart>(std::move(server), visual)) {}

    Path path() const override { return now().path(); }
    void pixelSize(int& width, int& height) override { now().pixelSize(width, height); }
    bool windowSystemSize(int& width, int& height) override { return now().windowSystemSize(width, height); }
    bool keepsFrames() const override { return now().keepsFrames(); }
    bool tableTarget(const TableInWindow& place, bool overlay, PixelTarget& target) override {
        return now().tableTarget(place, overlay, target);
    }
    bool draw(const WindowFrame& frame) override {
        // A frame composed into memory of its own: nothing is kept in the launch's image any more.
        if (retired_ && !frame.table->keptInCallersMemory())
            retired_.reset();
        return now().draw(frame);
    }
    std::optional<std::vector<PixelRect>> send(const WindowFrame& frame) override {
        auto sent = now().send(frame);
        if (!gl_)
            remember(frame);
        return sent;
    }
    bool sendsOnlyThePicture() const override { return now().sendsOnlyThePicture(); }
    bool copiesWholeFramesInParts() const override { return now().copiesWholeFramesInParts(); }
    bool sentPixels(const WindowFrame& frame, const uint8_t*& pixels, int& pitch) override {
        return now().sentPixels(frame, pixels, pitch);
    }
    bool drawnPicture(const WindowFrame& frame, std::vector<uint32_t>& words) override {
        // Mapped with it: what a GL path taking over later shows until its first frame.
        if (!gl_)
            remember(frame);
        return now().drawnPicture(frame, words);
    }
    bool drawnPictureInto(const WindowFrame& frame, uint32_t* out) override {
        return now().drawnPictureInto(frame, out);
    }
    bool pictureBeforeDrawing(const WindowFrame& frame) const override {
        return now().pictureBeforeDrawing(frame);
    }
    bool renderPicture(const WindowFrame& frame, std::vector<uint32_t>& words) override {
        return now().renderPicture(frame, words);
    }
    bool showScaled(const WindowFrame& frame) override { return now().showScaled(frame); }
    Image screenshot(double scale) override { return now().screenshot(scale); }
    bool makeCurrent() override { return awaitGl() && gl_->makeCurrent(); }
    bool makeCurrentApart() override { return awaitGl() && gl_->makeCurrentApart(); }
    long readBacks() const override { return now().readBacks(); }
    long long copiedPixels() const override { return now().copiedPixels(); }
    size_t sharedBytes() const override { return now().sharedBytes(); }
    size_t spareSharedBytes() const override { return now().spareSharedBytes(); }
    bool giveBackSpareSharedBytes() override { return now().giveBackSpareSharedBytes(); }

    // GL started is taken up between frames at a size that holds: a window whose size changed since
    // its last frame (a maximise just after the launch) gets that size's frame the software way, and
    // GL takes over at a later frame, never in the middle of a size change.
    void frameStarts() override {
        if (start_ && start_->finished() && sizeHolds())
            takeGlUp();
    }
    void framePresented() override {
        if (!start_ || start_->begun())
            return;
        // The run loop's next turn takes GL up as soon as it has started, idle or not.
        std::weak_ptr<int> alive = alive_;
        start_->begin([this, alive] {
            RunLoop::main().dispatchAsync([this, alive] {
                if (!alive.expired())
                    frameStarts();
            });
        });
    }
    bool awaitGl() override {
        if (start_)
            takeGlUp();
        return gl_ != nullptr;
    }
    void whenGlStarted(std::function<void()> run) override {
        if (start_)
            waiting_.push_back(std::move(run));
        else
            run();
    }

  private:
    WindowPresenter& now() const { return gl_ ? *gl_ : *software_; }

    // The last frame shown the software way: what a GL path taking over shows until its first frame.
    void remember(const WindowFrame& frame) {
        lastW_ = frame.width;
        lastH_ = frame.height;
        lastTable_ = frame.table;
        lastOriginX_ = frame.originX;
        lastOriginY_ = frame.originY;
        lastPixelsPerPoint_ = frame.pixelsPerPoint;
    }

    // Whether the window system has the window at the size of the last frame sent (or none was).
    bool sizeHolds() {
        int w = 0, h = 0;
        return !lastTable_ || !serverWindowSize(window_, w, h) || (w == lastW_ && h == lastH_);
    }

    // The start's end taken up: the path chosen for GL (its line logged), or the software path
    // kept (and why); then what waited for it runs.
    void takeGlUp() {
        StartedGl gl = start_->take();
        start_.reset();
        std::string why = gl.error;
        const bool shown = lastTable_ != nullptr;
        if (gl.ok()) {
            SwapWithDamage swapWithDamage = nullptr;
            const auto chosen =
                chooseGlPath(gl, xwindow_ != 0, software_->image().surface(), swapWithDamage, &why);
            if (chosen == Path::Swap) {
                auto swap = makeSwapPresenter(std::move(gl), swapWithDamage, shown, why);
                if (swap) {
                    logLine("window", "presenting through OpenGL ES by swaps of the window (%s)%s",
                            why.c_str(), swapWithDamage ? ", only the damaged areas of a frame" : "");
                    if (shown) {
                        WindowFrame last;
                        last.width = lastW_;
                        last.height = lastH_;
                        last.table = lastTable_;
                        last.originX = lastOriginX_;
                        last.originY = lastOriginY_;
                        last.pixelsPerPoint = lastPixelsPerPoint_;
                        swap->showsPictureOf(last);
                    }
                    gl_ = std::move(swap);
                    // The window's image is no longer drawn into, but the table's picture may be
                    // kept in it until the next frame is composed (into memory of its own, as the
                    // swap path keeps none in the window's): it is let go then.
                    retired_ = std::move(software_);
                }
            } else if (chosen == Path::Copy) {
                logLine("window",
                        "presenting through OpenGL ES drawn off-screen, only the changed rectangles "
                        "copied to the window, which costs less here (%s)",
                        why.c_str());
                gl_ = std::make_unique<CopyPresenter>(window_, std::move(gl), std::move(software_->image()));
                software_.reset();
            } else {
                logLine("window", "presenting through SDL's software path, which costs less here: %s",
                        why.c_str());
                gl.release();
            }
        } else {
            logLine("window", "no OpenGL ES on the window (%s): the software path draws it", why.c_str());
        }
        // The launch's step (--cpu-report): GL ready or given up, after the first frame.
        Launch::noteStep("window_gl");
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& run : waiting)
            run();
    }

    // The swap path on a surface of the window's X window, the frame kept after a swap where EGL
    // allows. The surface is not made current here: its buffer takes the window's size when it is
    // first made current, at its first frame (a size the window takes meanwhile, a maximise just
    // after the launch, is then the buffer's too). Null (and why; `gl` released) where the surface
    // cannot be made.
    std::unique_ptr<SwapPresenter> makeSwapPresenter(StartedGl gl, SwapWithDamage swapWithDamage, bool shown,
                                                     std::string& why) {
        ::Window native = xwindow_;
        const EGLSurface surface = eglCreatePlatformWindowSurface(gl.display, gl.config, &native, nullptr);
        if (surface == EGL_NO_SURFACE) {
            char text[64];
            std::snprintf(text, sizeof text, "the window's surface failed (EGL error 0x%04X)", eglGetError());
            why = text;
            gl.release();
            logLine("window", "no OpenGL ES on the window (%s): the software path draws it", why.c_str());
            return nullptr;
        }
        const bool preserved = eglSurfaceAttrib(gl.display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED);
        return std::make_unique<SwapPresenter>(window_, std::move(gl), surface, swapWithDamage, preserved,
                                               shown);
    }

    SDL_Window* window_;
    std::unique_ptr<SoftwarePresenter> software_;  // until a GL path takes the window over
    std::unique_ptr<SoftwarePresenter> retired_;   // taken over by the swap path, until let go
    std::unique_ptr<WindowPresenter> gl_;          // the GL path once GL has started
    ::Window xwindow_;                             // 0: no X11 window
    std::vector<std::function<void()>> waiting_;
    // The last picture put from the image (null: none yet), which a swap path taking over shows.
    const RetainedCompositor* lastTable_ = nullptr;
    int lastW_ = 0, lastH_ = 0;
    double lastOriginX_ = 0, lastOriginY_ = 0, lastPixelsPerPoint_ = 1;
    // Tells the start's wake-up on the run loop whether this still is.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Last: its thread is joined first when the presenter goes.
    std::unique_ptr<GlStart> start_;
};

}  // namespace

// VELMORA_SOFTWARE_WINDOW=1 (or any value but 0 and empty) asks for the software path; =0 for none.
bool softwareWindowAsked() {
    const char* asked = std::getenv("VELMORA_SOFTWARE_WINDOW");
    return asked && *asked && std::string_view(asked) != "0";
}

PresentedWindow openPresentedWindow(const std::string& title, int width, int height, std::string* error) {
    // One window for every path, with no GL of SDL's: the frame is the table's picture (with GL,
    // until GL has started apart), put into the window's own image (shared memory on X11) by the
    // rectangle; where the image is SDL's, SDL must not make it a texture of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    PresentedWindow opened;
    opened.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, kWindowFlags);
    std::optional<WindowImage> image;
    if (opened.window)
        image.emplace(opened.window);
    if (!image || !image->surface()) {
        if (error)
            *error = std::string(opened.window ? "cannot make the window's image: "
                                               : "cannot create the window: ") +
                     SDL_GetError();
        if (opened.window)
            SDL_DestroyWindow(opened.window);
        return {};
    }
    if (softwareWindowAsked()) {
        opened.presenter = std::make_unique<SoftwarePresenter>(std::move(*image));
        logLine("window", "presenting through SDL's software path (VELMORA_SOFTWARE_WINDOW)");
        return opened;
    }
    // GL starts on the X server of the window, for its visual; without an X11 window, on no
    // window system (the copy path).
    std::string server;
    ::Window xwindow = 0;
    unsigned long visual = 0;
    if (!x11Window(opened.window, server, xwindow, visual)) {
        server.clear();
        xwindow = 0;
        visual = 0;
    }
    opened.presenter = std::make_unique<LaunchPresenter>(opened.window, std::move(*image), std::move(server),
                                                         xwindow, visual);
    return opened;
}

}  // namespace platform
