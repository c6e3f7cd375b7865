// Libraries stay loaded in a sanitised program, linked into every executable of a sanitised build
// with SanitizerMemory.cpp (cmake/Velmora.cmake, velmora_sanitizer_memory). LeakSanitizer names a
// leak's allocating library only while that library is loaded; one unloaded before the exit scan
// (libglvnd unloads the GL vendor's library, SDL the window system's, as they shut down) shows as
// "<unknown module>", which no suppression by library matches. Here dlclose keeps every library,
// so memory a driver keeps for the life of the process is matched by scripts/lsan.supp as
// everywhere else, and a leak of ours is still reported with its frames. The process ends soon
// after its libraries are closed, so nothing is kept for long.
#include "platform/foundation/Sanitizers.h"

#ifdef VELMORA_ASAN
extern "C" int dlclose(void*) {
    return 0;
}
#endif
