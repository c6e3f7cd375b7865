/*
 * Reads regular files up to a byte bound, replaces files atomically, and deals with what damage or
 * interrupted writes leave behind. The read functions are layers over readRegularFileInto, which
 * fills a buffer supplied by its caller. A write goes to a temporary file beside the target, is
 * flushed, and is then renamed over it; removeLeftoverTemporaryFiles recognises such files by the
 * same name pattern. The write and fsync steps can be replaced process-wide through a slot guarded
 * by a mutex.
 */
#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <system_error>

#include "platform/foundation/ErrorOut.h"

namespace platform {

namespace {

// Files larger than this are read by growing the buffer rather than trusting the size up front.
constexpr std::uintmax_t kReserveLimit = std::uintmax_t{1} << 30;

// What an atomic write appends to the target's name for its temporary file (mkstemp fills the Xs).
constexpr const char* kTemporarySuffix = ".tmp-XXXXXX";
// Must equal the number of Xs in kTemporarySuffix, or the cleanup would no longer match the names
// that writes create.
constexpr size_t kTemporaryLetters = 6;

std::mutex& writeCallsMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<const FileWriteCalls>& writeCallsSlot() {
    static auto* slot = new std::shared_ptr<const FileWriteCalls>;
    return *slot;
}

// Hands out a shared reference, so a write in progress keeps the calls it started with even if
// setFileWriteCalls replaces them meanwhile.
std::shared_ptr<const FileWriteCalls> currentWriteCalls() {
    std::lock_guard<std::mutex> lock(writeCallsMutex());
    return writeCallsSlot();
}

}  // namespace

void setFileWriteCalls(FileWriteCalls calls) {
    // Stays null when neither call is given, which sends writes back to the system's own
    // functions. With just one given, the other still falls back to the system's.
    std::shared_ptr<const FileWriteCalls> next;
    if (calls.write || calls.fsync)
        next = std::make_shared<const FileWriteCalls>(std::move(calls));
    std::lock_guard<std::mutex> lock(writeCallsMutex());
    writeCallsSlot() = std::move(next);
}

WriteFault writeFaultOf(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return WriteFault::DiskFull;
        case EROFS:
        case EACCES:
        case EPERM:
            return WriteFault::ReadOnly;
        default:
            return WriteFault::Other;
    }
}

const char* writeFaultText(WriteFault fault) {
    switch (fault) {
        case WriteFault::DiskFull:
            return "the disk is full";
        case WriteFault::ReadOnly:
            return "the folder cannot be written to";
        case WriteFault::Other:
            break;
    }
    return "the disk could not be written";
}

