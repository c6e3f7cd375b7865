#include "engine/platform/DownloadTaskWrapper.h"

#include <algorithm>
#include <cstring>

namespace engine::network {

void DownloadTaskWrapper::addData(const std::vector<uint8_t>& piece) {
    pieces_.push_back(piece);
    bytesReceived_ += static_cast<int64_t>(piece.size());
    totalBytesReceived_ += static_cast<int64_t>(piece.size());
}

int64_t DownloadTaskWrapper::transferDataToBuffer(uint8_t* buffer, int64_t length) {
    int64_t copied = 0;
    size_t taken = 0;
    while (taken < pieces_.size() && copied + static_cast<int64_t>(pieces_[taken].size()) <= length) {
        const std::vector<uint8_t>& piece = pieces_[taken];
        if (!piece.empty())
            std::memcpy(buffer + copied, piece.data(), piece.size());
        copied += static_cast<int64_t>(piece.size());
        ++taken;
    }
    pieces_.erase(pieces_.begin(), pieces_.begin() + static_cast<std::ptrdiff_t>(taken));
    bytesReceived_ -= copied;
    return copied;
}

std::vector<uint8_t> DownloadTaskWrapper::takeAll() {
    // Sized by what is still buffered: bytes the progress callback already took are not
    // padded with undefined contents.
    std::vector<uint8_t> data(static_cast<size_t>(bytesReceived_));
    int64_t copied = transferDataToBuffer(data.data(), bytesReceived_);
    data.resize(static_cast<size_t>(copied));
    return data;
}

void DownloadQueue::add(TaskId task) {
    if (running_.size() < maxRunning_) {
        running_.push_back(task);
        start_(task);
    } else {
        waiting_.push_back(task);
    }
}

void DownloadQueue::complete(TaskId task) {
    auto it = std::find(running_.begin(), running_.end(), task);
    if (it == running_.end()) {
        // A waiting task that was cancelled before it started.
        waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), task), waiting_.end());
        return;
    }
    running_.erase(it);
    // Exactly one waiting task takes the freed place, so the limit always holds.
    if (!waiting_.empty()) {
        TaskId next = waiting_.front();
        waiting_.pop_front();
        running_.push_back(next);
        start_(next);
    }
}

}  // namespace engine::network
