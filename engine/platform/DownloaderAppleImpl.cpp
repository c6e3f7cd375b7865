#include "engine/platform/DownloaderAppleImpl.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "platform/foundation/Files.h"

namespace engine::network {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kFileScheme = "file://";
}

DownloaderAppleImpl::DownloaderAppleImpl(std::unique_ptr<URLSessionBackend> session,
                                         const DownloaderHints& hints, std::string documentsDir,
                                         OnProgress onProgress, OnFinish onFinish)
    : session_(std::move(session)),
      hints_(hints),
      documentsDir_(std::move(documentsDir)),
      onProgress_(std::move(onProgress)),
      onFinish_(std::move(onFinish)),
      queue_(hints.countOfMaxProcessingTasks, [this](int id) {
          if (session_)
              session_->resume(id);
      }) {}

DownloaderAppleImpl::~DownloaderAppleImpl() {
    *alive_ = false;
    if (session_)
        doDestroy();
}

URLSessionBackend::Request DownloaderAppleImpl::requestFor(const DownloadTask& task) const {
    return {task.requestURL, hints_.timeoutInSeconds};
}

std::optional<std::string> DownloaderAppleImpl::destinationPath(const std::string& storagePath) const {
    // A file address names its path; the platform gave it no destination at all, so its copy
    // could only fail. Only an absolute one says where it goes.
    if (storagePath.compare(0, kFileScheme.size(), kFileScheme) == 0) {
        std::string path = storagePath.substr(kFileScheme.size());
        if (path.empty() || path.front() != '/')
            return std::nullopt;
        return path;
    }
    if (!storagePath.empty() && storagePath.front() == '/')
        return storagePath;
    // A relative path from the caller stays inside the documents folder ("." or "../x" would
    // name the folder itself or leave it).
    return joinInsideFolder(documentsDir_, storagePath);
}

void DownloaderAppleImpl::enqueue(TaskId id, std::shared_ptr<DownloadTask> task) {
    tasks_[id] = Entry{std::move(task), std::make_shared<DownloadTaskWrapper>()};
    queue_.add(id);
}

DownloaderAppleImpl::TaskId DownloaderAppleImpl::createDataTask(std::shared_ptr<DownloadTask> task) {
    if (!session_ || !task)
        return -1;
    const TaskId id = session_->dataTask(requestFor(*task));
    enqueue(id, std::move(task));
    return id;
}

DownloaderAppleImpl::TaskId DownloaderAppleImpl::createFileTask(std::shared_ptr<DownloadTask> task) {
    if (!session_ || !task)
        return -1;
    const std::optional<std::string> destination = destinationPath(task->storagePath);
    if (!destination) {
        engineLog("Downloader: storage path \"%s\" refused: it leaves the documents folder",
                  task->storagePath.c_str());
        return -1;
    }
    const std::string resumePath = *destination + hints_.tempFileNameSuffix;
    std::optional<std::string> resumeData =
        hints_.tempFileNameSuffix.empty() ? std::nullopt : platform::readFile(resumePath);
    const TaskId id = resumeData && !resumeData->empty()
                          ? session_->downloadTaskWithResumeData(
                                std::vector<uint8_t>(resumeData->begin(), resumeData->end()))
                          : session_->downloadTask(requestFor(*task));
    enqueue(id, std::move(task));
    return id;
}

void DownloaderAppleImpl::doDestroy() {
    if (!session_)
        return;
    // Nothing is reported from here on, also not the completions a session may call back with
    // while its tasks are cancelled below.
    hasOwner_ = false;
    onProgress_ = nullptr;
    onFinish_ = nullptr;
    // The session may complete a task synchronously (erasing it) while it is cancelled: walk a
    // snapshot, and keep the session itself until the walk is over.
    std::vector<std::pair<TaskId, std::shared_ptr<DownloadTask>>> snapshot;
    for (const auto& [id, entry] : tasks_)
        snapshot.emplace_back(id, entry.task);
    std::unique_ptr<URLSessionBackend> session = std::move(session_);
    for (const auto& [id, task] : snapshot) {
        if (task->storagePath.empty()) {
            session->cancel(id);
            continue;
        }
        const std::optional<std::string> destination = destinationPath(task->storagePath);
        if (!destination) {
            session->cancel(id);
            continue;
        }
        // The handler may run after this object is gone: it keeps only the path.
        const fs::path resumePath = *destination + hints_.tempFileNameSuffix;
        session->cancelByProducingResumeData(id, [resumePath](std::vector<uint8_t> data) {
            if (data.empty())
                return;
            std::error_code ec;
            const fs::path folder = resumePath.parent_path();
            if (!folder.empty() && !fs::exists(folder, ec))
                fs::create_directories(folder, ec);
            if (!folder.empty() && !fs::is_directory(folder, ec))
                return;
            std::string error;
            if (!platform::writeFileAtomically(
                    resumePath, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                    &error))
                engineLog("Downloader: resume data not saved: %s", error.c_str());
        });
    }
    session->invalidateAndCancel();
}

