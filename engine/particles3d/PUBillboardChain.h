// PUBillboardChain: chains of elements (points with a width, a texture coordinate and a
// colour) drawn as camera-facing strips. All elements live in one preallocated list; each
// chain is a ring buffer over its own slice, so adding to a full chain drops its oldest
// element without moving data. Drawn as one mesh command from GPU buffers sized once for all
// slots; only changed lists are rebuilt and sent. The drawing back end of the beam render and
// the base of the ribbon trail. A plain class: its owner creates and deletes it.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vec4.h"
#include "engine/particles3d/PURender.h"

namespace engine {

class Renderer;
class ParticleSystem3D;

class PUBillboardChain {
  public:
    struct Element {
        Element() = default;
        Element(const Vec3& elementPosition, float elementWidth, float elementTexCoord,
                const Vec4& elementColour, const Quaternion& elementOrientation)
            : position(elementPosition),
              width(elementWidth),
              texCoord(elementTexCoord),
              colour(elementColour),
              orientation(elementOrientation) {}
        Vec3 position;
        float width = 0.0f;
        float texCoord = 0.0f;
        Vec4 colour{0.0f, 0.0f, 0.0f, 0.0f};
        Quaternion orientation;
    };
    enum TexCoordDirection { TCD_U = 0, TCD_V = 1 };

    // The element list's vertices are numbered with 16 bits: two per slot.
    static constexpr size_t kMaxElementSlots = 32768;

    PUBillboardChain(const std::string& name, const std::string& texFile = "", size_t maxElements = 20,
                     size_t numberOfChains = 1, bool useTextureCoords = true, bool useColours = true,
                     bool dynamic = true);
    virtual ~PUBillboardChain();
    PUBillboardChain(const PUBillboardChain&) = delete;
    PUBillboardChain& operator=(const PUBillboardChain&) = delete;

    virtual void setMaxChainElements(size_t maxElements);
    virtual size_t getMaxChainElements() const { return maxElementsPerChain_; }
    virtual void setNumberOfChains(size_t numChains);
    virtual size_t getNumberOfChains() const { return chainCount_; }
    virtual void setUseTextureCoords(bool use);
    virtual bool getUseTextureCoords() const { return useTexCoords_; }
    virtual void setTextureCoordDirection(TexCoordDirection direction);
    virtual TexCoordDirection getTextureCoordDirection() const { return texCoordDirection_; }
    virtual void setOtherTextureCoordRange(float start, float end);
    virtual const float* getOtherTextureCoordRange() const { return otherTexCoordRange_; }
    virtual void setUseVertexColours(bool use);
    virtual bool getUseVertexColours() const { return useVertexColour_; }
    virtual void setDynamic(bool dynamic);
    virtual bool getDynamic() const { return dynamic_; }

    // Element operations do not check their indices: chainIndex below the chain count,
    // elementIndex below the chain's length.
    virtual void addChainElement(size_t chainIndex, const Element& element);
    virtual void removeChainElement(size_t chainIndex);
    virtual void updateChainElement(size_t chainIndex, size_t elementIndex, const Element& element);
    virtual const Element& getChainElement(size_t chainIndex, size_t elementIndex) const;
    virtual size_t getNumChainElements(size_t chainIndex) const;
    virtual void clearChain(size_t chainIndex);
    virtual void clearAllChains();

    // Draws every chain of two or more elements as one mesh command.
    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem);
    void setDepthTest(bool isDepthTest);
    void setDepthWrite(bool isDepthWrite);

    // Rebuild the lists that changed and send them to the GPU buffers (made first when the
    // chain's size or vertex layout changed); render calls them with the camera's matrix.
    virtual void updateVertexBuffer(const Mat4& cameraMatrix);
    virtual void updateIndexBuffer();
    const std::vector<VertexInfo>& getVertices() const;
    const std::vector<uint16_t>& getIndices() const;
    size_t getIndexCount() const { return indexCount_; }
    // The drawing helper (texture, program state, state block, GPU buffers, the command); for
    // tests.
    const PUParticle3DEntityRender* getDrawer() const;

  protected:
    static constexpr size_t SEGMENT_EMPTY = SIZE_MAX;
    struct ChainSegment {
        size_t start = 0;
        size_t head = SEGMENT_EMPTY;
        size_t tail = SEGMENT_EMPTY;
    };

    virtual void setupChainContainers();
    virtual void setupBuffers();
    size_t slotOf(const ChainSegment& segment, size_t position) const { return segment.start + position; }

    size_t maxElementsPerChain_;
    size_t chainCount_;
    bool useTexCoords_;
    bool useVertexColour_;
    bool dynamic_;
    bool buffersNeedRecreating_ = true;
    bool indexContentDirty_ = true;
    bool vertexContentDirty_ = true;
    TexCoordDirection texCoordDirection_ = TCD_U;
    float otherTexCoordRange_[2] = {0.0f, 1.0f};
    std::vector<Element> chainElementList_;
    std::vector<ChainSegment> chainSegmentList_;
    size_t indexCount_ = 0;
    std::string textureFile_;
    bool slotClampLogged_ = false;

  private:
    class Drawer;
    Drawer* drawer_ = nullptr;  // retained
};

}  // namespace engine
