#include "engine/platform/DownloaderAppleImpl.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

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
    if (session_)
        doDestroy();
}

URLSessionBackend::Request DownloaderAppleImpl::requestFor(const DownloadTask& task) const {
    return {task.requestURL, hints_.timeoutInSeconds};
}

std::string DownloaderAppleImpl::destinationPath(const std::string& storagePath) const {
    // A file address names its path; the platform gave it no destination at all, so its copy
    // could only fail.
    if (storagePath.compare(0, kFileScheme.size(), kFileScheme) == 0)
        return storagePath.substr(kFileScheme.size());
    if (!storagePath.empty() && storagePath.front() == '/')
        return storagePath;
    return (fs::path(documentsDir_) / storagePath).string();
}

void DownloaderAppleImpl::enqueue(TaskId id, std::shared_ptr<DownloadTask> task) {
    tasks_[id] = Entry{std::move(task), DownloadTaskWrapper()};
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
    const std::string resumePath = destinationPath(task->storagePath) + hints_.tempFileNameSuffix;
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
    for (auto& [id, entry] : tasks_) {
        if (entry.task->storagePath.empty()) {
            session_->cancel(id);
            continue;
        }
        // The handler may run after this object is gone: it keeps only the path.
        const fs::path resumePath = destinationPath(entry.task->storagePath) + hints_.tempFileNameSuffix;
        session_->cancelByProducingResumeData(id, [resumePath](std::vector<uint8_t> data) {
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
    hasOwner_ = false;
    onProgress_ = nullptr;
    onFinish_ = nullptr;
    session_->invalidateAndCancel();
    session_.reset();
}

void DownloaderAppleImpl::didReceiveData(TaskId id, const std::vector<uint8_t>& data) {
    auto it = tasks_.find(id);
    if (!hasOwner_ || it == tasks_.end())
        return;
    DownloadTaskWrapper& wrapper = it->second.wrapper;
    wrapper.addData(data);
    if (!onProgress_)
        return;
    const int64_t expected = session_ ? session_->countOfBytesExpectedToReceive(id) : 0;
    Transfer transfer = [&wrapper](void* buffer, int64_t length) -> int64_t {
        return buffer && length > 0 ? wrapper.transferDataToBuffer(static_cast<uint8_t*>(buffer), length) : 0;
    };
    onProgress_(*it->second.task, wrapper.bytesReceived(), wrapper.totalBytesReceived(), expected, transfer);
}

void DownloaderAppleImpl::didWriteData(TaskId id, int64_t bytesWritten, int64_t totalBytesWritten,
                                       int64_t totalBytesExpected) {
    auto it = tasks_.find(id);
    if (!hasOwner_ || it == tasks_.end() || !onProgress_)
        return;
    onProgress_(*it->second.task, bytesWritten, totalBytesWritten, totalBytesExpected, Transfer());
}

void DownloaderAppleImpl::didFinishDownloadingToURL(TaskId id, const std::string& location) {
    auto it = tasks_.find(id);
    if (!hasOwner_ || it == tasks_.end() || !session_ || session_->statusCode(id) >= 400)
        return;
    const DownloadTask& task = *it->second.task;
    std::vector<uint8_t> none;
    const fs::path destination = destinationPath(task.storagePath);
    std::error_code ec;
    fs::remove_all(destination, ec);
    ec.clear();
    if (!destination.parent_path().empty())
        fs::create_directories(destination.parent_path(), ec);
    ec.clear();
    fs::copy_file(location, destination, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        if (onFinish_)
            onFinish_(task, kDownloadErrorFileOperationFailed, ec.value(), ec.message(), none);
        return;
    }
    if (!hints_.tempFileNameSuffix.empty()) {
        // The old resume data is of no use any more.
        fs::remove_all(destination.string() + hints_.tempFileNameSuffix, ec);
    }
    if (onFinish_)
        onFinish_(task, kDownloadErrorNone, 0, "", none);
}

void DownloaderAppleImpl::didCompleteWithError(TaskId id, const std::optional<SessionError>& error) {
    auto it = tasks_.find(id);
    if (it == tasks_.end())
        return;
    if (hasOwner_ && onFinish_) {
        const DownloadTask& task = *it->second.task;
        std::vector<uint8_t> data;
        const int status = session_ ? session_->statusCode(id) : 0;
        if (error) {
            onFinish_(task, kDownloadErrorImplInternal, error->code, error->description, data);
        } else if (!task.storagePath.empty() && status >= 400) {
            char text[512];
            std::snprintf(text, sizeof text, "Downloader: Failed to download %s with status code (%d)",
                          task.requestURL.c_str(), status);
            onFinish_(task, kDownloadErrorImplInternal, 0, text, data);
        } else if (task.storagePath.empty()) {
            // A data task's body, whatever its status.
            data = it->second.wrapper.takeAll();
            onFinish_(task, kDownloadErrorNone, 0, "", data);
        }
    }
    tasks_.erase(it);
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
