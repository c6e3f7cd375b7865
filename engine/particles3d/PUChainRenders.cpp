/*
 * Draws particles as beams or ribbon trails by lending each one a chain from a shared set. prepare
 * registers the render as a listener on its particle system, sizes the chains by the quota and
 * makes one visual data object per chain; one list owns these objects and another holds those free
 * to lend. Beams take data when a particle is emitted and give it back when it expires, while
 * trails take it at draw time and leave it with the particle. destroyAll cuts the particles' links
 * to the data before releasing it.
 */
#include "engine/particles3d/PUChainRenders.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <set>

#include "engine/particles3d/PUHermiteSpline.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/ParticleRandom.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// Clears every particle's link to data about to be destroyed: the particles of the visual
// pool and of the emitted pools, active and free, so that a restarted effect hands out fresh
// data instead of reaching freed data.
void chainRenderForgetVisualData(PUParticleSystem3D* system, const std::set<const void*>& data) {
    auto clearList = [&data](const ParticleList& list) {
        for (Particle3D* base : list) {
            auto* particle = static_cast<PUParticle3D*>(base);
            // Only links found in the set are cleared, so data that came from elsewhere is left
            // alone.
            if (particle->visualData && data.count(particle->visualData))
                particle->visualData = nullptr;
        }
    };
    auto clearPool = [&clearList](const ParticlePool& pool) {
        clearList(pool.getActiveParticleList());
        clearList(pool.getFreeParticleList());
    };
    clearPool(system->getParticlePool());
    for (const auto& entry : system->getEmittedEmitterParticlePool())
        clearPool(entry.second);
    for (const auto& entry : system->getEmittedSystemParticlePool())
        clearPool(entry.second);
}

std::string chainRenderNameWithAddress(const char* prefix, const void* address) {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%s%p", prefix, address);
    return buffer;
}

}  // namespace

// --- Visual data --------------------------------------------------------------------------

void PUParticle3DBeamVisualData::setVisible(bool visible, float width) {
    if (!billboardChain_)
        return;
    // A beam is hidden by giving it a width of 0, which puts both vertices of each slot in the
    // same place. The elements stay in the chain, so the index list needs no rebuild and later
    // updates can still address them all.
    for (size_t i = 0; i < billboardChain_->getMaxChainElements(); ++i) {
        PUBillboardChain::Element element = billboardChain_->getChainElement(chainIndex, i);
        element.width = visible ? width : 0.0f;
        billboardChain_->updateChainElement(chainIndex, i, element);
    }
}

// The trail is told only when the state changes, so a node is not added or removed twice in a row.
void PURibbonTrailVisualData::setVisible(bool isVisible) {
    if (isVisible == visible || !trail)
        return;
    if (isVisible)
        trail->addNode(node);
    else
        trail->removeNode(node);
    visible = isVisible;
}

// --- Beam ---------------------------------------------------------------------------------

PUBeamRender* PUBeamRender::create(const std::string& texFile) {
    auto* render = new (std::nothrow) PUBeamRender();
    if (!render)
        return nullptr;
    render->textureFile_ = texFile;
    render->autorelease();
    return render;
}

PUBeamRender::~PUBeamRender() {
    unPrepare();
}

// A beam uses either vertex colours or texture coordinates: turning one on turns the other off.
// Before prepare only the flag is stored; prepare calls this again once the chain exists.
void PUBeamRender::setUseVertexColours(bool use) {
    useVertexColours_ = use;
    if (billboardChain_) {
        billboardChain_->setUseVertexColours(use);
        billboardChain_->setUseTextureCoords(!use);
    }
}

PURender* PUBeamRender::clone() {
    PUBeamRender* render = create(textureFile_);
    if (!render)
        return nullptr;
    PURender::copyAttributesTo(render);
    render->setUseVertexColours(useVertexColours_);
    render->maxChainElements_ = maxChainElements_;
    render->updateInterval_ = updateInterval_;
    render->deviation_ = deviation_;
    render->numberOfSegments_ = numberOfSegments_;
    render->jump_ = jump_;
    render->texCoordDirection_ = texCoordDirection_;
    return render;
}

