// Skeletal animations read from model files: per bone (or node) name up to three key-frame curves
// (translation, rotation, scale), shared through a process-wide cache keyed by the file's full path
// and the animation's name. Key times are fractions of the animation (0 to 1). Main thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

struct Animation3DData;

// How a curve answers between two keys.
enum CurveEvaluation : int {
    EVALUATE_LINEAR = 0,
    EVALUATE_NEAREST = 1,
    EVALUATE_QUAT_SLERP = 2,
};

// Key-frame curve of N floats per key (3 for translation and scale, 4 for a quaternion x, y, z, w).
// Immutable once made.
template <int N>
class AnimationCurve : public Ref {
  public:
    static constexpr int kComponents = N;

    // Null when count is below 1 or an array is missing.
    static AnimationCurve* create(const float* keytime, const float* value, int count);
    // Writes N floats to dst (nothing for an unknown kind).
    void evaluate(float time, float* dst, int type) const;
    // The segment i with key[i] <= time <= key[i + 1], or -1 (possible only for keys out of order).
    int determineIndex(float time) const;

    int getCount() const { return count_; }
    float getStartTime() const { return keytime_.front(); }
    float getEndTime() const { return keytime_.back(); }

  private:
    AnimationCurve() = default;

    std::vector<float> value_;
    std::vector<float> keytime_;
    int count_ = 0;
    int componentSizeByte_ = N * 4;
};

extern template class AnimationCurve<3>;
extern template class AnimationCurve<4>;

// The curves of one bone or node; each retained, or null.
struct BoneCurve {
    AnimationCurve<3>* translateCurve = nullptr;
    AnimationCurve<4>* rotCurve = nullptr;
    AnimationCurve<3>* scaleCurve = nullptr;

    BoneCurve() = default;
    BoneCurve(const BoneCurve&) = delete;
    BoneCurve& operator=(const BoneCurve&) = delete;
    ~BoneCurve();
};

class Animation3D : public Ref {
  public:
    // The cached animation for the file's full path and the name (not autoreleased again), or a new
    // autoreleased one read from the file; null when the file or the animation cannot be read.
    static Animation3D* create(const std::string& filename, const std::string& animationName = "");
    ~Animation3D() override;

    bool initWithFile(const std::string& filename, const std::string& animationName);
    bool init(const Animation3DData& data);

    BoneCurve* getBoneCurveByName(const std::string& name) const;
    const std::unordered_map<std::string, BoneCurve*>& getBoneCurves() const { return boneCurves_; }
    float getDuration() const { return duration_; }

  public:
    Animation3D() = default;

  private:
    BoneCurve* curveFor(const std::string& name);

    std::unordered_map<std::string, BoneCurve*> boneCurves_;  // owned
    float duration_ = 0.0f;
};

// Process-wide cache of animations by "full path#name"; retains what it holds.
class Animation3DCache {
  public:
    static Animation3DCache* getInstance();
    // Releases every animation and drops the cache (tests start from an empty one).
    static void destroyInstance();

    Animation3D* getAnimation(const std::string& key) const;
    // Stores and retains the animation unless the key is present.
    void addAnimation(const std::string& key, Animation3D* animation);
    void removeAllAnimations();

  private:
    Animation3DCache() = default;
    ~Animation3DCache();

    std::unordered_map<std::string, Animation3D*> animations_;
};

}  // namespace engine