void DownloaderAppleImpl::didReceiveData(TaskId id, const std::vector<uint8_t>& data) {
    auto it = tasks_.find(id);
    if (!hasOwner_ || it == tasks_.end())
        return;
    const std::shared_ptr<DownloadTaskWrapper> wrapper = it->second.wrapper;
    wrapper->addData(data);
    if (!onProgress_)
        return;
    const int64_t expected = session_ ? session_->countOfBytesExpectedToReceive(id) : 0;
    // The callable may keep the transfer: it holds the buffer weakly and takes nothing once the
    // task has completed.
    Transfer transfer = [weak = std::weak_ptr<DownloadTaskWrapper>(wrapper)](void* buffer,
                                                                             int64_t length) -> int64_t {
        auto held = weak.lock();
        return held && buffer && length > 0
                   ? held->transferDataToBuffer(static_cast<uint8_t*>(buffer), length)
                   : 0;
    };
    // Kept for the call: the owner may destroy this downloader from inside it.
    const std::shared_ptr<DownloadTask> task = it->second.task;
    const OnProgress onProgress = onProgress_;
    onProgress(*task, wrapper->bytesReceived(), wrapper->totalBytesReceived(), expected, transfer);
}

void DownloaderAppleImpl::didWriteData(TaskId id, int64_t bytesWritten, int64_t totalBytesWritten,
                                       int64_t totalBytesExpected) {
    auto it = tasks_.find(id);
    if (!hasOwner_ || it == tasks_.end() || !onProgress_)
        return;
    const std::shared_ptr<DownloadTask> task = it->second.task;
    const OnProgress onProgress = onProgress_;
    onProgress(*task, bytesWritten, totalBytesWritten, totalBytesExpected, Transfer());
}

void DownloaderAppleImpl::didFinishDownloadingToURL(TaskId id, const std::string& location) {
    auto it = tasks_.find(id);
    if (!hasOwner_ || it == tasks_.end() || !session_ || session_->statusCode(id) >= 400)
        return;
    const std::shared_ptr<DownloadTask> task = it->second.task;
    const OnFinish onFinish = onFinish_;
    std::vector<uint8_t> none;
    const std::optional<std::string> destinationText = destinationPath(task->storagePath);
    if (!destinationText)
        return;  // refused when the task was made
    const fs::path destination = *destinationText;
    std::error_code ec;
    // The body replaces a file, never a folder (nor what is in it).
    if (fs::is_directory(fs::symlink_status(destination, ec))) {
        if (onFinish)
            onFinish(*task, kDownloadErrorFileOperationFailed, EISDIR, "the storage path names a folder",
                     none);
        return;
    }
    ec.clear();
    if (!destination.parent_path().empty())
        fs::create_directories(destination.parent_path(), ec);
    ec.clear();
    fs::copy_file(location, destination, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        if (onFinish)
            onFinish(*task, kDownloadErrorFileOperationFailed, ec.value(), ec.message(), none);
        return;
    }
    if (!hints_.tempFileNameSuffix.empty()) {
        // The old resume data is of no use any more (a file of that name only).
        const fs::path resume = destination.string() + hints_.tempFileNameSuffix;
        if (!fs::is_directory(fs::symlink_status(resume, ec)))
            fs::remove(resume, ec);
    }
    if (onFinish)
        onFinish(*task, kDownloadErrorNone, 0, "", none);
}

void DownloaderAppleImpl::didCompleteWithError(TaskId id, const std::optional<SessionError>& error) {
    auto it = tasks_.find(id);
    if (it == tasks_.end())
        return;
    // Forgotten before the owner hears of it, so the owner may destroy the downloader (or start
    // tasks) from its callable.
    const std::shared_ptr<DownloadTask> task = it->second.task;
    const std::shared_ptr<DownloadTaskWrapper> wrapper = it->second.wrapper;
    const int status = session_ ? session_->statusCode(id) : 0;
    const OnFinish onFinish = hasOwner_ ? onFinish_ : OnFinish();
    tasks_.erase(it);
    const std::shared_ptr<bool> alive = alive_;
    if (onFinish) {
        std::vector<uint8_t> data;
        if (error) {
            onFinish(*task, kDownloadErrorImplInternal, error->code, error->description, data);
        } else if (!task->storagePath.empty() && status >= 400) {
            char text[512];
            std::snprintf(text, sizeof text, "Downloader: Failed to download %s with status code (%d)",
                          task->requestURL.c_str(), status);
            onFinish(*task, kDownloadErrorImplInternal, 0, text, data);
        } else if (task->storagePath.empty()) {
            // A data task's body, whatever its status.
            data = wrapper->takeAll();
            onFinish(*task, kDownloadErrorNone, 0, "", data);
        }
    }
    if (*alive)
        queue_.complete(id);
}

void DownloaderAppleImpl::didResumeAtOffset(TaskId id, int64_t fileOffset, int64_t) {
    auto it = tasks_.find(id);
    if (it == tasks_.end())
        return;
    engineLog("[TODO]DownloaderAppleImpl downloadTask: \"%s\" didResumeAtOffset: %lld",
              it->second.task->requestURL.c_str(), static_cast<long long>(fileOffset));
}

}  // namespace engine::network
