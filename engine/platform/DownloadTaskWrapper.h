// Downloader back-end logic without a network stack: the per-task buffer of received pieces
// (DownloadTaskWrapper) and the queue that limits how many transfers run at once
// (DownloadQueue). The host's URL session would feed them; no HTTP client is part of this system.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace engine::network {

class DownloadTaskWrapper {
  public:
    DownloadTaskWrapper() { pieces_.reserve(8); }
    void addData(const std::vector<uint8_t>& piece);
    // Copies whole pieces from the front while they fit in length bytes; answers the count copied.
    int64_t transferDataToBuffer(uint8_t* buffer, int64_t length);
    // Everything still buffered, taken out in one piece (never longer than what remains).
    std::vector<uint8_t> takeAll();
    int64_t bytesReceived() const { return bytesReceived_; }
    int64_t totalBytesReceived() const { return totalBytesReceived_; }

  private:
    std::vector<std::vector<uint8_t>> pieces_;
    int64_t bytesReceived_ = 0;
    int64_t totalBytesReceived_ = 0;
};

// Starts at most maxRunning tasks at once, the others in order as running ones complete.
class DownloadQueue {
  public:
    using TaskId = int;
    explicit DownloadQueue(uint32_t maxRunning, std::function<void(TaskId)> start)
        : maxRunning_(maxRunning == 0 ? 1 : maxRunning), start_(std::move(start)) {}
    void add(TaskId task);
    void complete(TaskId task);
    uint32_t running() const { return static_cast<uint32_t>(running_.size()); }
    size_t waiting() const { return waiting_.size(); }

  private:
    uint32_t maxRunning_;
    std::function<void(TaskId)> start_;
    std::vector<TaskId> running_;
    std::deque<TaskId> waiting_;
};

}  // namespace engine::network
