#pragma once
// GlPresenter: the card side's only user of GL. On the OpenGL ES 2.0 context current on the
// calling thread it keeps the table's picture as a texture (native ARGB words, brought up to date
// where its layers changed) and draws it, with an overlay texture over it (the engine's frame,
// premultiplied, rows bottom-up), into a frame buffer: whole, or only inside given rectangles; it
// also keeps an off-screen frame buffer and reads rectangles of it back, for a window that copies
// only what changed to its window system. The desktop window presents through it, and the menus'
// benchmark measures its frame.
// The caller makes the context current; the objects belong to that context (or its share group).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

namespace platform {

class GlPresenter {
  public:
    // What is drawn over the table: a 2D texture shown stretched over `frame` (points); 0: none.
    struct Overlay {
        unsigned texture = 0;
        Rect frame;
    };

    // Compiles the program and makes the table's texture; false (and why) when GL refuses.
    bool init(std::string* error);
    // Deletes what init made (the context must be current).
    void destroy();
    bool ready() const { return program != 0; }

    // Brings the table's texture up to date: whole when its size changed, else the damaged
    // rectangles (whole rows of them where ES 2.0 cannot skip part of a row while unpacking).
    // `pixels`: w x h native ARGB words, `stride` bytes a row (only w * 4 is taken).
    void upload(const uint32_t* pixels, int w, int h, int stride, const std::vector<PixelRect>& damage);

    // The frame into `framebuffer` (viewW x viewH pixels): the table, then the overlay over it;
    // only inside `region` (pixels, top-left origin) when one is given, the rest keeps what it
    // shows. pixelsPerPoint: of the frame buffer; tableScale: pixels per point of the table's
    // picture. The GL state it sets (program, blend, scissor, attributes) is left to the caller.
    void draw(unsigned framebuffer, int viewW, int viewH, double pixelsPerPoint, double tableScale,
              const Overlay& overlay, const std::vector<PixelRect>* region = nullptr);

    // Waits until what was drawn is done (a rasteriser may draw only when the frame is shown):
    // a window shown with its first frame then waits for nothing between its map and that frame.
    static void finish();
    // Whether the window's own frame buffer (0, the surface's back buffer) is w x h pixels: the
    // size the driver gave it when the surface was last made current or drawn after a swap, which
    // GL cannot be asked for. Found by reading single pixels at its edges; it waits for what was
    // drawn, as a swap does.
    static bool windowBufferIs(int w, int h);

    // Where the table's picture (and the overlay's points) start in the frame buffer, in pixels
    // from its top left corner: a picture of another shape than the window is shown between bars.
    void setOrigin(double x, double y) {
        originX_ = x;
        originY_ = y;
    }

    // A frame buffer of this context with a w x h colour texture, drawn into off the window's
    // surface; made at the first call, its storage remade when the size changes (what it showed is
    // then undefined). 0 when GL refuses it.
    unsigned offscreenTarget(int w, int h);
    // Reads the rectangle `r` (pixels, top-left origin) of `framebuffer`, viewH pixels high, into
    // `dst` at the same place: native XRGB words (the alpha byte set), rows top-down, `dstStride`
    // bytes a row. The window's own copy of its frame, handed to the window system from there.
    void readInto(unsigned framebuffer, int viewH, const PixelRect& r, uint32_t* dst, int dstStride);

    // The RGBA bytes of the frame buffer's w x h pixels, bottom row first (a snapshot).
    static std::vector<uint8_t> readPixels(unsigned framebuffer, int w, int h);
    // The GL renderer's name ("an unnamed renderer" without one).
    static std::string rendererName();

    // The rectangle cut to a w x h picture.
    static PixelRect clipped(const PixelRect& r, int w, int h);

  private:
    static unsigned compile(unsigned type, const char* source);
    static void quad(double x, double y, double w, double h, int viewW, int viewH, bool flipRows);
    void drawLayers(int viewW, int viewH, double pixelsPerPoint, double tableScale, const Overlay& overlay);

    unsigned program = 0;
    int textureUniform = -1, argbUniform = -1;
    unsigned tableTexture = 0;
    int tableW = 0, tableH = 0;
    bool unpackRows = false;  // GL_EXT_unpack_subimage
    bool readsBgra = false;   // GL_EXT_read_format_bgra: rows read back as the window's words
    unsigned offscreen = 0, offscreenTexture = 0;
    int offscreenW = 0, offscreenH = 0;
    std::vector<uint8_t> rows;  // a rectangle read back, bottom row first
    double originX_ = 0, originY_ = 0;
};

}  // namespace platform
