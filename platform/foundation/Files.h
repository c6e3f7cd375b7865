// Whole-file reads and atomic writes. Standard library and POSIX only.
// Writes go to a temporary file in the same folder, are flushed to disk, then renamed over the target,
// so a crash or a full disk leaves either the old file or the new one, never a torn mix.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a reader takes by default: larger than any file the program reads whole.
constexpr std::uintmax_t kDefaultReadBound = std::uintmax_t{64} << 20;

// Why a read answered no bytes.
enum class ReadRefusal {
    Missing,          // no file of that name (ENOENT)
    NotARegularFile,  // a folder, a FIFO, a device or a socket, or a link to one
    TooLarge,         // more than the bound
    Unreadable,       // it could not be opened or read (permissions, I/O error, ...)
    Refused,          // the caller's look at the opened file refused it (readRegularFileInto)
};

// A whole-file read: the bytes, or why not (the reason in words in `error`).
struct FileRead {
    std::optional<std::string> bytes;
    ReadRefusal refusal = ReadRefusal::Unreadable;  // meaningful when bytes is empty
    std::string error;
    explicit operator bool() const { return bytes.has_value(); }
};

// Reads a regular file (a link to one is followed) of at most `bound` bytes. Anything else is refused
// before a byte is read, and never waits: a FIFO is opened without blocking and refused, a device is
// refused whatever it would give, and a file that holds more than `bound` bytes (whatever its size
// said when opened) is refused after reading at most bound + 1 of them.
[[nodiscard]] FileRead readRegularFile(const std::filesystem::path& path,
                                       std::uintmax_t bound = kDefaultReadBound);

// The reader behind readRegularFile, for bytes kept in a buffer of the caller's (`buffer(n)` sizes
// it to n bytes, keeping those it holds, and answers its start; it is last called with the count
// read) and for a caller that looks at the opened file before a byte is read (`check`: the reason
// it refuses the file, or nothing). The same refusals and bound: a file whose length at opening is
// past the bound is refused unread, and one that grows while read is refused at bound + 1 bytes.
struct FileReadInto {
    bool read = false;
    size_t size = 0;  // the bytes read, when read
    ReadRefusal refusal = ReadRefusal::Unreadable;
    std::string error;
    explicit operator bool() const { return read; }
};
using ReadBuffer = std::function<char*(size_t size)>;
using OpenedFileCheck = std::function<std::optional<std::string>(int fd, const struct stat& info)>;
[[nodiscard]] FileReadInto readRegularFileInto(const std::filesystem::path& path, std::uintmax_t bound,
                                               const ReadBuffer& buffer, const OpenedFileCheck& check = {});

// The same, answering the bytes, or nullopt (with the reason in error).
std::optional<std::string> readFile(const std::filesystem::path& path, std::string* error = nullptr,
                                    std::uintmax_t bound = kDefaultReadBound);

// Writes bytes atomically, creating the parent folder when missing. False with the reason in error
// and the system's error number in *errorNumber (0 when none applies); the file as it was stays
// whole and no temporary file is left.
[[nodiscard]] bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                       std::string* error = nullptr, int* errorNumber = nullptr);

// Why a write failed, as a player is told it: the disk is full, the folder cannot be written, or
// another failure of the disk. None of them says the file's bytes are wrong.
enum class WriteFault { DiskFull, ReadOnly, Other };
WriteFault writeFaultOf(int errorNumber);
// "the disk is full", "the folder cannot be written to", "the disk could not be written".
const char* writeFaultText(WriteFault fault);

// The seam tests and benchmarks use to make the disk fail or slow down: the write and fsync calls
// of atomic writes. An empty member calls the system's. setFileWriteCalls({}) puts both back.
// Any thread; a write in flight keeps the calls it started with.
struct FileWriteCalls {
    std::function<ssize_t(int fd, const void* bytes, size_t count)> write;
    std::function<int(int fd)> fsync;
};
void setFileWriteCalls(FileWriteCalls calls);

// Renames a damaged file out of the way next to itself ("name.corrupt", "name.corrupt-2", ...) so that
// it is kept for inspection and not overwritten. Answers the new path, or nullopt when the rename failed.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path,
                                               std::string* error = nullptr);

// Removes the temporary files that writes to `path` left when they were cut short (the process
// killed between making the file and renaming it): "<name>.tmp-" and six letters or digits, in the
// same folder, regular files of this user last changed at least `minimumAge` ago (a write in
// flight, of another instance, is younger). Anything else is left alone. Answers the names
// removed.
std::vector<std::string> removeLeftoverTemporaryFiles(
    const std::filesystem::path& path, std::chrono::seconds minimumAge = std::chrono::minutes(1));

}  // namespace platform
