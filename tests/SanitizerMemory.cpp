// Transparent huge pages for an AddressSanitizer program's largest memory, linked into every
// executable of a sanitised build (the tests, and the host and tools they start or the build runs;
// cmake/Velmora.cmake, velmora_sanitizer_memory). Where the kernel gives huge pages only on request
// (transparent_hugepage "madvise"), a 2 MB page is one page fault instead of 512, and where a fault
// is dear (a guest whose host keeps its page tables, 15-50 us a fault) the faults are most of what
// a sanitised program pays beyond its own work:
// - The shadow of the whole user address space, asked at start-up: a shadow page then covers 16 MB
//   of memory. The runtime marks it "no huge pages" at its own start unless no_huge_pages_for_shadow
//   is off; the request here takes that back either way.
// - Each block of 2 MB or more, asked as it is allocated: the runtime maps every large block afresh
//   (and unmaps it when it leaves the quarantine), so each picture, frame buffer or texture the
//   program makes faults in new pages; only its whole 2 MB stretches can be huge pages.
// The memory holds the same bytes either way; only how the kernel backs it changes. Where the
// kernel gives no huge pages on request the requests change nothing.
#include "platform/foundation/Sanitizers.h"

#ifdef VELMORA_ASAN
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// The whole huge pages inside [begin, end).
void askHugePages(std::uintptr_t begin, std::uintptr_t end) {
    begin = (begin + kHugePage - 1) & ~(kHugePage - 1);
    end &= ~(kHugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void onAllocate(const volatile void* block, std::size_t size) {
    if (size < kHugePage)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    askHugePages(begin, begin + size);
}

void onFree(const volatile void*) {}

// The shadow of x86-64's 47-bit user space, its low and high parts and the gap between them in
// one range: a part not mapped is passed over (madvise answers ENOMEM for it).
__attribute__((constructor)) void askHugePagesForTheLargestMemory() {
    size_t scale = 0;
    size_t offset = 0;
    __asan_get_shadow_mapping(&scale, &offset);
    constexpr std::uintptr_t kUserSpaceEnd = std::uintptr_t{1} << 47;
    const std::uintptr_t begin = offset & ~(kHugePage - 1);
    const std::uintptr_t end = offset + (kUserSpaceEnd >> scale);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    __sanitizer_install_malloc_and_free_hooks(onAllocate, onFree);
}

}  // namespace
#endif
