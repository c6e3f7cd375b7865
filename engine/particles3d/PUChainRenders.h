// The beam and ribbon-trail renders: they draw their particles through a billboard chain.
// The beam draws a jittering strip from the technique to each visual particle; the ribbon
// trail draws a ribbon along each particle's recent path. Both lend per-particle visual data
// through the particle's visualData link and listen to their system for emission and expiry.
// Unpreparing clears every link to the data it destroys, so a restarted effect never reaches
// freed data.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/PUBillboardChain.h"
#include "engine/particles3d/PURender.h"
#include "engine/particles3d/PURibbonTrail.h"

namespace engine {

class Node;

class PUParticle3DBeamVisualData : public Ref {
  public:
    static constexpr size_t kMaxSegments = 100;
    PUParticle3DBeamVisualData(size_t index, PUBillboardChain* billboardChain)
        : chainIndex(index), billboardChain_(billboardChain) {}
    // Every element of the chain gets the width when visible and 0 otherwise.
    void setVisible(bool visible, float width);

    size_t chainIndex;
    Vec3 half[kMaxSegments];
    Vec3 destinationHalf[kMaxSegments];
    float timeSinceLastUpdate = 0.0f;

  private:
    PUBillboardChain* billboardChain_;  // the render's; not owned
};

class PURibbonTrailVisualData : public Ref {
  public:
    PURibbonTrailVisualData(Node* sceneNode, PURibbonTrail* ribbonTrail, size_t chainIndex)
        : node(sceneNode), trail(ribbonTrail), index(chainIndex) {}
    // Becoming visible adds the node to the trail; becoming invisible removes it.
    virtual void setVisible(bool isVisible);

    Node* node;  // a child of the render's holder node
    bool visible = false;
    PURibbonTrail* trail;  // the render's; not owned
    size_t index;
};

class PUBeamRender : public PURender, public PUListener {
  public:
    static PUBeamRender* create(const std::string& texFile = "");
    ~PUBeamRender() override;

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    void prepare() override;
    void unPrepare() override;
    void updateRender(PUParticle3D* particle, float deltaTime, bool firstParticle) override;
    PURender* clone() override;
    void particleEmitted(PUParticleSystem3D* particleSystem, PUParticle3D* particle) override;
    void particleExpired(PUParticleSystem3D* particleSystem, PUParticle3D* particle) override;
    void listenedSystemDestroyed(PUParticleSystem3D* particleSystem) override {
        if (listeningTo_ == particleSystem)
            listeningTo_ = nullptr;
    }

    void setUseVertexColours(bool use);
    bool isUseVertexColours() const { return useVertexColours_; }
    void setMaxChainElements(size_t count) { maxChainElements_ = count; }
    void setUpdateInterval(float interval) { updateInterval_ = interval; }
    void setDeviation(float deviation) { deviation_ = deviation; }
    void setNumberOfSegments(size_t count) {
        numberOfSegments_ = std::min(count, PUParticle3DBeamVisualData::kMaxSegments);
    }
    void setJump(bool jump) { jump_ = jump; }
    void setTexCoordDirection(PUBillboardChain::TexCoordDirection direction) {
        texCoordDirection_ = direction;
    }
    size_t getMaxChainElements() const { return maxChainElements_; }
    float getUpdateInterval() const { return updateInterval_; }
    float getDeviation() const { return deviation_; }
    size_t getNumberOfSegments() const { return numberOfSegments_; }
    bool isJump() const { return jump_; }
    PUBillboardChain::TexCoordDirection getTexCoordDirection() const { return texCoordDirection_; }
    PUBillboardChain* getBillboardChain() const { return billboardChain_.get(); }
    size_t getFreeVisualDataCount() const { return visualData_.size(); }

  private:
    PUBeamRender() : PURender(true) {}
    void destroyAll();

    std::string textureFile_;
    std::unique_ptr<PUBillboardChain> billboardChain_;
    std::vector<PUParticle3DBeamVisualData*> allVisualData_;  // owned (one reference each)
    std::vector<PUParticle3DBeamVisualData*> visualData_;     // the free ones
    size_t quota_ = 0;
    bool useVertexColours_ = false;
    size_t maxChainElements_ = 10;
    float updateInterval_ = 0.1f;
    float deviation_ = 300.0f;
    size_t numberOfSegments_ = 2;
    bool jump_ = false;
    PUBillboardChain::TexCoordDirection texCoordDirection_ = PUBillboardChain::TCD_V;
    PUParticleSystem3D* listeningTo_ = nullptr;
};

class PURibbonTrailRender : public PURender, public PUListener {
  public:
    static PURibbonTrailRender* create(const std::string& texFile = "");
    ~PURibbonTrailRender() override;

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    void prepare() override;
    void unPrepare() override;
    // Moves the trail once per pass (on the pass's first particle), however many particles.
    void updateRender(PUParticle3D* particle, float deltaTime, bool firstParticle) override;
    void notifyRescaled(const Vec3& scale) override;
    PURender* clone() override;
    void particleEmitted(PUParticleSystem3D* particleSystem, PUParticle3D* particle) override;
    void particleExpired(PUParticleSystem3D* particleSystem, PUParticle3D* particle) override;
    void listenedSystemDestroyed(PUParticleSystem3D* particleSystem) override {
        if (listeningTo_ == particleSystem)
            listeningTo_ = nullptr;
    }

    void setUseVertexColours(bool use) { useVertexColours_ = use; }
    void setMaxChainElements(size_t count) { maxChainElements_ = count; }
    void setTrailLength(float length) {
        trailLength_ = length;
        setLength_ = true;
    }
    void setTrailWidth(float width) {
        trailWidth_ = width;
        setWidth_ = true;
    }
    void setRandomInitialColour(bool random) { randomInitialColour_ = random; }
    void setInitialColour(const Vec4& colour) { initialColour_ = colour; }
    void setColourChange(const Vec4& colour) { colourChange_ = colour; }
    const Vec4& getInitialColour() const { return initialColour_; }
    const Vec4& getColourChange() const { return colourChange_; }
    PURibbonTrail* getTrail() const { return trail_.get(); }
    float getTrailLength() const { return trailLength_; }
    bool isTrailLengthSet() const { return setLength_; }

  private:
    PURibbonTrailRender() : PURender(false) {}
    void bringUpToDate(PUParticle3D* particle);
    void destroyAll();

    std::vector<PURibbonTrailVisualData*> allVisualData_;  // owned
    std::vector<PURibbonTrailVisualData*> visualData_;     // the free ones
    size_t quota_ = 0;
    std::unique_ptr<PURibbonTrail> trail_;
    bool useVertexColours_ = true;
    size_t maxChainElements_ = 10;
    float trailLength_ = 400.0f;
    float trailWidth_ = 5.0f;
    bool randomInitialColour_ = true;
    bool setLength_ = false;
    bool setWidth_ = false;
    Vec4 initialColour_{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 colourChange_{0.5f, 0.5f, 0.5f, 0.5f};
    Node* childNode_ = nullptr;  // retained while it exists
    std::string textureFile_;
    PUParticleSystem3D* listeningTo_ = nullptr;
};

}  // namespace engine
