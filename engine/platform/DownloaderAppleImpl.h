// DownloaderAppleImpl: the downloader's back end over a URL session. Data tasks keep the body in
// memory, file tasks write it to a storage path and can resume from data saved when they were
// cancelled. At most countOfMaxProcessingTasks transfers run at once; progress and completion go
// to the owning downloader's two callables. The session is an interface (URLSessionBackend): no
// HTTP stack is part of this system, tests drive a fake, and a real one must verify certificates
// (there is no trust-everything mode). The session calls the delegate operations on the main
// thread; everything here is main thread only. The owner may destroy the downloader from inside
// either callable: each delegate call keeps what it passes alive and checks, after calling out,
// that the downloader still exists before touching it again.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/DownloadTaskWrapper.h"

namespace engine::network {

struct DownloaderHints {
    uint32_t countOfMaxProcessingTasks = 6;
    uint32_t timeoutInSeconds = 45;  // 0: the session's default
    std::string tempFileNameSuffix = ".tmp";
};

// The engine's task: its address and, for a file task, where the body goes (empty: a data task).
struct DownloadTask {
    std::string identifier;
    std::string requestURL;
    std::string storagePath;
};

// Error codes passed to the finish callable.
inline constexpr int kDownloadErrorNone = 0;
inline constexpr int kDownloadErrorFileOperationFailed = -2;
inline constexpr int kDownloadErrorImplInternal = -3;

// What the downloader needs of the platform's URL session. Task ids are the session's.
class URLSessionBackend {
  public:
    using TaskId = int;
    struct Request {
        std::string url;
        uint32_t timeoutInSeconds = 0;  // 0: the session's default
    };
    virtual ~URLSessionBackend() = default;
    virtual TaskId dataTask(const Request& request) = 0;
    virtual TaskId downloadTask(const Request& request) = 0;
    virtual TaskId downloadTaskWithResumeData(const std::vector<uint8_t>& resumeData) = 0;
    virtual void resume(TaskId task) = 0;
    virtual void cancel(TaskId task) = 0;
    // Cancels a download and hands over the data to resume it later (empty when there is none);
    // the handler may run later, even after the downloader is gone.
    virtual void cancelByProducingResumeData(TaskId task,
                                             std::function<void(std::vector<uint8_t>)> handler) = 0;
    virtual int64_t countOfBytesExpectedToReceive(TaskId task) const = 0;
    // The response's HTTP status; 0 before a response.
    virtual int statusCode(TaskId task) const = 0;
    virtual void invalidateAndCancel() = 0;
};

class DownloaderAppleImpl {
  public:
    using TaskId = URLSessionBackend::TaskId;
    // Copies buffered bytes into a caller's buffer of the given length; answers the count copied
    // (0 once the task has completed or the downloader is gone: it holds the buffer weakly).
    using Transfer = std::function<int64_t(void* buffer, int64_t length)>;
    using OnProgress =
        std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                           int64_t totalBytesExpected, const Transfer& transfer)>;
    using OnFinish = std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal,
                                        const std::string& errorString, std::vector<uint8_t>& data)>;
    struct SessionError {
        int code = 0;
        std::string description;
    };

    // documentsDir: where relative storage paths go.
    DownloaderAppleImpl(std::unique_ptr<URLSessionBackend> session, const DownloaderHints& hints,
                        std::string documentsDir, OnProgress onProgress, OnFinish onFinish);
    ~DownloaderAppleImpl();

    const DownloaderHints& getHints() const { return hints_; }
    URLSessionBackend* downloadSession() const { return session_.get(); }
    size_t taskCount() const { return tasks_.size(); }

    TaskId createDataTask(std::shared_ptr<DownloadTask> task);
    // Resumes from the data saved at the storage path plus the suffix when it can be read.
    // -1 (with a log line) when the storage path leads nowhere safe: a relative path that is
    // empty, names the documents folder itself or climbs out of it (".."), or a file address
    // whose path is not absolute. A destination that is a folder fails the task when the body
    // arrives; a folder is never deleted.
    TaskId createFileTask(std::shared_ptr<DownloadTask> task);
    // Cancels every task (file tasks save their resume data), forgets the owner's callables and
    // invalidates the session. Later session calls report nothing.
    void doDestroy();

    // The session's delegate calls.
    void didReceiveData(TaskId task, const std::vector<uint8_t>& data);
    void didWriteData(TaskId task, int64_t bytesWritten, int64_t totalBytesWritten,
                      int64_t totalBytesExpected);
    void didFinishDownloadingToURL(TaskId task, const std::string& location);
    void didCompleteWithError(TaskId task, const std::optional<SessionError>& error);
    void didResumeAtOffset(TaskId task, int64_t fileOffset, int64_t expectedTotalBytes);

    // Where a storage path's file goes: "file://" addresses and absolute paths as they are,
    // others under the documents folder; nullopt for the paths createFileTask refuses.
    std::optional<std::string> destinationPath(const std::string& storagePath) const;

  private:
    struct Entry {
        std::shared_ptr<DownloadTask> task;
        std::shared_ptr<DownloadTaskWrapper> wrapper;  // shared with the progress's Transfer (weakly)
    };
    URLSessionBackend::Request requestFor(const DownloadTask& task) const;
    void enqueue(TaskId id, std::shared_ptr<DownloadTask> task);

    std::unique_ptr<URLSessionBackend> session_;
    DownloaderHints hints_;
    std::string documentsDir_;
    OnProgress onProgress_;
    OnFinish onFinish_;
    bool hasOwner_ = true;
    std::map<TaskId, Entry> tasks_;
    DownloadQueue queue_;
    // Cleared by the destructor: a delegate call that called out checks it before going on.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace engine::network