void PUBeamRender::prepare() {
    auto* system = static_cast<PUParticleSystem3D*>(particleSystem_);
    // An existing chain means prepare has already run. Running on would register the listener
    // again and replace the chain that the visual data points to.
    if (!system || billboardChain_)
        return;
    system->addListener(this);
    listeningTo_ = system;
    quota_ = system->getParticleQuota();
    billboardChain_ =
        std::make_unique<PUBillboardChain>(chainRenderNameWithAddress("Beam", this), textureFile_);
    billboardChain_->setDynamic(true);
    // Elements first, then one chain per particle: only the final shape is checked against what
    // 16-bit vertex numbers address (the default element count with a large quota is not).
    billboardChain_->setMaxChainElements(maxChainElements_);
    billboardChain_->setNumberOfChains(quota_);
    billboardChain_->setTextureCoordDirection(texCoordDirection_);
    setUseVertexColours(useVertexColours_);
    billboardChain_->setOtherTextureCoordRange(0.0f, 1.0f);
    billboardChain_->setDepthTest(depthTest_);
    billboardChain_->setDepthWrite(depthWrite_);
    // The chain may have been shortened to stay within 16-bit vertex numbers.
    const size_t chains = billboardChain_->getNumberOfChains();
    const float width = rendererScale_.x * system->getDefaultWidth();
    // Fills each chain completely, so that later updates can overwrite any element in place. This
    // has to follow setNumberOfChains, which empties the chains. With 20 slots the first add lands
    // in slot 19 and the last in slot 0, so element i is then slot i of the slice. All points sit
    // at the origin, so nothing shows yet.
    for (size_t i = 0; i < chains; ++i) {
        for (size_t j = 0; j < billboardChain_->getMaxChainElements(); ++j)
            billboardChain_->addChainElement(
                i,
                PUBillboardChain::Element(Vec3(), width, 0.0f, Vec4(1.0f, 1.0f, 1.0f, 1.0f), Quaternion()));
        auto* data = new PUParticle3DBeamVisualData(i, billboardChain_.get());
        // This list owns the object, and destroyAll releases it from here; visualData_ only tells
        // which objects are free to lend.
        allVisualData_.push_back(data);
        visualData_.push_back(data);
    }
}

// The listener and the particles' links go first, while the data still exists, so that neither an
// event nor a particle reaches freed data afterwards.
void PUBeamRender::destroyAll() {
    std::set<const void*> data(allVisualData_.begin(), allVisualData_.end());
    if (listeningTo_) {
        listeningTo_->removeListener(this);
        chainRenderForgetVisualData(listeningTo_, data);
        listeningTo_ = nullptr;
    }
    billboardChain_.reset();
    for (PUParticle3DBeamVisualData* visual : allVisualData_)
        visual->release();
    allVisualData_.clear();
    visualData_.clear();
}

void PUBeamRender::unPrepare() {
    if (!billboardChain_)
        return;
    destroyAll();
}

void PUBeamRender::particleEmitted(PUParticleSystem3D* particleSystem, PUParticle3D* particle) {
    // A particle that already has data keeps it. The free list can run dry when the chain count
    // was cut below the quota; the particle then gets no beam.
    if (!particle || particle->visualData || visualData_.empty() ||
        particle->particleType != PUParticle3D::PT_VISUAL)
        return;
    PUParticle3DBeamVisualData* data = visualData_.back();
    visualData_.pop_back();
    particle->visualData = data;
    data->setVisible(true, rendererScale_.x * (particleSystem ? particleSystem->getDefaultWidth() : 1.0f));
}

void PUBeamRender::particleExpired(PUParticleSystem3D* /*particleSystem*/, PUParticle3D* particle) {
    if (!particle || !particle->visualData)
        return;
    auto* data = static_cast<PUParticle3DBeamVisualData*>(particle->visualData);
    // The beam is hidden before its data returns to the free list, so its chain shows nothing
    // until another particle takes it. Clearing the link afterwards keeps two particles from
    // sharing one chain.
    data->setVisible(false, 0.0f);
    visualData_.push_back(data);
    particle->visualData = nullptr;
}

