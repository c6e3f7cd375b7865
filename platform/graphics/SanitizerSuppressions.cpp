// Fontconfig keeps parts of its configuration and caches in memory it never frees, and
// LeakSanitizer reports them at exit in every program that lays out text. They are not
// ours to fix; this hook (read only by LeakSanitizer) keeps them out of the reports.
#include "platform/foundation/Sanitizers.h"

#ifdef VELMORA_ASAN
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
