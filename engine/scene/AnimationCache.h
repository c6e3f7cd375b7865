// AnimationCache: the process-wide registry of frame animations by name, read by
// Sprite::setFrameFromAnimation. An Animation is an ordered list of AnimationFrames, each holding a
// SpriteFrame (retained). The cache retains its animations.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"

namespace engine {

class SpriteFrame;

class AnimationFrame : public Ref {
  public:
    // Autoreleased; null for a null frame.
    static AnimationFrame* create(SpriteFrame* spriteFrame);
    ~AnimationFrame() override;
    SpriteFrame* getSpriteFrame() const { return spriteFrame_; }

  private:
    AnimationFrame() = default;
    SpriteFrame* spriteFrame_ = nullptr;  // retained
};

class Animation : public Ref {
  public:
    static Animation* create();
    void addFrame(AnimationFrame* frame) { frames_.pushBack(frame); }
    const Vector<AnimationFrame*>& getFrames() const { return frames_; }

  private:
    Animation() = default;
    Vector<AnimationFrame*> frames_;  // retained by the vector
};

class AnimationCache : public Ref {
  public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    // The animation under the name, or null.
    Animation* getAnimation(const std::string& name) const;
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);

  private:
    AnimationCache() { animations_.max_load_factor(1.0f); }
    ~AnimationCache() override;
    std::unordered_map<std::string, Animation*> animations_;  // each retained
};

}  // namespace engine