// Moves the beam's inner points. A countdown picks new random targets when it drops below 0: with
// an interval of 0.1 and 0.05 left, a step of 0.06 gives -0.01, then 0.09, so the overshoot counts
// towards the next interval. Between picks the points either sit on their targets or glide towards
// them.
void PUBeamRender::updateRender(PUParticle3D* particle, float deltaTime, bool /*firstParticle*/) {
    auto* data = static_cast<PUParticle3DBeamVisualData*>(particle ? particle->visualData : nullptr);
    auto* system = static_cast<PUParticleSystem3D*>(particleSystem_);
    if (!data || !system)
        return;
    data->timeSinceLastUpdate -= deltaTime;
    if (data->timeSinceLastUpdate < 0.0f) {
        const Vec3 end = particle->position - system->getDerivedPosition();
        for (size_t k = 0; k < numberOfSegments_; ++k) {
            const float rx = signedUnitRandom();
            const float ry = signedUnitRandom();
            const float rz = signedUnitRandom();
            Vec3 p;
            // The cross product with a random vector gives a random direction at right angles to
            // the beam, so with an equal scale on all axes the point is pushed sideways only.
            Vec3::cross(end, Vec3(rx, ry, rz), &p);
            p.normalize();
            // Spreads the points evenly between the two ends: 2 segments give 1/3 and 2/3 of the
            // way.
            const float along = static_cast<float>(k + 1) / static_cast<float>(numberOfSegments_ + 1);
            data->destinationHalf[k] =
                end * along + Vec3(rendererScale_.x * deviation_ * p.x, rendererScale_.y * deviation_ * p.y,
                                   rendererScale_.z * deviation_ * p.z);
        }
        data->timeSinceLastUpdate += updateInterval_;
    }
    for (size_t k = 0; k < numberOfSegments_; ++k) {
        // Gliding covers the fraction deltaTime of the remaining gap: a step of 0.02 covers 2% of
        // it.
        if (jump_)
            data->half[k] = data->destinationHalf[k];
        else
            data->half[k] += (data->destinationHalf[k] - data->half[k]) * deltaTime;
    }
}

void PUBeamRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    auto* system = static_cast<PUParticleSystem3D*>(particleSystem);
    if (!visible_ || !system || !billboardChain_ || system->getParticlePool().getActiveDataSize() == 0)
        return;
    const Vec3 base = system->getDerivedPosition();
    const size_t elements = billboardChain_->getMaxChainElements();
    for (Particle3D* item : system->getParticlePool().getActiveParticleList()) {
        auto* particle = static_cast<PUParticle3D*>(item);
        auto* data = static_cast<PUParticle3DBeamVisualData*>(particle->visualData);
        if (!data || elements == 0)
            continue;
        // The curve starts at the system's position, passes the inner points and ends at the
        // particle, all relative to base; 2 segments make 4 points.
        PUHermiteSpline spline;
        spline.addPoint(Vec3());
        for (size_t k = 0; k < numberOfSegments_; ++k)
            spline.addPoint(data->half[k]);
        spline.addPoint(particle->position - base);
        for (size_t i = 0; i < elements; ++i) {
            PUBillboardChain::Element element = billboardChain_->getChainElement(data->chainIndex, i);
            // Other particles keep the width that particleEmitted gave the chain.
            if (particle->ownDimensions)
                element.width = rendererScale_.x * particle->width;
            // The entity draw takes world positions; the beam runs from the technique's place.
            element.position =
                base + spline.interpolate(static_cast<float>(i) / static_cast<float>(elements));
            element.colour = particle->colour;
            billboardChain_->updateChainElement(data->chainIndex, i, element);
        }
    }
    billboardChain_->render(renderer, transform, system);
}

// --- Ribbon trail -------------------------------------------------------------------------