// Asks buffer for room, possibly several times, and reads into the pointer from the latest call.
// Memory may move between calls, but a larger buffer must keep the bytes already written to it.
// The last call passes the exact size read. On refusal, read is not set to true, and the buffer
// may already hold part of the file.
FileReadInto readRegularFileInto(const std::filesystem::path& path, std::uintmax_t bound,
                                 const ReadBuffer& buffer, const OpenedFileCheck& check) {
    FileReadInto result;
    auto refuse = [&](ReadRefusal why, std::string what) {
        result.refusal = why;
        result.error = std::move(what);
        return std::move(result);
    };
    auto notRegular = [&](mode_t mode) {
        const char* kind = S_ISDIR(mode)    ? "a folder"
                           : S_ISFIFO(mode) ? "a FIFO"
                           : S_ISCHR(mode)  ? "a character device"
                           : S_ISBLK(mode)  ? "a block device"
                           : S_ISSOCK(mode) ? "a socket"
                                            : "not a regular file";
        return refuse(ReadRefusal::NotARegularFile, path.string() + " is " + kind + ", not a file to read");
    };
    auto tooLarge = [&] {
        return refuse(ReadRefusal::TooLarge,
                      path.string() + " holds more than the " + std::to_string(bound) + " bytes it may take");
    };
    // Looked at before it is opened, so a device is not even opened; the opened file is looked at
    // again below (it may have been replaced in between).
    struct stat info {};
    // A stat that fails is not refused here: the open below then reports the reason, such as a
    // missing file.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return notRegular(info.st_mode);
    // Not blocking: opening a FIFO for reading would otherwise wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Kept at once, because building the message may call functions that change errno.
        const int saved = errno;
        return refuse(saved == ENOENT ? ReadRefusal::Missing : ReadRefusal::Unreadable,
                      "cannot open " + path.string() + ": " + std::strerror(saved));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Asks the descriptor, not the path, so the answer is about the file that will actually be
    // read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return notRegular(info.st_mode);
    const auto size = static_cast<std::uintmax_t>(std::max<off_t>(info.st_size, 0));
    if (size > bound)
        return tooLarge();
    // Runs on the opened file after the size test and before the first read; a returned text
    // becomes the error.
    if (check) {
        if (auto why = check(fd, info))
            return refuse(ReadRefusal::Refused, std::move(*why));
    }
    // Sized once from the file's length (growing by doubling copies and touches fresh pages), but
    // the bound holds on what is read, not on what the length said: never more than bound + 1.
    size_t capacity = static_cast<size_t>(std::min({size, bound, kReserveLimit})) + 1;
    // The extra byte lets an unchanged file finish without growing: 100 bytes get a capacity of
    // 101, and the read after the 100th byte has room to report the end.
    char* bytes = buffer(capacity);
    size_t filled = 0;
    for (;;) {
        // Full means either grow or stop. With a bound of 100000 and a reported length of 0,
        // capacity goes 1, 65536, then 100001 (131072 cut to bound + 1). If that fills too, the
        // file is over the bound and the loop ends.
        if (filled == capacity) {
            if (filled > bound)
                break;
            capacity = static_cast<size_t>(
                std::min<std::uintmax_t>(std::max<std::uintmax_t>(filled * 2, 65536), bound + 1));
            bytes = buffer(capacity);
        }
        const ssize_t got = ::read(fd, bytes + filled, capacity - filled);
        if (got == 0)
            break;
        if (got < 0) {
            // A signal interrupted the read before it transferred data, so it is simply tried
            // again.
            if (errno == EINTR)
                continue;
            return refuse(ReadRefusal::Unreadable,
                          "cannot read " + path.string() + ": " + std::strerror(errno));
        }
        filled += static_cast<size_t>(got);
    }
    if (filled > bound)
        return tooLarge();
    // Trims the buffer to the bytes read, as its capacity included spare room.
    buffer(filled);
    result.size = filled;
    result.read = true;
    return result;
}

