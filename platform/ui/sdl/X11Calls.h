#pragma once
// The Xlib, MIT-SHM (Xext) and RENDER calls the window's X11 code uses (X11Lost, X11Map, X11Resize,
// X11Image), in one table loaded once from the libraries of the process: SDL's X11 driver loads
// Xlib (X11Lost loads it before, where there is a display), and the extensions' libraries are
// opened beside it. Nothing is linked, so a program that never opens a window never loads them.
// There is no server grab among them: the window never holds the X server (other clients are
// served whatever the window does); its threads take turns by a lock of their own (X11Resize).

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

namespace platform {

struct X11Calls {
    // Xlib
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XGetGeometry) getGeometry = nullptr;
    decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&XChangeWindowAttributes) changeAttributes = nullptr;
    decltype(&XSetWindowBackgroundPixmap) setBackgroundPixmap = nullptr;
    decltype(&XCreatePixmap) createPixmap = nullptr;
    decltype(&XFreePixmap) freePixmap = nullptr;
    decltype(&XCreateGC) createGC = nullptr;
    decltype(&XFreeGC) freeGC = nullptr;
    decltype(&XCopyArea) copyArea = nullptr;
    decltype(&XCreateImage) createImage = nullptr;
    decltype(&XPutImage) putImage = nullptr;
    decltype(&XSelectInput) selectInput = nullptr;
    decltype(&XPending) pending = nullptr;
    decltype(&XNextEvent) nextEvent = nullptr;
    decltype(&XEventsQueued) eventsQueued = nullptr;
    decltype(&XSendEvent) sendEvent = nullptr;
    decltype(&XTranslateCoordinates) translateCoordinates = nullptr;
    decltype(&XFlush) flush = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    decltype(&XSetIOErrorHandler) setIOErrorHandler = nullptr;
    // MIT-SHM
    decltype(&XShmQueryExtension) shmQuery = nullptr;
    decltype(&XShmQueryVersion) shmQueryVersion = nullptr;
    decltype(&XShmPixmapFormat) shmPixmapFormat = nullptr;
    decltype(&XShmAttach) shmAttach = nullptr;
    decltype(&XShmDetach) shmDetach = nullptr;
    decltype(&XShmCreateImage) shmCreateImage = nullptr;
    decltype(&XShmPutImage) shmPutImage = nullptr;
    decltype(&XShmCreatePixmap) shmCreatePixmap = nullptr;
    // RENDER
    decltype(&XRenderQueryExtension) renderQuery = nullptr;
    decltype(&XRenderFindVisualFormat) findVisualFormat = nullptr;
    decltype(&XRenderCreatePicture) createPicture = nullptr;
    decltype(&XRenderFreePicture) freePicture = nullptr;
    decltype(&XRenderSetPictureTransform) setTransform = nullptr;
    decltype(&XRenderSetPictureFilter) setFilter = nullptr;
    decltype(&XRenderComposite) composite = nullptr;
    decltype(&XRenderFillRectangle) fillRectangle = nullptr;
    // Which groups were all found: Xlib's, and Xlib's with MIT-SHM's or RENDER's.
    bool xlib = false;
    bool shm = false;
    bool render = false;
};

// The table, loaded at the first call where Xlib is in the process already (else none of it, for
// good: ask only once a display was opened, or Xlib loaded for one). Any thread.
const X11Calls& x11Calls();

}  // namespace platform