PURibbonTrailRender* PURibbonTrailRender::create(const std::string& texFile) {
    auto* render = new (std::nothrow) PURibbonTrailRender();
    if (!render)
        return nullptr;
    render->textureFile_ = texFile;
    render->autorelease();
    return render;
}

PURibbonTrailRender::~PURibbonTrailRender() {
    unPrepare();
}

PURender* PURibbonTrailRender::clone() {
    PURibbonTrailRender* render = create(textureFile_);
    if (!render)
        return nullptr;
    PURender::copyAttributesTo(render);
    render->useVertexColours_ = useVertexColours_;
    render->maxChainElements_ = maxChainElements_;
    render->setTrailLength(trailLength_);
    render->setTrailWidth(trailWidth_);
    render->randomInitialColour_ = randomInitialColour_;
    render->initialColour_ = initialColour_;
    render->colourChange_ = colourChange_;
    return render;
}

void PURibbonTrailRender::prepare() {
    auto* system = static_cast<PUParticleSystem3D*>(particleSystem_);
    if (!system || trail_)
        return;
    system->addListener(this);
    listeningTo_ = system;
    quota_ = system->getParticleQuota();
    // The followed nodes hang under the system's parent, not under the system. Without a parent
    // there is nowhere to put them, so prepare stops before making the trail.
    if (!childNode_) {
        if (Node* parent = system->getParent()) {
            childNode_ = Node::create();
            childNode_->retain();
            parent->addChild(childNode_);
        }
    }
    if (!childNode_)
        return;
    trail_ = std::make_unique<PURibbonTrail>(chainRenderNameWithAddress("RibbonTrail", this), textureFile_);
    // Elements first, as for the beam: only the final shape can be too large.
    trail_->setMaxChainElements(maxChainElements_);
    trail_->setNumberOfChains(quota_);
    // An unset length falls back to the default height: a y scale of 2 and a height of 100 give a
    // trail length of 200.
    trail_->setTrailLength(rendererScale_.y * (setLength_ ? trailLength_ : system->getDefaultHeight()));
    trail_->setUseVertexColours(useVertexColours_);
    const size_t chains = trail_->getNumberOfChains();
    for (size_t i = 0; i < chains; ++i) {
        // This node stands in for a particle: bringUpToDate moves it, and the trail follows it.
        Node* node = Node::create();
        childNode_->addChild(node);
        auto* data = new PURibbonTrailVisualData(node, trail_.get(), i);
        allVisualData_.push_back(data);
        visualData_.push_back(data);
        if (randomInitialColour_) {
            const float r = unitRandom();
            const float g = unitRandom();
            const float b = unitRandom();
            trail_->setInitialColour(i, Vec4(r, g, b, 1.0f));
        } else {
            trail_->setInitialColour(i, initialColour_);
        }
        trail_->setColourChange(i, colourChange_);
        trail_->setInitialWidth(i, rendererScale_.x * (setWidth_ ? trailWidth_ : system->getDefaultWidth()));
    }
    // The followed nodes hold the particles' world positions and the chain is drawn in world
    // space, so the trail takes their positions as they are: taking them into the holder's
    // space would shift the ribbon by the inverse of wherever the effect's parent is placed.
    trail_->setDepthTest(depthTest_);
    trail_->setDepthWrite(depthWrite_);
}

void PURibbonTrailRender::destroyAll() {
    std::set<const void*> data(allVisualData_.begin(), allVisualData_.end());
    if (listeningTo_) {
        listeningTo_->removeListener(this);
        chainRenderForgetVisualData(listeningTo_, data);
        listeningTo_ = nullptr;
    }
    if (trail_)
        trail_->setParentNode(nullptr);
    // The trail goes before the nodes it follows, and the visual data before the nodes it refers
    // to.
    trail_.reset();
    for (PURibbonTrailVisualData* visual : allVisualData_)
        visual->release();
    allVisualData_.clear();
    visualData_.clear();
    if (childNode_) {
        childNode_->removeAllChildren();
        childNode_->removeFromParentAndCleanup(true);
        childNode_->release();
        childNode_ = nullptr;
    }
}

