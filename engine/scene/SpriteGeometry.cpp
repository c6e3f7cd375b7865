#include "engine/scene/SpriteGeometry.h"

#include "engine/renderer/Image.h"
#include "engine/scene/Director.h"

namespace engine {

const unsigned short kQuadIndices[6] = {0, 1, 2, 3, 2, 1};

SpriteGeometry::SpriteGeometry(const SpriteGeometry& other) {
    *this = other;
}

SpriteGeometry& SpriteGeometry::operator=(const SpriteGeometry& other) {
    if (this == &other)
        return *this;
    releaseTriangles();
    const Triangles& src = other.triangles_;
    std::vector<QuadVertex> verts;
    std::vector<unsigned short> indices;
    if (src.verts != nullptr)
        verts.assign(src.verts, src.verts + src.vertCount);
    if (src.indices != nullptr)
        indices.assign(src.indices, src.indices + src.indexCount);
    setOwnedTriangles(std::move(verts), std::move(indices));
    triangles_.vertCount = src.vertCount;
    triangles_.indexCount = src.indexCount;
    rect = other.rect;
    fileName = other.fileName;
    return *this;
}

void SpriteGeometry::releaseTriangles() {
    if (!ownsArrays_)
        return;
    ownedVerts_ = {};
    ownedIndices_ = {};
    triangles_.verts = nullptr;
    triangles_.indices = nullptr;
}

void SpriteGeometry::setQuad(VertexQuad* quad) {
    releaseTriangles();
    ownsArrays_ = false;
    triangles_.verts = &quad->tl;
    triangles_.indices = const_cast<unsigned short*>(kQuadIndices);
    triangles_.vertCount = 4;
    triangles_.indexCount = 6;
}

void SpriteGeometry::setTriangles(const Triangles& triangles) {
    releaseTriangles();
    ownsArrays_ = false;
    triangles_ = triangles;
}

void SpriteGeometry::setOwnedTriangles(std::vector<QuadVertex> verts, std::vector<unsigned short> indices) {
    releaseTriangles();
    ownsArrays_ = true;
    ownedVerts_ = std::move(verts);
    ownedIndices_ = std::move(indices);
    triangles_.verts = ownedVerts_.empty() ? nullptr : ownedVerts_.data();
    triangles_.indices = ownedIndices_.empty() ? nullptr : ownedIndices_.data();
    triangles_.vertCount = static_cast<int>(ownedVerts_.size());
    triangles_.indexCount = static_cast<int>(ownedIndices_.size());
}

// ---- Nine-patch marks ----

bool NinePatchImageParser::isNinePatchPath(const std::string& path) {
    static const std::string suffix = ".9.png";
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void NinePatchImageParser::setFrameInfo(Image* image, const Rect& frameRect, bool rotated) {
    image_ = image;
    frameRect_ = frameRect;
    rotated_ = rotated;
}

bool NinePatchImageParser::frameFitsImage() const {
    if (image_ == nullptr || image_->getData() == nullptr ||
        image_->getRenderFormat() != PixelFormat::RGBA8888)
        return false;
    const long x = static_cast<long>(frameRect_.origin.x);
    const long y = static_cast<long>(frameRect_.origin.y);
    long w = static_cast<long>(frameRect_.size.width);
    long h = static_cast<long>(frameRect_.size.height);
    if (rotated_)
        std::swap(w, h);  // the stored region is the frame turned a quarter
    if (x < 0 || y < 0 || w < 1 || h < 1)
        return false;
    const long imageW = image_->getWidth();
    const long imageH = image_->getHeight();
    if (x + w > imageW || y + h > imageH)
        return false;
    return image_->getDataLen() >= imageW * imageH * 4;
}

std::pair<int, int> NinePatchImageParser::scan(long origin, long step, int span) const {
    const unsigned char* data = image_->getData();
    int start = 0;
    int end = 0;
    bool started = false;
    unsigned char previous = data[origin + 3];
    for (int i = 0; i < span; ++i) {
        const unsigned char alpha = data[origin + i * step + 3];
        if (alpha != previous) {
            if (alpha != 0) {
                start = i;
                started = true;
            } else {
                end = i;
                return {start, end};
            }
        }
        previous = alpha;
    }
    // Marks that run up to the last pixel end at the span's end rather than at 0.
    if (started || previous != 0)
        end = span;
    return {start, end};
}

std::pair<int, int> NinePatchImageParser::scanHorizontalMarks() const {
    if (!frameFitsImage())
        return {0, 0};
    const long x = static_cast<long>(frameRect_.origin.x);
    const long y = static_cast<long>(frameRect_.origin.y);
    const int span = static_cast<int>(rotated_ ? frameRect_.size.height : frameRect_.size.width);
    return scan((x + image_->getWidth() * y) * 4, 4, span);
}

std::pair<int, int> NinePatchImageParser::scanVerticalMarks() const {
    if (!frameFitsImage())
        return {0, 0};
    const long x = static_cast<long>(frameRect_.origin.x);
    const long y = static_cast<long>(frameRect_.origin.y);
    long origin = (x + image_->getWidth() * y) * 4;
    if (rotated_)
        origin += (static_cast<long>(frameRect_.size.height) - 1) * 4;
    const int span = static_cast<int>(rotated_ ? frameRect_.size.width : frameRect_.size.height);
    return scan(origin, static_cast<long>(image_->getWidth()) * 4, span);
}

Rect NinePatchImageParser::readCapInsets() const {
    if (!frameFitsImage())
        return Rect::ZERO;
    const auto h = scanHorizontalMarks();
    const auto v = scanVerticalMarks();
    Rect insets;
    if (!rotated_) {
        insets = Rect(h.first, v.first, h.second - h.first, v.second - v.first);
    } else {
        // The vertical run of a rotated frame lies along the picture's x axis; the inset starts
        // where that run starts.
        insets = Rect(v.first, frameRect_.size.height - h.second, v.second - v.first, h.second - h.first);
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Rect(insets.origin.x / scale, insets.origin.y / scale, insets.size.width / scale,
                insets.size.height / scale);
}

}  // namespace engine
