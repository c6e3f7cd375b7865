/* Preloaded into the optimised build's compiles (scripts/test.sh): asks transparent huge pages for
 * every large anonymous mapping a process makes itself. GCC's collector takes its memory from mmap
 * in 2 MB runs, outside malloc, so glibc's hugetlb tunable never reaches it; each 4 KB page of it
 * is then a page fault, which costs dearly on a guest whose host keeps its page tables. With the
 * hint a 2 MB run is one fault. Only a hint: where the kernel gives no huge pages on request the
 * process runs as before. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/types.h>

enum { kHugePage = 2 << 20 };

typedef void* (*MmapFunction)(void*, size_t, int, int, int, off_t);

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
    static MmapFunction next;
    if (!next)
        next = (MmapFunction)dlsym(RTLD_NEXT, "mmap");
    void* mapped = next(address, length, protection, flags, fd, offset);
    if (mapped != MAP_FAILED && (flags & MAP_ANONYMOUS) && length >= kHugePage)
        madvise(mapped, length, MADV_HUGEPAGE);
    return mapped;
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd, off_t offset)
    __attribute__((alias("mmap")));