void PURibbonTrailRender::unPrepare() {
    // All three are tested because prepare can stop early, with the listener registered but no
    // holder node or trail.
    if (!trail_ && !childNode_ && !listeningTo_)
        return;
    destroyAll();
}

void PURibbonTrailRender::updateRender(PUParticle3D* /*particle*/, float deltaTime, bool firstParticle) {
    // update moves the whole trail on, so it runs for the first particle only; a call for each
    // particle would advance it several times per pass.
    if (trail_ && firstParticle)
        trail_->update(deltaTime);
}

void PURibbonTrailRender::notifyRescaled(const Vec3& scale) {
    PURender::notifyRescaled(scale);
    if (!trail_)
        return;
    trail_->setTrailLength(scale.y * trailLength_);
    for (size_t i = 0; i < trail_->getNumberOfChains(); ++i)
        trail_->setInitialWidth(i, scale.x * trailWidth_);
}

// Nothing is lent here: bringUpToDate does that at draw time, which also serves the particles of
// the emitted pools.
void PURibbonTrailRender::particleEmitted(PUParticleSystem3D*, PUParticle3D*) {}

// The node leaves the trail, but the data stays linked to the particle and does not return to the
// free list. When the particle is used again, bringUpToDate finds the same node and shows it once
// more.
void PURibbonTrailRender::particleExpired(PUParticleSystem3D*, PUParticle3D* particle) {
    if (particle && particle->visualData)
        static_cast<PURibbonTrailVisualData*>(particle->visualData)->setVisible(false);
}

// Lends data to a particle the first time it is drawn, then moves its node and shows its trail.
// Once the free list is empty, a particle without data gets no trail.
void PURibbonTrailRender::bringUpToDate(PUParticle3D* particle) {
    if (!particle->visualData && !visualData_.empty()) {
        particle->visualData = visualData_.back();
        visualData_.pop_back();
    }
    auto* data = static_cast<PURibbonTrailVisualData*>(particle->visualData);
    if (!data)
        return;
    // Moved before setVisible, so the trail meets the node at the particle's place, not where it
    // was last left.
    data->node->setPosition3D(particle->position);
    if (particle->particleType == PUParticle3D::PT_VISUAL && particle->ownDimensions) {
        // The chain a node follows with is the one the trail hands it, not the data's number.
        size_t chain = SIZE_MAX;
        if (data->visible)
            chain = trail_->getChainIndexForNode(data->node);
        else if (!trail_->getFreeChains().empty())
            chain = trail_->getFreeChains().back();
        if (chain < trail_->getNumberOfChains())
            trail_->setInitialWidth(chain, particle->width);
    }
    data->setVisible(true);
}

void PURibbonTrailRender::render(Renderer* renderer, const Mat4& transform,
                                 ParticleSystem3D* particleSystem) {
    auto* system = static_cast<PUParticleSystem3D*>(particleSystem);
    if (!visible_ || !trail_ || !system)
        return;
    // Unlike the beam, the trail also follows particles of the emitted pools, and a non-empty pool
    // map is enough to draw even with nothing active in it. The nodes are brought up to date
    // before the single draw at the end.
    bool draw = false;
    const ParticlePool& pool = system->getParticlePool();
    if (pool.getActiveDataSize() > 0) {
        for (Particle3D* particle : pool.getActiveParticleList())
            bringUpToDate(static_cast<PUParticle3D*>(particle));
        draw = true;
    }
    for (const auto* map :
         {&system->getEmittedEmitterParticlePool(), &system->getEmittedSystemParticlePool()}) {
        if (!map->empty())
            draw = true;
        for (const auto& entry : *map)
            for (Particle3D* particle : entry.second.getActiveParticleList())
                bringUpToDate(static_cast<PUParticle3D*>(particle));
    }
    if (draw)
        trail_->render(renderer, transform, system);
}

}  // namespace engine