FileRead readRegularFile(const std::filesystem::path& path, std::uintmax_t bound) {
    FileRead result;
    std::string bytes;
    // Resizing the string keeps its contents, as readRegularFileInto requires, and data() is
    // fetched again since growth may move them.
    auto read = readRegularFileInto(path, bound, [&bytes](size_t size) {
        bytes.resize(size);
        return bytes.data();
    });
    if (!read) {
        result.refusal = read.refusal;
        result.error = std::move(read.error);
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

std::optional<std::string> readFile(const std::filesystem::path& path, std::string* error,
                                    std::uintmax_t bound) {
    auto read = readRegularFile(path, bound);
    if (!read)
        failWith(error, std::move(read.error));
    return std::move(read.bytes);
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error,
                         int* errorNumber) {
    // Cleared first, so a successful call leaves 0 and not a number from an earlier one.
    if (errorNumber)
        *errorNumber = 0;
    auto fail = [&](int number, std::string message) {
        if (errorNumber)
            *errorNumber = number;
        return failWith(error, std::move(message));
    };
    std::error_code ec;
    auto dir = path.parent_path();
    if (!dir.empty()) {
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            return fail(ec.value(), "cannot create " + dir.string() + ": " + ec.message());
        }
    }
    const auto calls = currentWriteCalls();
    // Made in the target's own folder because rename cannot cross file systems. mkstemp replaces
    // the Xs in this string, so temp then holds the real name for the later unlink or rename.
    std::string temp = path.string() + kTemporarySuffix;
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        const int saved = errno;
        return fail(saved,
                    "cannot create a temporary file for " + path.string() + ": " + std::strerror(saved));
    }
    // Whatever fails after the temporary file exists removes it: the file as it was stays.
    auto abandon = [&](const std::string& what, int saved) {
        ::close(fd);
        ::unlink(temp.c_str());
        // The error number comes in as an argument because close and unlink may change errno.
        return fail(saved, what + " " + path.string() + ": " + std::strerror(saved));
    };
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // A write may take fewer bytes than offered: if 4 of 10 are taken, p moves on by 4 and 6
        // remain. A replacement call has to follow the same convention: a count, or a negative
        // result with errno set.
        ssize_t n = calls && calls->write ? calls->write(fd, p, left) : ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return abandon("cannot write", errno);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // mkstemp makes the file private (0600); user data files are created readable by the user only.
    if ((calls && calls->fsync ? calls->fsync(fd) : ::fsync(fd)) != 0) {
        return abandon("cannot flush", errno);
    }
    // Does not go through abandon, which would close the descriptor a second time; by then its
    // number could belong to a file another thread has opened.
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        return fail(saved, "cannot close " + path.string() + ": " + std::strerror(saved));
    }
    // The step that makes the new contents visible. It comes after the flush, so the name is not
    // moved to data that has yet to be flushed; a reader opening the path gets the old file or the
    // complete new one.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        return fail(saved, "cannot replace " + path.string() + ": " + std::strerror(saved));
    }
    return true;
}

// Takes the first free name: "save" becomes "save.corrupt", then "save.corrupt-2", up to
// "save.corrupt-999". Earlier copies are kept, and when those names are used up the file stays
// where it is and the call fails.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    for (int i = 1; i < 1000; ++i) {
        std::filesystem::path target =
            path.string() + (i == 1 ? ".corrupt" : ".corrupt-" + std::to_string(i));
        if (std::filesystem::exists(target, ec)) {
            continue;
        }
        std::filesystem::rename(path, target, ec);
        if (ec) {
            failWith(error, "cannot move " + path.string() + " aside: " + ec.message());
            return std::nullopt;
        }
        return target;
    }
    failWith(error, "too many damaged copies beside " + path.string());
    return std::nullopt;
}

std::vector<std::string> removeLeftoverTemporaryFiles(const std::filesystem::path& path,
                                                      std::chrono::seconds minimumAge) {
    std::vector<std::string> removed;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const std::string prefix = path.filename().string() + ".tmp-";
    std::error_code ec;
    // A folder that cannot be opened sets ec, so the loop does not run and the answer is an empty
    // list.
    std::filesystem::directory_iterator it(folder, ec), end;
    const std::time_t now = std::time(nullptr);
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // For "save.dat" the prefix "save.dat.tmp-" has 13 characters, so only names of exactly 19
        // go on to the letter check.
        if (name.size() != prefix.size() + kTemporaryLetters || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        bool ours = true;
        for (size_t i = prefix.size(); i < name.size(); ++i) {
            ours = ours && std::isalnum(static_cast<unsigned char>(name[i]));
        }
        // lstat: a link or a folder of that name is not a file a write left.
        struct stat st;
        // The age test spares a temporary file that a write, perhaps in another process, may still
        // be filling. The owner test leaves other users' files alone.
        if (!ours || ::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::getuid() || st.st_mtime > now - static_cast<std::time_t>(minimumAge.count())) {
            continue;
        }
        if (::unlink(it->path().c_str()) == 0) {
            removed.push_back(name);
        }
    }
    return removed;
}

}  // namespace platform
