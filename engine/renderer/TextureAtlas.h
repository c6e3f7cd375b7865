// TextureAtlas: an array of quads that all use one texture, with the index array that makes
// each quad two triangles and the GL buffers holding both. Owners (batch nodes, labels,
// particle systems, tile layers) edit quads in place and draw the atlas in one call through a
// batch command; edits only mark it dirty, the upload happens at the next draw. The GL buffers
// are made (or sized) at the first draw after a new capacity, so an atlas that is never drawn
// (a label laid out in a template, a list row never shown) costs no GL objects. At most 16384
// quads (16-bit indices): larger capacities are refused. Retains its texture. GL thread only.
#pragma once

#include <GLES2/gl2.h>

#include <string>

#include "engine/core/Ref.h"
#include "engine/renderer/RendererTypes.h"

namespace engine {

class Texture2D;

class TextureAtlas : public Ref {
  public:
    static constexpr long MAX_QUADS = 16384;

    TextureAtlas();
    ~TextureAtlas() override;

    // False (and the atlas empty) when the capacity is negative or above MAX_QUADS, or
    // memory runs out.
    bool initWithTexture(Texture2D* texture, long capacity);

    long getTotalQuads() const { return totalQuads_; }
    long getCapacity() const { return capacity_; }
    Texture2D* getTexture() const { return texture_; }
    void setTexture(Texture2D* texture);
    // For direct writing; marks the atlas dirty.
    VertexQuad* getQuads();
    bool isDirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }

    // Slot operations are checked against the capacity (and the total for removal); a slot
    // out of range is refused with a log line.
    void updateQuad(const VertexQuad* quad, long index);
    void insertQuad(const VertexQuad* quad, long index);
    void removeQuadAtIndex(long index);
    void removeAllQuads() { totalQuads_ = 0; }
    // Refused (false) when the total would pass the capacity.
    bool increaseTotalQuadsWith(long amount);

    // False, leaving the atlas empty with capacity 0, when memory runs out; refused (false,
    // nothing changed) above MAX_QUADS or below 0.
    bool resizeCapacity(long capacity);

    void drawQuads();
    void drawNumberOfQuads(long numberOfQuads, long start = 0);

    std::string getDescription() const;

  private:
    void setupIndices();
    void setupVBOandVAO();
    void setupVBO();
    void mapBuffers();

    unsigned short* indices_ = nullptr;
    GLuint vao_ = 0;
    GLuint buffersVBO_[2] = {0, 0};  // vertex, index
    bool dirty_ = false;
    bool buffersStale_ = false;  // the GL buffers do not have the capacity yet
    long totalQuads_ = 0;
    long capacity_ = 0;
    Texture2D* texture_ = nullptr;  // retained
    VertexQuad* quads_ = nullptr;
};

}  // namespace engine
