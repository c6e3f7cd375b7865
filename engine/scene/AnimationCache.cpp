/*
 * Makes autoreleased animation frames and animations, and keeps named animations in a map owned by
 * one lazily created object. Lookups hand out plain pointers backed by the map's own reference, so
 * a caller that needs an animation beyond its removal, its replacement or destroyInstance must
 * retain it. Creating a frame or an animation answers null when memory runs out.
 */
#include "engine/scene/AnimationCache.h"

#include <new>

#include "engine/scene/SpriteFrame.h"

namespace engine {

namespace {
AnimationCache* g_animationCache = nullptr;
}

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr)
        return nullptr;
    auto* frame = new (std::nothrow) AnimationFrame();
    if (frame == nullptr)
        return nullptr;
    spriteFrame->retain();
    frame->spriteFrame_ = spriteFrame;
    frame->autorelease();
    return frame;
}

AnimationFrame::~AnimationFrame() {
    if (spriteFrame_ != nullptr)
        spriteFrame_->release();
}

Animation* Animation::create() {
    auto* animation = new (std::nothrow) Animation();
    if (animation != nullptr)
        animation->autorelease();
    return animation;
}

AnimationCache* AnimationCache::getInstance() {
    if (g_animationCache == nullptr)
        g_animationCache = new AnimationCache();
    return g_animationCache;
}

void AnimationCache::destroyInstance() {
    if (g_animationCache != nullptr)
        g_animationCache->release();
    // Clearing the pointer lets a later getInstance start a new, empty cache.
    g_animationCache = nullptr;
}

AnimationCache::~AnimationCache() {
    for (auto& entry : animations_)
        entry.second->release();
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : it->second;
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (animation == nullptr)
        return;
    // Retaining first matters when the same animation is added again under its name: if the map
    // holds the only reference, the count goes 1, 2, 1 instead of reaching zero.
    animation->retain();
    auto [it, inserted] = animations_.emplace(name, animation);
    if (!inserted) {
        it->second->release();
        it->second = animation;
    }
}

void AnimationCache::removeAnimation(const std::string& name) {
    auto it = animations_.find(name);
    if (it == animations_.end())
        return;
    it->second->release();
    animations_.erase(it);
}

}  // namespace engine
