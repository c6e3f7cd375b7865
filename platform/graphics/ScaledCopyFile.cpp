// Scaled copies of pictures kept on disk: their file format, and reading and writing them.
#include "platform/graphics/ScaledCopyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Files.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SaveQueue.h"

namespace platform {
namespace {

constexpr char kScaledCopyMagic[8] = {'V', 'L', 'S', 'C', 'A', 'L', 'E', '2'};
// Written in the machine's order: read back in another, it does not match.
constexpr uint32_t kByteOrderMark = 0x01020304;

struct ScaledCopyFolder {
    std::mutex mutex;
    std::filesystem::path path;
    bool failed = false;  // one line for a folder that cannot be written, not one per picture
};

ScaledCopyFolder& scaledCopyFolder() {
    static ScaledCopyFolder folder;
    return folder;
}

// Writes the fields in order; the header's size is the sum of theirs.
struct HeaderWriter {
    ScaledCopyHeader& header;
    size_t at = 0;
    template <class T>
    HeaderWriter& operator<<(const T& value) {
        std::memcpy(header.data() + at, &value, sizeof value);
        at += sizeof value;
        return *this;
    }
};

ScaledCopyHeader headerFor(const ScaledCopyKey& key, uint64_t checksum) {
    ScaledCopyHeader header{};
    HeaderWriter out{header};
    out << kScaledCopyMagic << kByteOrderMark << uint32_t{0} << key.source.device << key.source.inode
        << key.source.size << key.source.modifiedNs << int32_t{key.sourceWidth} << int32_t{key.sourceHeight}
        << int32_t{key.width} << int32_t{key.height} << checksum;
    return header;
}

static_assert(kScaledCopyHeaderBytes == sizeof kScaledCopyMagic + 2 * 4 + 4 * 8 + 4 * 4 + 8,
              "the header is the fields headerFor writes");
constexpr size_t kChecksumOffset = kScaledCopyHeaderBytes - sizeof(uint64_t);

uint64_t checksumOf(std::span<const uint32_t> pixels) {
    return XXH3_64bits(pixels.data(), pixels.size_bytes());
}

ScaledCopyKey keyOf(const Image::Impl& source, int width, int height) {
    return {source.sourceStamp(), source.width, source.height, width, height};
}

}  // namespace

ScaledCopyHeader scaledCopyHeader(const ScaledCopyKey& key, std::span<const uint32_t> pixels) {
    return headerFor(key, checksumOf(pixels));
}

std::filesystem::path scaledCopyPath(const Image::Impl& source) {
    if (source.sourcePath_.empty())
        return {};
    auto& folder = scaledCopyFolder();
    std::lock_guard lock(folder.mutex);
    if (folder.path.empty())
        return {};
    char name[32];
    std::snprintf(
        name, sizeof name, "%016llx.px",
        static_cast<unsigned long long>(XXH3_64bits(source.sourcePath_.data(), source.sourcePath_.size())));
    return folder.path / name;
}

bool scaledCopyHeaderMatches(std::span<const uint8_t> header, const ScaledCopyKey& key) {
    if (header.size() != kScaledCopyHeaderBytes || !key.source.exists)
        return false;
    // Everything but the checksum, which the pixels answer for.
    const ScaledCopyHeader wanted = headerFor(key, 0);
    return std::memcmp(header.data(), wanted.data(), kChecksumOffset) == 0;
}

bool scaledCopyMatches(std::span<const uint8_t> header, std::span<const uint32_t> pixels,
                       const ScaledCopyKey& key) {
    if (!scaledCopyHeaderMatches(header, key) || key.width <= 0 || key.height <= 0 ||
        pixels.size() != static_cast<size_t>(key.width) * static_cast<size_t>(key.height))
        return false;
    uint64_t checksum = 0;
    std::memcpy(&checksum, header.data() + kChecksumOffset, sizeof checksum);
    return checksum == checksumOf(pixels);
}

void Image::setScaledCopyFolder(const std::string& folder) {
    auto& kept = scaledCopyFolder();
    std::lock_guard lock(kept.mutex);
    kept.path = folder;
    kept.failed = false;
}

std::shared_ptr<const Image::Impl> readScaledCopy(const Image::Impl& source, int width, int height) {
    if (!acceptableBitmapSize(width, height))
        return nullptr;
    const auto path = scaledCopyPath(source);
    if (path.empty())
        return nullptr;
    // Not blocking: a pipe put in place of a copy must not hold the launch up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    const ScaledCopyKey key = keyOf(source, width, height);
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    ScaledCopyHeader header{};
    std::shared_ptr<Image::Impl> impl;
    // The length and the header first: a copy of another size, or for another file or picture,
    // costs no more than that, and nothing is allocated for it.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_size) == kScaledCopyHeaderBytes + pixelCount * 4 &&
        graphics_detail::readFileAt(fd, 0, header.data(), header.size()) &&
        scaledCopyHeaderMatches(header, key)) {
        impl = std::make_shared<Image::Impl>();
        impl->pixels.resize(pixelCount);  // every value read below, or the copy dropped
        if (!graphics_detail::readFileAt(fd, kScaledCopyHeaderBytes, impl->pixels.data(), pixelCount * 4) ||
            !scaledCopyMatches(header, impl->pixels, key))
            impl.reset();
    }
    ::close(fd);
    if (!impl)
        return nullptr;
    impl->width = width;
    impl->height = height;
    impl->scale = source.scale;
    return impl;
}

void writeScaledCopy(const Image::Impl& source, const std::shared_ptr<const Image::Impl>& copy) {
    if (!copy || Launch::firstFrameWasShown())
        return;
    auto path = scaledCopyPath(source);
    if (path.empty())
        return;
    const ScaledCopyKey key = keyOf(source, copy->width, copy->height);
    if (!key.source.exists)
        return;
    // Queued to the main thread (the launch's order lives there), put off until after the first
    // frame, then handed to the save thread, which makes the file's bytes and writes them: the main
    // thread never waits for a copy's fsync.
    auto write = [path = std::move(path), key, copy] {
        auto make = [key, copy](std::string*) -> std::optional<std::string> {
            const ScaledCopyHeader header = scaledCopyHeader(key, copy->pixels);
            std::string bytes(reinterpret_cast<const char*>(header.data()), header.size());
            bytes.append(reinterpret_cast<const char*>(copy->pixels.data()), copy->pixels.size() * 4);
            return bytes;
        };
        SaveQueue::shared().write(path, std::move(make), [](const SaveReport& report) {
            if (report.outcome != SaveOutcome::Failed)
                return;
            auto& folder = scaledCopyFolder();
            std::lock_guard lock(folder.mutex);
            if (!folder.failed)
                graphics_detail::logError("scaled pictures are not kept: %s", report.error.c_str());
            folder.failed = true;
        });
    };
    RunLoop::main().dispatchAsync(
        [write = std::move(write)]() mutable { Launch::afterFirstFrame(0, std::move(write)); });
}

}  // namespace platform
