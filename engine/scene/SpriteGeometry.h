// SpriteGeometry: the triangle mesh a sprite draws, either pointing at the sprite's own quad (not
// owned) or a polygon mesh of a sprite-sheet frame (owned; copies are deep). NinePatchImageParser
// reads the one-pixel stretch marks of a ".9.png" picture into a cap-inset rectangle.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Rect.h"
#include "engine/renderer/RenderCommand.h"

namespace engine {

class Image;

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

class NinePatchImageParser {
  public:
    NinePatchImageParser() = default;
    // The image is not owned and must outlive the parser's use.
    NinePatchImageParser(Image* image, const Rect& frameRect, bool rotated) {
        setFrameInfo(image, frameRect, rotated);
    }
    virtual ~NinePatchImageParser() = default;

    static bool isNinePatchPath(const std::string& path);
    void setFrameInfo(Image* image, const Rect& frameRect, bool rotated);

    // Cap insets in points; the zero rect when the image is not RGBA8888 or the frame does not lie
    // inside it (such frames are refused rather than read out of bounds).
    Rect readCapInsets() const;
    // The run of opaque marks along the top row / left column as (start, end) indices in the span.
    // A run reaching the last pixel ends at the span's length.
    std::pair<int, int> scanHorizontalMarks() const;
    std::pair<int, int> scanVerticalMarks() const;
    bool frameFitsImage() const;

  private:
    std::pair<int, int> scan(long origin, long step, int span) const;

    Image* image_ = nullptr;
    Rect frameRect_;
    bool rotated_ = false;
};

}  // namespace engine
