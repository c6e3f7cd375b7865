// The picker's path through a picture file (Image::loadFitting, as board/ImagePicker reads a
// picked picture): the file's size looked at before it is read, its header walked (a JPEG's
// segments up to its frame header), then the whole file read and decoded for the card back or
// the wallpaper. The input is a mode byte, then the file: the file lives in memory (memfd, opened
// by its /proc path); mode bit 0 picks the wallpaper, bit 1 makes the file longer than any picture
// read (the rest of it zeros, taking no memory).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const int fd = ::memfd_create("picked", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 1 && ::write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) {
        ::close(fd);
        return 0;
    }
    if (mode & 2)
        (void)::ftruncate(fd, (64LL << 20) + 1);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const platform::DecodeTarget target = (mode & 1) ? platform::DecodeTarget{2048, 1536, 4LL * 2048 * 1536}
                                                     : platform::DecodeTarget{200, 290, 1 << 20};
    std::string refusal;
    (void)platform::Image::loadFitting(path, target, 1, &refusal);
    ::close(fd);
    return 0;
}
