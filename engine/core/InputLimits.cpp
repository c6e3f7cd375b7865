#include "engine/core/InputLimits.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "platform/foundation/Assert.h"

namespace engine {

bool isPathInsideFolder(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    if (path.find('\0') != std::string_view::npos)
        return false;
    bool namesSomething = false;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t end = path.find_first_of("/\\", begin);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view step = path.substr(begin, end - begin);
        if (step == "..")
            return false;
        if (!step.empty() && step != ".")
            namesSomething = true;
        begin = end + 1;
    }
    return namesSomething;
}

std::optional<std::string> joinInsideFolder(std::string_view folder, std::string_view path) {
    if (!isPathInsideFolder(path))
        return std::nullopt;
    std::string joined(folder);
    if (!joined.empty() && joined.back() != '/')
        joined += '/';
    joined.append(path);
    return joined;
}

namespace {
thread_local DocumentBudget* currentBudget = nullptr;
}

std::string printableName(std::string_view name) {
    return platform::printableName(name);
}

DocumentBudget::DocumentBudget(std::string module, std::string document, DocumentLimits limits)
    : module_(std::move(module)),
      document_(std::move(document)),
      limits_(limits),
      byteAllowance_(limits.bytesPerSourceByte != 0 ? std::min(limits.baseBytes, limits.maxBytes)
                                                    : limits.maxBytes) {}

bool DocumentBudget::refuse(const char* what, std::size_t limit) {
    if (!exhausted_) {
        exhausted_ = true;
        engineLog("%s: %s refused: %s over %zu", module_.c_str(),
                  document_.empty() ? "document" : printableName(document_).c_str(), what, limit);
    }
    return false;
}

void DocumentBudget::refuseOutOfMemory() {
    if (!exhausted_) {
        exhausted_ = true;
        engineLog("%s: %s refused: out of memory", module_.c_str(),
                  document_.empty() ? "document" : printableName(document_).c_str());
    }
}

bool DocumentBudget::enter() {
    if (exhausted_)
        return false;
    if (depth_ >= limits_.maxDepth)
        return refuse("nesting depth", limits_.maxDepth);
    ++depth_;
    return true;
}

void DocumentBudget::leave() {
    if (depth_ > 0)
        --depth_;
}

bool DocumentBudget::fitsDepth(std::size_t levels) {
    if (exhausted_)
        return false;
    if (levels > limits_.maxDepth - depth_)
        return refuse("nesting depth", limits_.maxDepth);
    return true;
}

bool DocumentBudget::chargeNodes(std::size_t count) {
    if (exhausted_)
        return false;
    if (count > limits_.maxNodes - nodes_)
        return refuse("node count", limits_.maxNodes);
    nodes_ += count;
    return true;
}

bool DocumentBudget::chargeBytes(std::size_t count) {
    if (exhausted_)
        return false;
    if (count > byteAllowance_ - bytes_)
        return refuse("byte count", byteAllowance_);
    bytes_ += count;
    return true;
}

bool DocumentBudget::chargeSource(std::size_t count) {
    if (exhausted_)
        return false;
    const std::size_t perByte = limits_.bytesPerSourceByte;
    if (perByte != 0) {
        const std::size_t room = limits_.maxBytes - byteAllowance_;
        byteAllowance_ += count > room / perByte ? room : count * perByte;
    }
    return chargeBytes(count);
}

bool DocumentBudget::chargeParticles(std::size_t count) {
    if (exhausted_)
        return false;
    if (count > limits_.maxParticles - particles_)
        return refuse("particle count", limits_.maxParticles);
    particles_ += count;
    return true;
}

DocumentBudget* DocumentBudget::current() {
    return currentBudget;
}

DocumentScope::DocumentScope(const char* module, const std::string& document, DocumentLimits limits)
    : previous_(currentBudget) {
    if (previous_) {
        active_ = previous_;
        return;
    }
    owned_.emplace(module, document, limits);
    active_ = &*owned_;
    currentBudget = active_;
    installed_ = true;
}

DocumentScope::DocumentScope(DocumentBudget& standing) : previous_(currentBudget) {
    if (previous_) {
        active_ = previous_;
        return;
    }
    active_ = &standing;
    currentBudget = active_;
    installed_ = true;
}

DocumentScope::~DocumentScope() {
    if (installed_)
        currentBudget = previous_;
}

}  // namespace engine
