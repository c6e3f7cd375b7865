/*
 * Keeps one triangle view for drawing and switches it between arrays the object owns and arrays
 * borrowed from a caller. Each setter first drops what was owned, then sets the ownership flag,
 * then points the view at its new arrays. Assignment goes through the owning setter, so a copy
 * never depends on memory its source borrowed.
 */
#include "engine/scene/SpriteGeometry.h"

namespace engine {

const unsigned short kQuadIndices[6] = {0, 1, 2, 3, 2, 1};

SpriteGeometry::SpriteGeometry(const SpriteGeometry& other) {
    *this = other;
}

SpriteGeometry& SpriteGeometry::operator=(const SpriteGeometry& other) {
    // Without this check, self-assignment would free the arrays about to be copied.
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
    // A source with null pointers may still carry counts; they replace the zeros setOwnedTriangles
    // derived.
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
    // The cast only fits the field's type: the array is const and shared, so nothing may write
    // through this pointer.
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

}  // namespace engine
