/*
 * Holds the key-framed curves of 3D animations and samples them at a given time.
 * Animation3D::create first asks the cache, under the full path and animation name, and on a miss
 * loads the key lists through a Bundle3D; init turns them into one BoneCurve per name. Sampling
 * finds the two keys around the time and blends them, while times beyond either end get the end
 * key. The cache retains its animations, each animation deletes its bone curves, and those release
 * their component curves.
 */
#include "engine/3d/Animation3D.h"

#include <cmath>
#include <cstring>

#include "engine/3d/Bundle3D.h"
#include "engine/3d/Bundle3DData.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Quaternion.h"

namespace engine {

// ---- AnimationCurve

template <int N>
AnimationCurve<N>* AnimationCurve<N>::create(const float* keytime, const float* value, int count) {
    // Refusing an empty list guarantees at least one key, which evaluate relies on when it reads
    // the first and last.
    if (count < 1 || !keytime || !value)
        return nullptr;
    auto* curve = new AnimationCurve<N>();
    curve->keytime_.assign(keytime, keytime + count);
    // The values lie flat, N floats per key: five rotation keys need 20 floats. The times should
    // ascend, as the bisection depends on it.
    curve->value_.assign(value, value + static_cast<size_t>(count) * N);
    curve->count_ = count;
    curve->autorelease();
    return curve;
}

template <int N>
int AnimationCurve<N>::determineIndex(float time) const {
    // Bisection over the count - 1 segments; hi never reaches the last key, so key[mid + 1] is
    // always inside the array.
    int lo = 0;
    int hi = count_ - 2;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (keytime_[mid] <= time && time <= keytime_[mid + 1])
            return mid;
        if (time < keytime_[mid])
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

// dst must have room for N floats.
template <int N>
void AnimationCurve<N>::evaluate(float time, float* dst, int type) const {
    if (!dst)
        return;
    // Nothing is extrapolated: times up to the first key get its value, and a single key answers
    // for any time.
    if (count_ == 1 || time <= keytime_.front()) {
        std::memcpy(dst, value_.data(), componentSizeByte_);
        return;
    }
    if (time >= keytime_.back()) {
        std::memcpy(dst, value_.data() + static_cast<size_t>(count_ - 1) * N, componentSizeByte_);
        return;
    }
    const int index = determineIndex(time);
    if (index < 0) {
        // Keys out of order (or a NaN time) leave no segment; answer the first key rather than
        // reading before the arrays or leaving the destination unwritten.
        std::memcpy(dst, value_.data(), componentSizeByte_);
        return;
    }
    // An unknown type leaves dst as it was, though the end keys above are answered whatever the
    // type.
    if (type < EVALUATE_LINEAR || type > EVALUATE_QUAT_SLERP)
        return;
    const float span = keytime_[index + 1] - keytime_[index];
    // Keys at 0.2 and 0.6 with time 0.3 give t = 0.25, so a component going from 10 to 20 becomes
    // 12.5. Two keys at the same time would divide by zero; t = 0 takes the earlier one.
    const float t = span > 0.0f ? (time - keytime_[index]) / span : 0.0f;
    const float* from = value_.data() + static_cast<size_t>(index) * N;
    const float* to = from + N;
    switch (type) {
        case EVALUATE_LINEAR:
            for (int c = 0; c < N; ++c)
                dst[c] = from[c] + t * (to[c] - from[c]);
            break;
        case EVALUATE_NEAREST:
            // Exactly halfway still takes the earlier key.
            std::memcpy(dst, std::fabs(t) > 0.5f ? to : from, componentSizeByte_);
            break;
        case EVALUATE_QUAT_SLERP:
            // Slerp follows the arc between two rotations, so unit keys give a unit result, which
            // blending the components linearly would not. Values are stored in the order x, y, z,
            // w.
            if constexpr (N == 4) {
                const Quaternion qFrom(from[0], from[1], from[2], from[3]);
                const Quaternion qTo(to[0], to[1], to[2], to[3]);
                Quaternion result;
                if (t >= 0.0f)
                    Quaternion::slerp(qFrom, qTo, t, &result);
                else
                    Quaternion::slerp(qTo, qFrom, t, &result);
                dst[0] = result.x;
                dst[1] = result.y;
                dst[2] = result.z;
                dst[3] = result.w;
            } else {
                // Slerp means nothing for three components; interpolate linearly instead.
                for (int c = 0; c < N; ++c)
                    dst[c] = from[c] + t * (to[c] - from[c]);
            }
            break;
        default:
            break;
    }
}

// The template's members are defined in this source file, so other sources can link only against
// the sizes instantiated here; another N needs its own line.
template class AnimationCurve<3>;
template class AnimationCurve<4>;

// ---- BoneCurve

BoneCurve::~BoneCurve() {
    // Gives back the references storeCurve took.
    if (translateCurve)
        translateCurve->release();
    if (rotCurve)
        rotCurve->release();
    if (scaleCurve)
        scaleCurve->release();
}

// ---- Animation3D

namespace {

// Built on the resolved path, so different spellings of one file share an entry. initWithFile
// composes the same key by hand, and the two must stay alike or lookups would miss.
std::string cacheKey(const std::string& filename, const std::string& animationName) {
    return FileUtils::getInstance()->fullPathForFilename(filename) + "#" + animationName;
}

// Splits the keys into the two flat arrays create copies: two rotation keys become 2 times and 8
// values. The local vectors may therefore go when this returns.
template <int N, typename Key>
AnimationCurve<N>* curveFromKeys(const std::vector<Key>& keys) {
    std::vector<float> times;
    std::vector<float> values;
    times.reserve(keys.size());
    values.reserve(keys.size() * N);
    for (const auto& key : keys) {
        times.push_back(key.time);
        if constexpr (N == 3) {
            values.insert(values.end(), {key.value.x, key.value.y, key.value.z});
        } else {
            values.insert(values.end(), {key.value.x, key.value.y, key.value.z, key.value.w});
        }
    }
    return AnimationCurve<N>::create(times.data(), values.data(), static_cast<int>(keys.size()));
}

template <typename Curve>
void storeCurve(Curve*& slot, Curve* curve) {
    if (!curve)
        return;
    // A new curve is only autoreleased, so this reference is what keeps it. Retaining before the
    // release also covers storing the curve already in the slot.
    curve->retain();
    if (slot)
        slot->release();
    slot = curve;
}

}  // namespace

Animation3D* Animation3D::create(const std::string& filename, const std::string& animationName) {
    const std::string key = cacheKey(filename, animationName);
    // A cached animation comes back without an extra reference, just as a new one is autoreleased;
    // a caller that keeps it must retain it.
    if (Animation3D* cached = Animation3DCache::getInstance()->getAnimation(key))
        return cached;
    auto* animation = new Animation3D();
    if (animation->initWithFile(filename, animationName)) {
        animation->autorelease();
        return animation;
    }
    // Plain delete is right because a failed load has neither autoreleased the object nor put it
    // in the cache.
    delete animation;
    return nullptr;
}

Animation3D::~Animation3D() {
    for (auto& entry : boneCurves_)
        delete entry.second;
}

bool Animation3D::initWithFile(const std::string& filename, const std::string& animationName) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    Bundle3D* bundle = Bundle3D::createBundle();
    Animation3DData data;
    bool ok = false;
    if (bundle && bundle->load(fullPath) && bundle->loadAnimationData(animationName, &data)) {
        init(data);
        Animation3DCache::getInstance()->addAnimation(fullPath + "#" + animationName, this);
        ok = true;
    }
    // Reached on success and failure alike; the keys were loaded into the local data and copied
    // into curves, so nothing here needs the bundle any longer.
    if (bundle)
        Bundle3D::destroyBundle(bundle);
    return ok;
}

BoneCurve* Animation3D::curveFor(const std::string& name) {
    // operator[] adds a null slot for a new name, and the reference lets it be filled in place.
    // The translation, rotation and scale lists thus meet in one BoneCurve per name.
    BoneCurve*& curve = boneCurves_[name];
    if (!curve)
        curve = new BoneCurve();
    return curve;
}

// A name with an empty key list still gets a BoneCurve, with that component left null, so users
// must check each component before sampling it.
bool Animation3D::init(const Animation3DData& data) {
    duration_ = data.totalTime;
    for (const auto& [name, keys] : data.translationKeys) {
        BoneCurve* curve = curveFor(name);
        if (!keys.empty())
            storeCurve(curve->translateCurve, curveFromKeys<3>(keys));
    }
    for (const auto& [name, keys] : data.rotationKeys) {
        BoneCurve* curve = curveFor(name);
        if (!keys.empty())
            storeCurve(curve->rotCurve, curveFromKeys<4>(keys));
    }
    for (const auto& [name, keys] : data.scaleKeys) {
        BoneCurve* curve = curveFor(name);
        if (!keys.empty())
            storeCurve(curve->scaleCurve, curveFromKeys<3>(keys));
    }
    return true;
}

// The animation keeps ownership of the curve; an unknown name gives null and adds no entry.
BoneCurve* Animation3D::getBoneCurveByName(const std::string& name) const {
    const auto it = boneCurves_.find(name);
    return it == boneCurves_.end() ? nullptr : it->second;
}

// ---- Animation3DCache

namespace {
Animation3DCache* gAnimationCache = nullptr;
}

Animation3DCache* Animation3DCache::getInstance() {
    if (!gAnimationCache)
        gAnimationCache = new Animation3DCache();
    return gAnimationCache;
}

void Animation3DCache::destroyInstance() {
    delete gAnimationCache;
    // Cleared so that the next getInstance builds a fresh cache instead of returning the deleted
    // one.
    gAnimationCache = nullptr;
}

Animation3DCache::~Animation3DCache() {
    removeAllAnimations();
}

Animation3D* Animation3DCache::getAnimation(const std::string& key) const {
    const auto it = animations_.find(key);
    return it == animations_.end() ? nullptr : it->second;
}

void Animation3DCache::addAnimation(const std::string& key, Animation3D* animation) {
    // The first animation under a key stays; replacing it could release one that callers got from
    // getAnimation without retaining it.
    if (!animation || animations_.count(key))
        return;
    animation->retain();
    animations_.emplace(key, animation);
}

void Animation3DCache::removeAllAnimations() {
    // Only the cache's own references are given up, so an animation that a running action retains
    // lives on. Clearing the map afterwards drops pointers that may no longer be valid.
    for (auto& entry : animations_)
        entry.second->release();
    animations_.clear();
}

}  // namespace engine
