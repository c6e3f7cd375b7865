// AddressSanitizer's defaults for every test program (ASAN_OPTIONS from the environment still
// override them). A program that defines its own __asan_default_options is built without this
// file (velmora_test's OWN_ASAN_OPTIONS): a weak definition here would not do, since clang links
// its runtime, with a weak default of its own, ahead of the program's files, and the first of two
// weak definitions is the one kept.
//
// intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 guesses where a dynamic thread-local
// block begins from the 16 bytes before it when the block sits 16 bytes past a page boundary, a
// layout of glibc 2.19 to 2.24. Today's glibc allocates the block with malloc, so those bytes are
// AddressSanitizer's own chunk header, and LeakSanitizer's exit scan then reads from a small
// nonsense address ("DTLS 16 at 0xf0d-...") and dies with "Tracer caught signal 11" after every
// test passed. Which test meets it depends only on how many small blocks came before, so a single
// test run by CTest could crash where the whole program passed. Only libraries loaded with dlopen
// (the GL driver and LLVM under it) have dynamic thread-local blocks; the programs' own
// thread_local variables live in static TLS, which LeakSanitizer still scans, and what the driver
// keeps is suppressed by library in scripts/lsan.supp. So nothing of ours goes unchecked.
//
// quarantine_size_mb=256 (the runtime's default, written out): freed memory is held back from
// reuse for the next 256 MB of frees, so a read of a block freed that long ago is still reported
// (test_sanitizer_defaults.cpp reads one 100 MB of frees later; a 64 MB quarantine let it pass).
// With the two settings below it costs the 15 longest entries no CPU that can be told from 64 MB
// (457 against 460 CPU-s, run side by side) and two thirds more peak memory (the largest program:
// 500 to 835 MB). scripts/test.sh sets the same for the hosts the tests start.
//
// allocator_release_to_os_interval_ms=-1 (default 5000): the allocator keeps the small blocks'
// free pages instead of handing them back to the kernel every few seconds. Each hand-back is an
// madvise per free range, a TLB shoot-down across the GL driver's threads, and a page fault when
// the range is used again: in a long board program about a sixth of its CPU, for nothing checked
// (a freed block stays poisoned and quarantined either way). The cost is the small blocks' peak
// staying resident (a long board program about 12% more); large blocks are unmapped as before.
//
// clear_shadow_mmap_threshold=1073741824 (default 64 KB): the shadow of a large block made or
// freed is cleared with memset rather than mapped afresh (an mmap and two madvise calls, each a
// TLB shoot-down, then page faults): about 8% of a long board program's CPU. The shadow says the
// same either way; only its pages stay resident while the block lives.
//
// no_huge_pages_for_shadow=0: the runtime leaves the shadow's pages as the kernel chooses, and
// tests/SanitizerMemory.cpp (in every sanitised executable) asks huge pages for it.
#include "platform/foundation/Sanitizers.h"

#ifdef VELMORA_ASAN
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0:quarantine_size_mb=256:allocator_release_to_os_interval_ms=-1:"
           "clear_shadow_mmap_threshold=1073741824:no_huge_pages_for_shadow=0";
}
#endif
