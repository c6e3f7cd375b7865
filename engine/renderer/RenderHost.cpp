/*
 * Hands renderer code its host: the installed one when set, otherwise a built-in one created on
 * first use. The installed pointer is shared by the whole process and owns nothing. Each host
 * starts its three matrix stacks with one identity matrix and never lets them run empty, so the
 * top can be read or written without a check.
 */
#include "engine/renderer/RenderHost.h"

#include "engine/core/Log.h"

namespace engine {

namespace {
RenderHost* installedHost = nullptr;

RenderHost& builtInHost() {
    static RenderHost host;
    return host;
}
}  // namespace

RenderHost::RenderHost() {
    // Inside a constructor this virtual call runs RenderHost's own version, not an override.
    // Without it back() would be called on empty vectors.
    resetMatrixStack();
}

RenderHost::~RenderHost() {
    if (installedHost == this)
        installedHost = nullptr;
}

RenderHost* RenderHost::getCurrent() {
    return installedHost ? installedHost : &builtInHost();
}

void RenderHost::setCurrent(RenderHost* host) {
    installedHost = host;
}

std::vector<Mat4>& RenderHost::stack(MatrixStackType type) {
    int index = static_cast<int>(type);
    return stacks_[index >= 0 && index < 3 ? index : 0];
}

const std::vector<Mat4>& RenderHost::stack(MatrixStackType type) const {
    int index = static_cast<int>(type);
    return stacks_[index >= 0 && index < 3 ? index : 0];
}

namespace {
// Changes to a stack of an unknown type do nothing (reads fall back to the model-view stack).
bool isStackType(MatrixStackType type) {
    int index = static_cast<int>(type);
    return index >= 0 && index < 3;
}
}  // namespace

void RenderHost::pushMatrix(MatrixStackType type) {
    if (!isStackType(type))
        return;
    std::vector<Mat4>& s = stack(type);
    // Duplicates the top, so changes made before the matching popMatrix leave the matrix below
    // untouched.
    s.push_back(s.back());
}

void RenderHost::popMatrix(MatrixStackType type) {
    if (!isStackType(type))
        return;
    std::vector<Mat4>& s = stack(type);
    if (s.size() <= 1) {
        engineLog("RenderHost: popMatrix on a stack with one matrix refused");
        return;
    }
    s.pop_back();
}

void RenderHost::loadIdentityMatrix(MatrixStackType type) {
    if (!isStackType(type))
        return;
    stack(type).back() = Mat4::IDENTITY;
}

void RenderHost::loadMatrix(MatrixStackType type, const Mat4& mat) {
    if (!isStackType(type))
        return;
    stack(type).back() = mat;
}

void RenderHost::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    if (!isStackType(type))
        return;
    stack(type).back() *= mat;
}

// The reference points into the vector: a later push may move the matrix and a pop or reset ends
// it.
const Mat4& RenderHost::getMatrix(MatrixStackType type) const {
    return stack(type).back();
}

void RenderHost::resetMatrixStack() {
    for (std::vector<Mat4>& s : stacks_) {
        s.clear();
        s.reserve(16);
        s.push_back(Mat4::IDENTITY);
    }
}

}  // namespace engine
