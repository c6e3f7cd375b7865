// Configuration: the process-wide store of what the engine knows about its build and its
// GPU: a dictionary of values (build keys at creation, "gl.*" keys once the GPU is queried)
// and typed capability flags read by the renderer and the texture code. No configuration
// file is read, so settings asked with a default always get that default. gatherGPUInfo
// needs the engine's GL context current; the rest is plain data. Main thread only.
#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace engine {

class EventCustom;

class Configuration : public Ref {
  public:
    static Configuration* getInstance();
    static void destroyInstance();

    ~Configuration() override;

    // Reads the GL strings, limits and extensions of the current context into the flags and
    // the dictionary. The samples limit is only asked of GL where the context has it (ES 3,
    // or a multisample extension), so an ES 2.0 context is left without a stray GL error.
    void gatherGPUInfo();

    // The dictionary's value for the key, or the caller's default when it has none.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);
    std::string getInfo() const;

    int getMaxTextureSize() const { return maxTextureSize_; }
    int getMaxTextureUnits() const { return maxTextureUnits_; }
    int getMaxSamplesAllowed() const { return maxSamplesAllowed_; }
    bool supportsNPOT() const { return supportsNPOT_; }
    bool supportsPVRTC() const { return supportsPVRTC_; }
    bool supportsATITC() const { return supportsATITC_; }
    bool supportsBGRA8888() const { return supportsBGRA8888_; }
    bool supportsDiscardFramebuffer() const { return supportsDiscardFramebuffer_; }
    bool supportsShareableVAO() const { return supportsShareableVAO_; }
    bool supportsOESDepth24() const { return supportsOESDepth24_; }
    bool supportsOESPackedDepthStencil() const { return supportsOESPackedDepthStencil_; }
    bool supportsOESMapBuffer() const { return supportsOESMapBuffer_; }
    // ETC1 and S3TC images are always decoded in software on this platform.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return false; }
    // Mapping is always used when vertex array objects are (both come with Mesa).
    bool supportsMapBuffer() const { return true; }
    bool checkForGLExtension(const std::string& searchName) const;

    int getMaxDirectionalLightsInShader() const { return maxDirLightInShader_; }
    int getMaxPointLightsInShader() const { return maxPointLightInShader_; }
    int getMaxSpotLightsInShader() const { return maxSpotLightInShader_; }
    int getAnimate3DQuality() const { return animate3DQuality_; }
    // What a loaded configuration sets (no file is read in this system); the lit 3D programs
    // take the counts when they are rebuilt.
    void setMaxLightsInShader(int directional, int point, int spot) {
        maxDirLightInShader_ = directional;
        maxPointLightInShader_ = point;
        maxSpotLightInShader_ = spot;
    }

    // Test hooks: forget the gathered GPU state, or force the vertex-array-object flag (the
    // renderer's paths without vertex array objects are otherwise unreachable on Mesa).
    void resetGPUInfo();
    void setSupportsShareableVAO(bool supported) { supportsShareableVAO_ = supported; }

  private:
    Configuration();
    bool init();

    int maxTextureSize_ = 0;
    bool supportsPVRTC_ = false;
    bool supportsETC1_ = false;
    bool supportsS3TC_ = false;
    bool supportsATITC_ = false;
    bool supportsNPOT_ = false;
    bool supportsBGRA8888_ = false;
    bool supportsDiscardFramebuffer_ = false;
    bool supportsShareableVAO_ = false;
    bool supportsOESMapBuffer_ = false;
    bool supportsOESDepth24_ = false;
    bool supportsOESPackedDepthStencil_ = false;
    int maxSamplesAllowed_ = 0;
    int maxTextureUnits_ = 0;
    std::string glExtensions_;
    int maxDirLightInShader_ = 1;
    int maxPointLightInShader_ = 1;
    int maxSpotLightInShader_ = 1;
    int animate3DQuality_ = 1;
    ValueMap valueDict_;
    EventCustom* loadedEvent_ = nullptr;  // owned; never dispatched in this system
};

}  // namespace engine
