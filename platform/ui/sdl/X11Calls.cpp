/*
 * Xlib, its shared memory extension and XRender are reached through function pointers looked up at
 * run time, gathered in one table that the callers share. The table is filled once, on first use,
 * and carries one flag for each of the three groups. A caller tests the flag of the group it needs
 * before calling through it, as X11MemoryAhead::start does with `shm`.
 */
#include "platform/ui/sdl/X11Calls.h"

#include <dlfcn.h>

#include <initializer_list>
#include <type_traits>

namespace platform {

// The first call settles the table for the whole process: made before libX11 is loaded, it leaves
// every later caller without X11 too. The static's initialisation runs once even if threads race
// to it.
const X11Calls& x11Calls() {
    static const X11Calls loaded = [] {
        X11Calls x;
        // Only the Xlib a display was opened with (or loaded for one): never loaded here.
        void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (!xlib)
            return x;
        // Unlike Xlib, these two may be loaded here. Where one is absent its handle is null, and
        // only its own group is lost.
        void* xext = dlopen("libXext.so.6", RTLD_NOW);
        void* render = dlopen("libXrender.so.1", RTLD_NOW);
        // The null test matters: glibc's dlsym takes a null handle as RTLD_DEFAULT and would
        // search the libraries already loaded. `f` is a reference, so decay_t strips that to give
        // the pointer type to cast to.
        auto take = [](void* handle, auto& f, const char* name) {
            f = handle ? reinterpret_cast<std::decay_t<decltype(f)>>(dlsym(handle, name)) : nullptr;
            return f != nullptr;
        };
        // Every call is looked up (no short cut): a group is usable when all of its calls were found.
        bool xlibFound = true;
        // The braced list is built in full, left to right, before the loop body first runs, so the
        // && below skips no lookup.
        for (const bool found : {take(xlib, x.openDisplay, "XOpenDisplay"),
                                 take(xlib, x.closeDisplay, "XCloseDisplay"),
                                 take(xlib, x.getGeometry, "XGetGeometry"),
                                 take(xlib, x.getWindowAttributes, "XGetWindowAttributes"),
                                 take(xlib, x.changeAttributes, "XChangeWindowAttributes"),
                                 take(xlib, x.setBackgroundPixmap, "XSetWindowBackgroundPixmap"),
                                 take(xlib, x.createPixmap, "XCreatePixmap"),
                                 take(xlib, x.freePixmap, "XFreePixmap"),
                                 take(xlib, x.createGC, "XCreateGC"),
                                 take(xlib, x.freeGC, "XFreeGC"),
                                 take(xlib, x.copyArea, "XCopyArea"),
                                 take(xlib, x.createImage, "XCreateImage"),
                                 take(xlib, x.putImage, "XPutImage"),
                                 take(xlib, x.selectInput, "XSelectInput"),
                                 take(xlib, x.pending, "XPending"),
                                 take(xlib, x.nextEvent, "XNextEvent"),
                                 take(xlib, x.eventsQueued, "XEventsQueued"),
                                 take(xlib, x.sendEvent, "XSendEvent"),
                                 take(xlib, x.translateCoordinates, "XTranslateCoordinates"),
                                 take(xlib, x.flush, "XFlush"),
                                 take(xlib, x.sync, "XSync"),
                                 take(xlib, x.setErrorHandler, "XSetErrorHandler"),
                                 take(xlib, x.setIOErrorHandler, "XSetIOErrorHandler")})
            xlibFound = xlibFound && found;
        // Starts from Xlib's result, as these calls work on its Display: one Xlib call missing
        // turns `shm` off even with all eight found here.
        bool shmFound = xlibFound;
        for (const bool found :
             {take(xext, x.shmQuery, "XShmQueryExtension"), take(xext, x.shmQueryVersion, "XShmQueryVersion"),
              take(xext, x.shmPixmapFormat, "XShmPixmapFormat"), take(xext, x.shmAttach, "XShmAttach"),
              take(xext, x.shmDetach, "XShmDetach"), take(xext, x.shmCreateImage, "XShmCreateImage"),
              take(xext, x.shmPutImage, "XShmPutImage"), take(xext, x.shmCreatePixmap, "XShmCreatePixmap")})
            shmFound = shmFound && found;
        // Independent of shared memory: without libXrender, `render` is false while `shm` can
        // still be true.
        bool renderFound = xlibFound;
        for (const bool found : {take(render, x.renderQuery, "XRenderQueryExtension"),
                                 take(render, x.findVisualFormat, "XRenderFindVisualFormat"),
                                 take(render, x.createPicture, "XRenderCreatePicture"),
                                 take(render, x.freePicture, "XRenderFreePicture"),
                                 take(render, x.setTransform, "XRenderSetPictureTransform"),
                                 take(render, x.setFilter, "XRenderSetPictureFilter"),
                                 take(render, x.composite, "XRenderComposite"),
                                 take(render, x.fillRectangle, "XRenderFillRectangle")})
            renderFound = renderFound && found;
        // A pointer can be set while its group's flag is false, so the flag is what tells whether
        // a group is usable.
        x.xlib = xlibFound;
        x.shm = shmFound;
        x.render = renderFound;
        // The handles stay open: the libraries live as long as the process.
        return x;
    }();
    return loaded;
}

}  // namespace platform
