/*
 * Keeps chain elements in ring buffers and turns them into strips of quads. Element changes are
 * stored and mark the vertex or index list dirty; render then rebuilds what is marked, vertices
 * before indices, and draws. Changes of size, layout or the dynamic flag also ask for new GPU
 * buffers, which setupBuffers makes before either list is filled. The slot number ties the lists
 * together: slot s owns vertices 2s and 2s + 1. Setting the chain size or count empties all
 * chains.
 */
#include "engine/particles3d/PUBillboardChain.h"

#include <new>

#include "engine/core/Log.h"
#include "engine/scene/Camera.h"

namespace engine {

// The chain draws through the entity render's GPU buffers and mesh command; the drawer holds
// the texture (retained, so a texture-cache purge cannot take it away), the program state, the
// state block, the buffers and the command, made once when the chain is built rather than on
// every draw.
class PUBillboardChain::Drawer : public PUParticle3DEntityRender {
  public:
    static Drawer* create(const std::string& texFile) {
        auto* drawer = new (std::nothrow) Drawer();
        if (!drawer)
            return nullptr;
        drawer->initRender(texFile);
        drawer->textureFile_ = texFile;
        // This reference belongs to the chain: autorelease later takes back the one from new,
        // leaving one for the chain's destructor to release.
        drawer->retain();
        drawer->autorelease();
        return drawer;
    }
    void render(Renderer*, const Mat4&, ParticleSystem3D*) override {}
    PURender* clone() override { return nullptr; }

    // New GPU buffers of these sizes in place of the old ones; false when one cannot be made.
    bool remakeBuffers(size_t vertexCount, size_t indexCount) {
        releaseBuffers();
        return reserveBuffers(vertexCount, indexCount);
    }
    void sendVertices(size_t count) { uploadVertices(count); }
    void sendIndices(size_t count) { uploadIndices(count); }
    void draw(Renderer* renderer, const Mat4& transform, ParticleSystem3D* system, size_t indexCount) {
        setParticleSystem(system);
        queueMeshCommand(renderer, transform, indexCount);
    }
    bool hasBuffers() const { return vertexBuffer_ && indexBuffer_; }
    std::vector<VertexInfo>& vertices() { return vertices_; }
    std::vector<uint16_t>& indices() { return indices_; }

