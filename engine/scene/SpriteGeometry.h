// SpriteGeometry: the triangle mesh a sprite draws, either pointing at the sprite's own quad (not
// owned) or a polygon mesh of a sprite-sheet frame (owned; copies are deep). The nine-patch
// parser it used to hold lives beside the texture cache (engine/renderer/NinePatchImageParser.h).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Rect.h"
#include "engine/renderer/NinePatchImageParser.h"
#include "engine/renderer/RenderCommand.h"

namespace engine {

class SpriteGeometry {
  public:
    using Triangles = TrianglesCommand::Triangles;

    SpriteGeometry() = default;
    SpriteGeometry(const SpriteGeometry& other);
    SpriteGeometry& operator=(const SpriteGeometry& other);
    ~SpriteGeometry() { releaseTriangles(); }

    // Frees owned arrays and nulls the pointers; the counts stay as they were.
    void releaseTriangles();
    // Points at the quad's four vertices (caller keeps the quad) with the shared quad indices.
    void setQuad(VertexQuad* quad);
    // Points at the caller's arrays.
    void setTriangles(const Triangles& triangles);
    // Takes the arrays over as its own.
    void setOwnedTriangles(std::vector<QuadVertex> verts, std::vector<unsigned short> indices);

    const Triangles& getTriangles() const { return triangles_; }
    Triangles& getTriangles() { return triangles_; }
    bool ownsArrays() const { return ownsArrays_; }

    Rect rect;             // bounds of the mesh (pixels of the frame for sheet polygons)
    std::string fileName;  // the image the mesh belongs to

  private:
    Triangles triangles_;
    bool ownsArrays_ = true;
    std::vector<QuadVertex> ownedVerts_;
    std::vector<unsigned short> ownedIndices_;
};

// The six indices of a quad stored top-left, bottom-left, top-right, bottom-right.
extern const unsigned short kQuadIndices[6];

}  // namespace engine
