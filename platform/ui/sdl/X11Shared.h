#pragma once
// Shared memory with the X server (MIT-SHM) for the window's image and its kept last frame
// (X11Image.cpp, X11Resize.cpp): a segment attached once and kept, so the server maps and faults
// in its pages once, not at every size. Xlib and Xext are taken from the process (SDL's X11 driver
// loaded them). Calls on a display follow that display's threading.

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// Whether `display` is a server on this machine with MIT-SHM (only it can map our memory).
bool x11SharesMemory(Display* display);
// The same, and the server makes pixmaps of our segments (of 32-bit words, as images are).
bool x11SharesPixmaps(Display* display);
// Attaches a new segment of `bytes` to the server (`serverWrites`: the server may draw into it),
// made now; false, with nothing left behind, where it cannot. The segment goes when both sides detach it,
// however the process ends.
bool attachSharedSegment(Display* display, size_t bytes, bool serverWrites, XShmSegmentInfo& segment);
// The two halves of that: a segment of `bytes` mapped in this process alone (any thread), and it
// attached to the server (false, and unmapped here, where the server refuses it).
bool makeSharedSegment(size_t bytes, XShmSegmentInfo& segment);
// The segments attachSharedSegment made since the process started.
long sharedSegmentsMade();
bool attachMadeSegment(Display* display, bool serverWrites, XShmSegmentInfo& segment);
// Detaches a segment attached above (waits for the server) and unmaps it here.
void detachSharedSegment(Display* display, XShmSegmentInfo& segment);
// A pixmap of w x h whose pixels are the segment's from `at` on (its start where null; rows of w
// 32-bit words); 0 where it cannot be made.
Pixmap createSharedPixmap(Display* display, Drawable drawable, XShmSegmentInfo& segment, int w, int h,
                          int depth, char* at = nullptr);

// Puts `pixels` (w x h words, rows packed, inside the segment) to (x, y) of `drawable`.
bool putSharedImage(Display* display, Drawable drawable, GC gc, Visual* visual, int depth,
                    XShmSegmentInfo& segment, const uint32_t* pixels, int w, int h, int x, int y);

}  // namespace platform