  private:
    Drawer() : PUParticle3DEntityRender(false) {}
};

PUBillboardChain::PUBillboardChain(const std::string& /*name*/, const std::string& texFile,
                                   size_t maxElements, size_t numberOfChains, bool useTextureCoords,
                                   bool useColours, bool dynamic)
    : maxElementsPerChain_(maxElements),
      chainCount_(numberOfChains),
      useTexCoords_(useTextureCoords),
      useVertexColour_(useColours),
      dynamic_(dynamic),
      textureFile_(texFile) {
    drawer_ = Drawer::create(texFile);
    if (drawer_) {
        drawer_->setDepthTest(true);
        // Without depth writes, nearer geometry still hides the strips, but they do not block what
        // is drawn after them.
        drawer_->setDepthWrite(false);
    }
    // Inside a constructor this call reaches this class's version, even when a derived chain
    // overrides it.
    setupChainContainers();
}

PUBillboardChain::~PUBillboardChain() {
    if (drawer_)
        drawer_->release();
}

const PUParticle3DEntityRender* PUBillboardChain::getDrawer() const {
    return drawer_;
}

const std::vector<VertexInfo>& PUBillboardChain::getVertices() const {
    static const std::vector<VertexInfo> kNone;
    return drawer_ ? drawer_->getVertices() : kNone;
}

const std::vector<uint16_t>& PUBillboardChain::getIndices() const {
    static const std::vector<uint16_t> kNone;
    return drawer_ ? drawer_->getIndices() : kNone;
}

// Gives each chain a slice of maxElementsPerChain_ slots and resets it to empty. If the total
// passes 32768, the chains are shortened: 2000 chains of 20 want 40000 slots, so each gets 32768 /
// 2000 = 16, using 32000. The shorter length is stored, so lowering the chain count later does not
// bring the old one back.
void PUBillboardChain::setupChainContainers() {
    size_t slots = chainCount_ * maxElementsPerChain_;
    if (slots > kMaxElementSlots) {
        if (!slotClampLogged_) {
            engineLog(
                "PUBillboardChain: %zu chains of %zu elements exceed what 16-bit indices address; "
                "chains shortened",
                chainCount_, maxElementsPerChain_);
            slotClampLogged_ = true;
        }
        maxElementsPerChain_ = chainCount_ ? kMaxElementSlots / chainCount_ : 0;
        // With more chains than slots the division gives 0; dropping the chains too leaves no
        // segment pointing into an empty element list.
        if (maxElementsPerChain_ == 0)
            chainCount_ = 0;
        slots = chainCount_ * maxElementsPerChain_;
    }
    chainElementList_.assign(slots, Element());
    chainSegmentList_.assign(chainCount_, ChainSegment());
    for (size_t i = 0; i < chainCount_; ++i)
        chainSegmentList_[i].start = i * maxElementsPerChain_;
}

void PUBillboardChain::setMaxChainElements(size_t maxElements) {
    maxElementsPerChain_ = maxElements;
    setupChainContainers();
    buffersNeedRecreating_ = indexContentDirty_ = vertexContentDirty_ = true;
}

void PUBillboardChain::setNumberOfChains(size_t numChains) {
    chainCount_ = numChains;
    setupChainContainers();
    buffersNeedRecreating_ = indexContentDirty_ = vertexContentDirty_ = true;
}

void PUBillboardChain::setUseTextureCoords(bool use) {
    useTexCoords_ = use;
    buffersNeedRecreating_ = indexContentDirty_ = vertexContentDirty_ = true;
}

void PUBillboardChain::setUseVertexColours(bool use) {
    useVertexColour_ = use;
    buffersNeedRecreating_ = indexContentDirty_ = vertexContentDirty_ = true;
}

void PUBillboardChain::setTextureCoordDirection(TexCoordDirection direction) {
    texCoordDirection_ = direction;
    vertexContentDirty_ = true;
}

void PUBillboardChain::setOtherTextureCoordRange(float start, float end) {
    otherTexCoordRange_[0] = start;
    otherTexCoordRange_[1] = end;
    vertexContentDirty_ = true;
}

void PUBillboardChain::setDynamic(bool dynamic) {
    dynamic_ = dynamic;
    buffersNeedRecreating_ = indexContentDirty_ = vertexContentDirty_ = true;
}

// Puts the element at the head, which moves down through the slice and wraps, so element 0 is the
// newest and the tail the oldest. With 4 slots, the first four adds use slots 3, 2, 1 and 0; the
// fifth wraps to slot 3, where the tail is, so the tail moves to 2 and the oldest element is
// overwritten.
void PUBillboardChain::addChainElement(size_t chainIndex, const Element& element) {
    if (maxElementsPerChain_ == 0)
        return;
    ChainSegment& segment = chainSegmentList_[chainIndex];
    if (segment.head == SEGMENT_EMPTY) {
        segment.tail = maxElementsPerChain_ - 1;
        segment.head = segment.tail;
    } else {
        segment.head = segment.head == 0 ? maxElementsPerChain_ - 1 : segment.head - 1;
        if (segment.head == segment.tail)  // full: the oldest element makes room
            segment.tail = segment.tail == 0 ? maxElementsPerChain_ - 1 : segment.tail - 1;
    }
    chainElementList_[segment.start + segment.head] = element;
    vertexContentDirty_ = indexContentDirty_ = true;
}

// Drops the oldest element, the one at the tail. A chain holding one element becomes empty, and an
// empty chain is left as it is.
void PUBillboardChain::removeChainElement(size_t chainIndex) {
    ChainSegment& segment = chainSegmentList_[chainIndex];
    if (segment.head == SEGMENT_EMPTY)
        return;
    if (segment.head == segment.tail)
        segment.head = segment.tail = SEGMENT_EMPTY;
    else
        segment.tail = segment.tail == 0 ? maxElementsPerChain_ - 1 : segment.tail - 1;
    vertexContentDirty_ = indexContentDirty_ = true;
}

void PUBillboardChain::updateChainElement(size_t chainIndex, size_t elementIndex, const Element& element) {
    const ChainSegment& segment = chainSegmentList_[chainIndex];
    // elementIndex counts from the newest: in a 4-slot chain with head 3, index 2 is slot (3 + 2)
    // % 4 = 1.
    chainElementList_[segment.start + (segment.head + elementIndex) % maxElementsPerChain_] = element;
    // The indices depend on which slots are in use, not on what they hold, so they stay valid.
    vertexContentDirty_ = true;
}

const PUBillboardChain::Element& PUBillboardChain::getChainElement(size_t chainIndex,
                                                                   size_t elementIndex) const {
    const ChainSegment& segment = chainSegmentList_[chainIndex];
    return chainElementList_[segment.start + (segment.head + elementIndex) % maxElementsPerChain_];
}

size_t PUBillboardChain::getNumChainElements(size_t chainIndex) const {
    const ChainSegment& segment = chainSegmentList_[chainIndex];
    if (segment.head == SEGMENT_EMPTY)
        return 0;
    // A tail below the head means the chain wraps past the end of its slice: head 3, tail 1 and 4
    // slots give 1 - 3 + 1 + 4 = 3, for slots 3, 0 and 1. The unsigned subtraction wraps on the
    // way, but the sum comes out right.
    return segment.tail < segment.head ? segment.tail - segment.head + 1 + maxElementsPerChain_
                                       : segment.tail - segment.head + 1;
}

void PUBillboardChain::clearChain(size_t chainIndex) {
    ChainSegment& segment = chainSegmentList_[chainIndex];
    segment.head = segment.tail = SEGMENT_EMPTY;
    vertexContentDirty_ = indexContentDirty_ = true;
}

void PUBillboardChain::clearAllChains() {
    for (size_t i = 0; i < chainCount_; ++i)
        clearChain(i);
}

void PUBillboardChain::setupBuffers() {
    if (!buffersNeedRecreating_ || !drawer_)
        return;
    const size_t slots = chainElementList_.size();
    VertexInfo blank;
    blank.color = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    // Two vertices per slot, and six indices for the quad to the next slot: 2 chains of 4 slots
    // take 16 vertices and 48 indices. The white blanks matter when vertex colours are off, since
    // updateVertexBuffer then leaves the colours as set here.
    drawer_->vertices().assign(slots * 2, blank);
    drawer_->indices().assign(slots * 6, 0);
    // New buffers hold nothing yet: both lists are sent again. Without slots there is nothing
    // to make; a buffer that cannot be made is tried again at the next draw.
    vertexContentDirty_ = indexContentDirty_ = true;
    if (drawer_->remakeBuffers(slots * 2, slots * 6) || slots == 0)
        buffersNeedRecreating_ = false;
}

void PUBillboardChain::updateVertexBuffer(const Mat4& cameraMatrix) {
    // setupBuffers may mark both lists dirty, so it has to run before the flag is tested.
    setupBuffers();
    if (!vertexContentDirty_ || !drawer_)
        return;
    std::vector<VertexInfo>& vertices = drawer_->vertices();
    // Elements 12 to 14 of the matrix hold its translation, here the camera's world position.
    const Vec3 eye(cameraMatrix.m[12], cameraMatrix.m[13], cameraMatrix.m[14]);
    const size_t length = maxElementsPerChain_;
    for (const ChainSegment& segment : chainSegmentList_) {
        // A single element has no direction and no neighbour to form a quad with.
        // updateIndexBuffer skips the same chains, so their old vertices are not drawn.
        if (segment.head == SEGMENT_EMPTY || segment.head == segment.tail)
            continue;
        for (size_t e = segment.head;;) {
            const Element& element = chainElementList_[segment.start + e];
            const size_t previous = e == 0 ? length - 1 : e - 1;
            const size_t next = e + 1 == length ? 0 : e + 1;
            Vec3 tangent;
            if (e == segment.head)
                tangent = chainElementList_[segment.start + next].position - element.position;
            else if (e == segment.tail)
                tangent = element.position - chainElementList_[segment.start + previous].position;
            else
                tangent = chainElementList_[segment.start + next].position -
                          chainElementList_[segment.start + previous].position;
            Vec3 perpendicular;
            // The cross product is at right angles to both the strip and the line of sight, so the
            // strip's flat side faces the eye. Half the width goes to each side: a width of 2 puts
            // the two vertices 1 unit either way.
            Vec3::cross(tangent, eye - element.position, &perpendicular);
            perpendicular.normalize();
            perpendicular = perpendicular * (element.width * 0.5f);
            const size_t base = (segment.start + e) * 2;
            VertexInfo& left = vertices[base];
            VertexInfo& right = vertices[base + 1];
            left.position = element.position - perpendicular;
            right.position = element.position + perpendicular;
            if (useVertexColour_)
                left.color = right.color = element.colour;
            if (useTexCoords_) {
                if (texCoordDirection_ == TCD_U) {
                    left.uv = Vec2(element.texCoord, otherTexCoordRange_[0]);
                    right.uv = Vec2(element.texCoord, otherTexCoordRange_[1]);
                } else {
                    left.uv = Vec2(otherTexCoordRange_[0], element.texCoord);
                    right.uv = Vec2(otherTexCoordRange_[1], element.texCoord);
                }
            }
            if (e == segment.tail)
                break;
            e = next;
        }
    }
    drawer_->sendVertices(vertices.size());
    vertexContentDirty_ = false;
}

// Writes two triangles for each pair of neighbouring slots, from head to tail, and packs the
// chains one after another. Slots 2 and 3 give L = 4 and E = 6, hence 4, 5, 6 and 5, 7, 6. A chain
// makes at most length - 1 quads, so the list sized by setupBuffers is not overrun.
void PUBillboardChain::updateIndexBuffer() {
    setupBuffers();
    if (!indexContentDirty_ || !drawer_)
        return;
    std::vector<uint16_t>& indices = drawer_->indices();
    size_t position = 0;
    const size_t length = maxElementsPerChain_;
    for (const ChainSegment& segment : chainSegmentList_) {
        if (segment.head == SEGMENT_EMPTY || segment.head == segment.tail)
            continue;
        size_t l = segment.head;
        while (l != segment.tail) {
            const size_t e = l + 1 == length ? 0 : l + 1;
            // The cast loses nothing: the last possible slot, 32767, has vertices 65534 and 65535.
            const uint16_t L = static_cast<uint16_t>((segment.start + l) * 2);
            const uint16_t E = static_cast<uint16_t>((segment.start + e) * 2);
            const uint16_t quad[6] = {L,
                                      static_cast<uint16_t>(L + 1),
                                      E,
                                      static_cast<uint16_t>(L + 1),
                                      static_cast<uint16_t>(E + 1),
                                      E};
            for (uint16_t index : quad)
                indices[position++] = index;
            l = e;
        }
    }
    indexCount_ = position;
    drawer_->sendIndices(position);
    indexContentDirty_ = false;
}

void PUBillboardChain::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    if (chainSegmentList_.empty() || !drawer_)
        return;
    Camera* camera = Camera::getVisitingCamera();
    const Mat4 cameraMatrix = camera ? camera->getNodeToWorldTransform() : Mat4::IDENTITY;
    updateVertexBuffer(cameraMatrix);
    updateIndexBuffer();
    // Vertices can exist with nothing to draw, as when no chain holds two elements, and making the
    // GPU buffers may have failed.
    if (drawer_->getVertices().empty() || indexCount_ == 0 || !drawer_->hasBuffers())
        return;
    drawer_->draw(renderer, transform, particleSystem, indexCount_);
}

void PUBillboardChain::setDepthTest(bool isDepthTest) {
    if (drawer_)
        drawer_->setDepthTest(isDepthTest);
}

void PUBillboardChain::setDepthWrite(bool isDepthWrite) {
    if (drawer_)
        drawer_->setDepthWrite(isDepthWrite);
}

}  // namespace engine
