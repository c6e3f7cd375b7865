/*
 * Simulates a particle emitter as a scene node. An init method sizes one memory block split into
 * parallel arrays, reads the settings from a dictionary and finds a texture by file name or from
 * embedded data. Each update then emits new particles through addParticles, ages all of them,
 * removes the dead, moves the rest by gravity or radius rules and hands over to
 * writeParticleQuads. Live particles fill the indices from 0 to particleCount_ - 1 in every array,
 * and emission, removal and movement all rely on that. Storage has to exist before anything is
 * emitted.
 */
#include "engine/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/Base64.h"
#include "engine/core/FileUtils.h"
#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/core/ZipUtils.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/ResourcePath.h"

namespace engine {

namespace {

constexpr float kParticleDegToRad = 0.017453292f;
constexpr float kParticleRadToDeg = 57.29578f;
// Must equal the number of arrays laid out in adopt: 17 floats, atlasIndex, then 8 floats for the
// two modes. An array added there without raising this would run past the end of the block.
constexpr int kParticleArrayCount = 26;

// With this argument order a NaN also comes out as 0, because the comparison inside std::max is
// false for it.
float clampUnit(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Returns a reference into the map or to the shared null value, so the map has to outlive its use.
// A missing key is no error: it reads as whatever the null value converts to.
const Value& particleValue(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}
float particleFloat(const ValueMap& map, const char* key) {
    return particleValue(map, key).asFloat();
}
int particleInt(const ValueMap& map, const char* key) {
    return particleValue(map, key).asInt();
}

// Change per second over a life; a particle without life dies at the next update and
// changes nothing before it (no division by zero).
float changePerSecond(float change, float timeToLive) {
    return timeToLive > 0.0f ? change / timeToLive : 0.0f;
}

// The decoded and inflated buffers are given back with std::free, so a unique_ptr with the default
// delete would not match them.
struct MallocFree {
    void operator()(unsigned char* p) const { std::free(p); }
};
using MallocBlock = std::unique_ptr<unsigned char, MallocFree>;

}  // namespace

// ---- ParticleArrays ----

std::size_t ParticleArrays::bytesFor(int n) {
    // At least one element per array is reserved, so a capacity of 0 still asks for 26 * 4 = 104
    // bytes, and 150 particles take 26 * 150 * 4 = 15600.
    return std::size_t(kParticleArrayCount) * std::size_t(std::max(n, 1)) * 4u;
}

// The old block goes first, so after a failure the arrays are empty.
// ParticleSystem::initWithCapacity allocates by itself instead, to keep the old storage when
// memory runs out.
bool ParticleArrays::init(int n) {
    release();
    if (n < 0)
        return false;
    void* block = std::malloc(bytesFor(n));
    if (block == nullptr)
        return false;
    adopt(block, n);
    return true;
}

// Takes ownership of the block, which must come from malloc, hold at least bytesFor(n) bytes and
// not be the one already owned, since release frees that one first.
void ParticleArrays::adopt(void* block, int n) {
    release();
    std::memset(block, 0, bytesFor(n));
    block_ = block;
    float* p = static_cast<float*>(block);
    // Has to use the same minimum of 1 as bytesFor, or the layout and the size of the block would
    // disagree.
    const std::size_t stride = std::size_t(std::max(n, 1));
    float** floats[] = {&posx,   &posy,      &startPosX,   &startPosY,     &colorR,      &colorG,
                        &colorB, &colorA,    &deltaColorR, &deltaColorG,   &deltaColorB, &deltaColorA,
                        &size,   &deltaSize, &rotation,    &deltaRotation, &timeToLive};
    // Each array starts one stride after the one before. With n = 150, posx is at element 0, posy
    // at 150 and timeToLive, the seventeenth, at 2400.
    for (float** f : floats) {
        *f = p;
        p += stride;
    }
    // The indices sit between the floats in a slot of the same size, which relies on unsigned int
    // and float both being 4 bytes wide.
    atlasIndex = reinterpret_cast<unsigned int*>(p);
    p += stride;
    float** modeFloats[] = {&dirX,   &dirY,       &radialAccel, &tangentialAccel, &angle, &degreesPerSecond,
                            &radius, &deltaRadius};
    for (float** f : modeFloats) {
        *f = p;
        p += stride;
    }
    count = n;
}

// Only block_ is freed, because the other pointers point into it. They are cleared so that none is
// left dangling, and since std::free accepts null, a call without a block is harmless.
void ParticleArrays::release() {
    std::free(block_);
    block_ = nullptr;
    float** all[] = {
        &posx,       &posy,        &startPosX,       &startPosY,     &colorR,           &colorG,
        &colorB,     &colorA,      &deltaColorR,     &deltaColorG,   &deltaColorB,      &deltaColorA,
        &size,       &deltaSize,   &rotation,        &deltaRotation, &timeToLive,       &dirX,
        &dirY,       &radialAccel, &tangentialAccel, &angle,         &degreesPerSecond, &radius,
        &deltaRadius};
    for (float** f : all)
        *f = nullptr;
    atlasIndex = nullptr;
    count = 0;
}

// ---- ParticleSystem ----

ParticleSystem::ParticleSystem() = default;

// Gives back the reference that setTexture took.
ParticleSystem::~ParticleSystem() {
    particleData_.release();
    if (texture_ != nullptr)
        texture_->release();
}

// The result ends up in ParticleArrays::adopt and is later passed to std::free, so storage from
// any other allocator would not do here.
void* ParticleSystem::mallocStorage(std::size_t bytes) {
    return std::malloc(bytes);
}
void* ParticleSystem::allocateStorage(std::size_t bytes) {
    return mallocStorage(bytes);
}

bool ParticleSystem::init() {
    return initWithCapacity(150);
}

// plistFile_ is set before the dictionary is read, because loadTexture uses it in its messages and
// in the cache key of an embedded image. The folder comes from the name as given, not from the
// full path: "fx/fire.plist" gives "fx/", and "fire.plist" gives an empty string.
bool ParticleSystem::initWithFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr)
        return false;
    plistFile_ = files->fullPathForFilename(plistFile);
    const ValueMap dictionary = files->getValueMapFromFile(plistFile_);
    const std::size_t slash = plistFile.rfind('/');
    const std::string dirname = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
    return initWithDictionary(dictionary, dirname);
}

// Brings the system to its default state with room for the clamped number of particles: -5 becomes
// 0, and anything above kMaxParticles becomes kMaxParticles. Blend function, modes and flags are
// reset here, so callers must apply their own settings afterwards.
bool ParticleSystem::initWithCapacity(int numberOfParticles) {
    const int n = std::clamp(numberOfParticles, 0, kMaxParticles);
    // Allocated before the old storage is let go, so a failure changes nothing.
    void* block = allocateStorage(ParticleArrays::bytesFor(n));
    if (block == nullptr)
        return false;
    particleData_.adopt(block, n);
    totalParticles_ = n;
    allocatedParticles_ = n;
    particleCount_ = 0;
    active_ = true;
    blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
    positionType_ = PositionType::FREE;
    emitterMode_ = Mode::GRAVITY;
    autoRemoveOnFinish_ = false;
    transformed_ = false;
    return true;
}

// Picks the rate that keeps the system full: 150 particles that live 3 seconds need 50 new ones
// per second. A life of zero or less, or one so short that the division overflows, gives 0, which
// update takes as no emission.
void ParticleSystem::updateEmissionRate() {
    const float rate = life_ > 0.0f ? static_cast<float>(totalParticles_) / life_ : 0.0f;
    emissionRate_ = std::isfinite(rate) ? rate : 0.0f;
}

// The order matters: initWithCapacity resets blend function and mode, so it comes first, and the
// texture comes after the blend function because setTexture may adjust it. A false result can
// leave the object partly configured, with its old storage already replaced.
bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname) {
    const int maxParticles = particleInt(dictionary, "maxParticles");
    if (!initWithCapacity(maxParticles))
        return false;
    configName_ = particleValue(dictionary, "configName").asString();
    angle_ = particleFloat(dictionary, "angle");
    angleVar_ = particleFloat(dictionary, "angleVariance");
    duration_ = particleFloat(dictionary, "duration");
    // Documents with a config name have the source factor read as a float and cut to an integer;
    // the others have it read as an integer directly. The destination factor is read as an integer
    // in both cases.
    blendFunc_.src =
        static_cast<GLenum>(configName_.empty() ? particleInt(dictionary, "blendFuncSource")
                                                : int(particleFloat(dictionary, "blendFuncSource")));
    blendFunc_.dst = static_cast<GLenum>(particleInt(dictionary, "blendFuncDestination"));
    startColor_ =
        Color4F(particleFloat(dictionary, "startColorRed"), particleFloat(dictionary, "startColorGreen"),
                particleFloat(dictionary, "startColorBlue"), particleFloat(dictionary, "startColorAlpha"));
    startColorVar_ = Color4F(particleFloat(dictionary, "startColorVarianceRed"),
                             particleFloat(dictionary, "startColorVarianceGreen"),
                             particleFloat(dictionary, "startColorVarianceBlue"),
                             particleFloat(dictionary, "startColorVarianceAlpha"));
    endColor_ =
        Color4F(particleFloat(dictionary, "finishColorRed"), particleFloat(dictionary, "finishColorGreen"),
                particleFloat(dictionary, "finishColorBlue"), particleFloat(dictionary, "finishColorAlpha"));
    endColorVar_ = Color4F(particleFloat(dictionary, "finishColorVarianceRed"),
                           particleFloat(dictionary, "finishColorVarianceGreen"),
                           particleFloat(dictionary, "finishColorVarianceBlue"),
                           particleFloat(dictionary, "finishColorVarianceAlpha"));
    startSize_ = particleFloat(dictionary, "startParticleSize");
    startSizeVar_ = particleFloat(dictionary, "startParticleSizeVariance");
    endSize_ = particleFloat(dictionary, "finishParticleSize");
    endSizeVar_ = particleFloat(dictionary, "finishParticleSizeVariance");
    setPosition(particleFloat(dictionary, "sourcePositionx"), particleFloat(dictionary, "sourcePositiony"));
    posVar_ = Vec2(particleFloat(dictionary, "sourcePositionVariancex"),
                   particleFloat(dictionary, "sourcePositionVariancey"));
    startSpin_ = particleFloat(dictionary, "rotationStart");
    startSpinVar_ = particleFloat(dictionary, "rotationStartVariance");
    endSpin_ = particleFloat(dictionary, "rotationEnd");
    endSpinVar_ = particleFloat(dictionary, "rotationEndVariance");

    const int mode = particleInt(dictionary, "emitterType");
    if (mode == 0) {
        emitterMode_ = Mode::GRAVITY;
        gravity_ = Vec2(particleFloat(dictionary, "gravityx"), particleFloat(dictionary, "gravityy"));
        speed_ = particleFloat(dictionary, "speed");
        speedVar_ = particleFloat(dictionary, "speedVariance");
        radialAccel_ = particleFloat(dictionary, "radialAcceleration");
        radialAccelVar_ = particleFloat(dictionary, "radialAccelVariance");
        tangentialAccel_ = particleFloat(dictionary, "tangentialAcceleration");
        tangentialAccelVar_ = particleFloat(dictionary, "tangentialAccelVariance");
        rotationIsDir_ = particleValue(dictionary, "rotationIsDir").asBool();
    } else if (mode == 1) {
        emitterMode_ = Mode::RADIUS;
        // Newer editors (they write a config name) store these three as integers.
        const bool integers = !configName_.empty();
        // A particle starts at maxRadius and moves towards minRadius, so the names in the document
        // describe size, not order.
        startRadius_ =
            integers ? float(particleInt(dictionary, "maxRadius")) : particleFloat(dictionary, "maxRadius");
        startRadiusVar_ = particleFloat(dictionary, "maxRadiusVariance");
        endRadius_ =
            integers ? float(particleInt(dictionary, "minRadius")) : particleFloat(dictionary, "minRadius");
        endRadiusVar_ = dictionary.count("minRadiusVariance") != 0
                            ? particleFloat(dictionary, "minRadiusVariance")
                            : 0.0f;
        rotatePerSecond_ = integers ? float(particleInt(dictionary, "rotatePerSecond"))
                                    : particleFloat(dictionary, "rotatePerSecond");
        rotatePerSecondVar_ = particleFloat(dictionary, "rotatePerSecondVariance");
    } else {
        return false;
    }
    life_ = particleFloat(dictionary, "particleLifespan");
    lifeVar_ = particleFloat(dictionary, "particleLifespanVariance");
    // Needs both totalParticles_ from initWithCapacity and the life_ read just above.
    updateEmissionRate();

    if (!loadTexture(dictionary, dirname))
        return false;
    // Used by update as a factor on movement or position, so the default of 1 changes nothing.
    yCoordFlipped_ = dictionary.count("yCoordFlipped") != 0 ? particleInt(dictionary, "yCoordFlipped") : 1;
    return true;
}

// Tries the named file first and the embedded data only if the system still has no texture. True
// does not promise a texture: a document without image data is accepted without one. False means
// that embedded data was present but gave no texture.
bool ParticleSystem::loadTexture(const ValueMap& dictionary, const std::string& dirname) {
    opacityModifyRGB_ = false;
    std::string textureName = particleValue(dictionary, "textureFileName").asString();
    const std::size_t slash = textureName.rfind('/');
    if (slash != std::string::npos) {
        // The caller's folder replaces the one in the document: with dirname "fx/", the name
        // "img/a.png" becomes "fx/a.png", while "fx/a.png" stays as it is.
        if (!dirname.empty() && dirname != textureName.substr(0, slash + 1))
            textureName = dirname + textureName.substr(slash + 1);
    } else if (!dirname.empty() && !textureName.empty()) {
        textureName = dirname + textureName;
    }
    // The directory is the caller's; what the file adds may not leave it (no absolute path, no
    // ".." step).
    const bool underDirname = !dirname.empty() && textureName.compare(0, dirname.size(), dirname) == 0;
    // Only the part after the caller's folder is checked, so that folder may itself be absolute.
    if (!textureName.empty() &&
        !isContainedRelativePath(underDirname ? textureName.substr(dirname.size()) : textureName)) {
        engineLog("ParticleSystem: texture path \"%s\" in %s leaves its folder; not loaded",
                  printableName(textureName).c_str(), particleDocument().c_str());
        // With the name empty the file lookup is skipped, but embedded image data still gets its
        // chance below.
        textureName.clear();
    }

    TextureCache* cache = Director::getInstance()->getTextureCache();
    FileUtils* files = FileUtils::getInstance();
    if (!textureName.empty() && cache != nullptr && files != nullptr) {
        // A missing file is not final here, since embedded data may follow, so the popup is turned
        // off for this one lookup and the earlier setting is put back.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        Texture2D* texture = cache->addImage(textureName);
        files->setPopupNotify(notify);
        if (texture != nullptr)
            setTexture(texture);
    }
    if (texture_ != nullptr)
        return true;

    // The embedded form is unpacked in three steps: base64 text to compressed bytes, those to
    // image file bytes, and those to an Image.
    const std::string text = particleValue(dictionary, "textureImageData").asString();
    if (text.empty()) {
        // No image data to fall back on. A file that is there but does not decode was logged by
        // the image loader; a missing one is said here.
        if (!textureName.empty() && files != nullptr && files->fullPathForFilename(textureName).empty())
            engineLog("ParticleSystem: texture %s of %s not found; the system has no texture",
                      printableName(textureName).c_str(), particleDocument().c_str());
        return true;
    }
    // Embedded image data that cannot be used refuses the whole system, with the reason.
    auto refuseEmbedded = [this](const char* why) {
        engineLog("ParticleSystem: embedded texture of %s refused: %s", particleDocument().c_str(), why);
        return false;
    };
    unsigned char* decodedRaw = nullptr;
    const std::size_t decodedLength =
        base64DecodeAlloc(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &decodedRaw);
    // Owned from here on, so each early return below frees the buffer.
    MallocBlock decoded(decodedRaw);
    if (decoded == nullptr || decodedLength == 0)
        return refuseEmbedded("not base64");
    unsigned char* inflatedRaw = nullptr;
    // The last argument bounds the output, as a small compressed input can otherwise expand to a
    // huge buffer.
    const std::size_t inflatedLength = ZipUtils::inflateMemoryWithHint(
        decoded.get(), decodedLength, &inflatedRaw, ZipUtils::kDefaultInflateHint, kMaxEmbeddedImageBytes);
    MallocBlock inflated(inflatedRaw);
    if (inflated == nullptr || inflatedLength == 0)
        return refuseEmbedded("does not inflate, or inflates past the image limit");
    auto* image = new Image();
    const bool decodedImage =
        image->initWithImageData(inflated.get(), static_cast<std::int64_t>(inflatedLength));
    Texture2D* texture = nullptr;
    // The key starts with the document's path, so embedded images with the same name in two
    // documents stay apart in the cache.
    if (decodedImage && cache != nullptr)
        texture = cache->addImageWithKey(image, plistFile_ + textureName);
    // Drops the reference from new before the results are checked, so that no return below leaks
    // the image.
    image->release();
    if (!decodedImage)
        return refuseEmbedded("not an image");
    if (texture == nullptr)
        return false;  // no texture cache: nothing the file did
    setTexture(texture);
    return true;
}

std::string ParticleSystem::particleDocument() const {
    return plistFile_.empty() ? std::string("a particle dictionary") : printableName(plistFile_);
}

// Advances a 16-bit generator and returns a value from -1 up to, but not including, 1. The low 15
// bits of the state become the top mantissa bits of a float between 2 and 4, and 3 is subtracted.
// Bits 0 give 2 - 3 = -1, bits 0x4000 give 3 - 3 = 0, and 0x7FFF gives about 0.99994.
float ParticleSystem::nextRandom(uint16_t* state) {
    *state = static_cast<uint16_t>(*state * 33797u + 1u);
    const uint32_t bits = 0x40000000u | (uint32_t(*state & 0x7FFFu) << 8);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value - 3.0f;
}

// Fills the slots just behind the live particles, one property at a time. Each value is a base
// plus its variance times a random number from -1 to 1, so a life of 3 with variance 1 falls
// between 2 and 4.
void ParticleSystem::addParticles(int count) {
    if (paused_ || count <= 0)
        return;
    // Never beyond the storage, whatever the total says.
    count = std::min(count, allocatedParticles_ - particleCount_);
    if (count <= 0)
        return;
    // std::rand is called once per batch and only seeds the local generator, which supplies all
    // the draws below.
    uint16_t state = static_cast<uint16_t>(std::rand() & 0xFFFF);
    auto r = [&state] { return nextRandom(&state); };
    ParticleArrays& p = particleData_;
    const int start = particleCount_;
    const int end = start + count;
    particleCount_ = end;

    // Lifetimes come first because every change per second below divides by them. A negative
    // result becomes 0, and such a particle is removed by the next update.
    for (int i = start; i < end; ++i)
        p.timeToLive[i] = std::max(0.0f, life_ + lifeVar_ * r());
    for (int i = start; i < end; ++i)
        p.posx[i] = sourcePosition_.x + posVar_.x * r();
    for (int i = start; i < end; ++i)
        p.posy[i] = sourcePosition_.y + posVar_.y * r();

    float* colors[] = {p.colorR, p.colorG, p.colorB, p.colorA};
    float* deltas[] = {p.deltaColorR, p.deltaColorG, p.deltaColorB, p.deltaColorA};
    const float starts[] = {startColor_.r, startColor_.g, startColor_.b, startColor_.a};
    const float startVars[] = {startColorVar_.r, startColorVar_.g, startColorVar_.b, startColorVar_.a};
    const float ends[] = {endColor_.r, endColor_.g, endColor_.b, endColor_.a};
    const float endVars[] = {endColorVar_.r, endColorVar_.g, endColorVar_.b, endColorVar_.a};
    for (int c = 0; c < 4; ++c)
        for (int i = start; i < end; ++i)
            colors[c][i] = clampUnit(starts[c] + startVars[c] * r());
    // The end colours go into the deltas first, then become changes per second.
    for (int c = 0; c < 4; ++c)
        for (int i = start; i < end; ++i)
            deltas[c][i] = clampUnit(ends[c] + endVars[c] * r());
    // Needs the start colours and the lifetimes already in place. Going from 0.2 to 0.8 over 2
    // seconds gives 0.3 per second.
    for (int c = 0; c < 4; ++c)
        for (int i = start; i < end; ++i)
            deltas[c][i] = changePerSecond(deltas[c][i] - colors[c][i], p.timeToLive[i]);

    for (int i = start; i < end; ++i)
        p.size[i] = std::max(0.0f, startSize_ + startSizeVar_ * r());
    // This value of endSize_ is a marker, not a size: the particle keeps its starting size for
    // life.
    if (endSize_ == kStartSizeEqualToEndSize) {
        std::fill(p.deltaSize + start, p.deltaSize + end, 0.0f);
    } else {
        for (int i = start; i < end; ++i) {
            const float endSize = std::max(0.0f, endSize_ + endSizeVar_ * r());
            p.deltaSize[i] = changePerSecond(endSize - p.size[i], p.timeToLive[i]);
        }
    }
    for (int i = start; i < end; ++i)
        p.rotation[i] = startSpin_ + startSpinVar_ * r();
    for (int i = start; i < end; ++i) {
        const float endSpin = endSpin_ + endSpinVar_ * r();
        p.deltaRotation[i] = changePerSecond(endSpin - p.rotation[i], p.timeToLive[i]);
    }

    // Notes where the emitter was when the particle was born; the movement in update leaves it
    // alone. FREE uses world space, RELATIVE the node's own position, and any other type keeps the
    // default Vec2.
    Vec2 origin;
    if (positionType_ == PositionType::FREE)
        origin = convertToWorldSpace(Vec2::ZERO);
    else if (positionType_ == PositionType::RELATIVE)
        origin = position_;
    std::fill(p.startPosX + start, p.startPosX + end, origin.x);
    std::fill(p.startPosY + start, p.startPosY + end, origin.y);

    // Only the arrays of the current mode are filled. Particles already alive would have no proper
    // values for the other one, so the mode should not change under them.
    if (emitterMode_ == Mode::GRAVITY) {
        for (int i = start; i < end; ++i)
            p.radialAccel[i] = radialAccel_ + radialAccelVar_ * r();
        for (int i = start; i < end; ++i)
            p.tangentialAccel[i] = tangentialAccel_ + tangentialAccelVar_ * r();
        // Angle and speed become a velocity: 90 degrees at speed 100 gives about (0, 100).
        for (int i = start; i < end; ++i) {
            const float a = (angle_ + angleVar_ * r()) * kParticleDegToRad;
            const float s = speed_ + speedVar_ * r();
            p.dirX[i] = std::cos(a) * s;
            p.dirY[i] = std::sin(a) * s;
            // Replaces the start spin set above. The sign is turned, so a particle heading
            // straight up gets -90 degrees.
            if (rotationIsDir_)
                p.rotation[i] = -std::atan2(p.dirY[i], p.dirX[i]) * kParticleRadToDeg;
        }
    } else {
        for (int i = start; i < end; ++i)
            p.radius[i] = startRadius_ + startRadiusVar_ * r();
        for (int i = start; i < end; ++i)
            p.angle[i] = (angle_ + angleVar_ * r()) * kParticleDegToRad;
        // Holds radians per second despite the array's name, and p.angle holds radians too; update
        // adds one to the other without converting.
        for (int i = start; i < end; ++i)
            p.degreesPerSecond[i] = (rotatePerSecond_ + rotatePerSecondVar_ * r()) * kParticleDegToRad;
        if (endRadius_ == kStartRadiusEqualToEndRadius) {
            std::fill(p.deltaRadius + start, p.deltaRadius + end, 0.0f);
        } else {
            for (int i = start; i < end; ++i) {
                const float endRadius = endRadius_ + endRadiusVar_ * r();
                p.deltaRadius[i] = changePerSecond(endRadius - p.radius[i], p.timeToLive[i]);
            }
        }
    }
}

// Works in a fixed order: emit, age, remove, move, recolour and resize, then write the quads. New
// particles are aged and moved by the full dt in the call that creates them.
void ParticleSystem::update(float dt) {
    if (active_ && emissionRate_ != 0.0f && std::isfinite(emissionRate_)) {
        // This is the time between two particles, not a rate: 50 per second gives 0.02 seconds.
        const float rate = 1.0f / emissionRate_;
        // Time is not saved up while the system is full; otherwise a burst would follow as soon as
        // places came free.
        if (particleCount_ < totalParticles_) {
            emitCounter_ += dt;
            if (emitCounter_ < 0.0f)
                emitCounter_ = 0.0f;
        }
        const float wanted = std::min(float(totalParticles_ - particleCount_), emitCounter_ / rate);
        // The fraction is cut off and its time stays in emitCounter_. With 0.05 seconds saved and
        // 0.02 per particle, 2.5 becomes 2 particles and about 0.01 seconds carry over. The test
        // keeps infinite values away from the cast, where they would be undefined behaviour.
        const int n = wanted > 0.0f && std::isfinite(wanted) ? static_cast<int>(wanted) : 0;
        addParticles(n);
        emitCounter_ -= rate * float(n);
        elapsed_ += dt;
        if (elapsed_ <= 0.0f)
            elapsed_ = 0.0f;
        // Checked after emitting, so the batch of this step is still born. Only emission ends;
        // living particles run out their time.
        if (duration_ != kDurationInfinity && duration_ < elapsed_)
            stopSystem();
    }

    ParticleArrays& p = particleData_;
    for (int i = 0; i < particleCount_; ++i)
        p.timeToLive[i] -= dt;

    // Dead particles take the last live one's data; order is not kept.
    for (int i = 0; i < particleCount_; ++i) {
        if (p.timeToLive[i] > 0.0f)
            continue;
        const int last = particleCount_ - 1;
        if (i != last) {
            // Has to name every float array that adopt lays out. One left out would leave the
            // moved particle with the dead one's value.
            float* arrays[] = {p.posx,
                               p.posy,
                               p.startPosX,
                               p.startPosY,
                               p.colorR,
                               p.colorG,
                               p.colorB,
                               p.colorA,
                               p.deltaColorR,
                               p.deltaColorG,
                               p.deltaColorB,
                               p.deltaColorA,
                               p.size,
                               p.deltaSize,
                               p.rotation,
                               p.deltaRotation,
                               p.timeToLive,
                               p.dirX,
                               p.dirY,
                               p.radialAccel,
                               p.tangentialAccel,
                               p.angle,
                               p.degreesPerSecond,
                               p.radius,
                               p.deltaRadius};
            for (float* a : arrays)
                a[i] = a[last];
            p.atlasIndex[i] = p.atlasIndex[last];
        }
        --particleCount_;
        // The slot now holds the former last particle, which has not been tested yet, so the same
        // index is visited again. If index 0 of three dies, index 2 moves to 0, the count drops to
        // 2 and 0 is checked once more.
        --i;
        // Reached only when a removal empties the system, so one that has not emitted anything yet
        // is not taken out of the tree.
        if (particleCount_ == 0 && autoRemoveOnFinish_) {
            unscheduleUpdate();
            // The parent may hold the last reference: keep this node alive until the caller
            // (the scheduler, or whoever called update) is done with it.
            retain();
            autorelease();
            if (parent_ != nullptr)
                parent_->removeChild(this, true);
            // Leaves at once, as the node may already be out of the tree and there are no
            // particles left to move or draw.
            return;
        }
    }

    if (emitterMode_ == Mode::GRAVITY) {
        const float flip = static_cast<float>(yCoordFlipped_);
        for (int i = 0; i < particleCount_; ++i) {
            Vec2 u;
            const float x = p.posx[i];
            const float y = p.posy[i];
            const float length = std::sqrt(x * x + y * y);
            // At the origin, or so near it that the length is practically zero, there is no
            // direction to divide out, so radial and tangential acceleration are left out.
            if ((x != 0.0f || y != 0.0f) && length >= 2e-37f)
                u = Vec2(x / length, y / length);
            // The tangential direction is the radial one turned by 90 degrees. At (3, 4) the
            // radial unit vector is (0.6, 0.8), so a radial acceleration of 10 adds (6, 8) and a
            // tangential one of 10 adds (-8, 6).
            const float ax = u.x * p.radialAccel[i] - u.y * p.tangentialAccel[i] + gravity_.x;
            const float ay = u.y * p.radialAccel[i] + u.x * p.tangentialAccel[i] + gravity_.y;
            // Velocity changes before position, so this step already moves with the new velocity.
            p.dirX[i] += ax * dt;
            p.dirY[i] += ay * dt;
            p.posx[i] += p.dirX[i] * dt * flip;
            p.posy[i] += p.dirY[i] * dt * flip;
        }
    } else {
        // Angle and radius advance first, and the position is then computed afresh from them, so
        // no position error builds up in this mode. The minus signs put angle 0 at (-radius, 0).
        for (int i = 0; i < particleCount_; ++i)
            p.angle[i] += p.degreesPerSecond[i] * dt;
        for (int i = 0; i < particleCount_; ++i)
            p.radius[i] += p.deltaRadius[i] * dt;
        for (int i = 0; i < particleCount_; ++i)
            p.posx[i] = -std::cos(p.angle[i]) * p.radius[i];
        for (int i = 0; i < particleCount_; ++i)
            p.posy[i] = -std::sin(p.angle[i]) * p.radius[i] * static_cast<float>(yCoordFlipped_);
    }

    float* colors[] = {p.colorR, p.colorG, p.colorB, p.colorA};
    float* deltas[] = {p.deltaColorR, p.deltaColorG, p.deltaColorB, p.deltaColorA};
    // No clamp is needed: both ends were clamped at birth, and a particle is removed before its
    // change could carry it past the end colour, apart from rounding.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < particleCount_; ++i)
            colors[c][i] += deltas[c][i] * dt;
    for (int i = 0; i < particleCount_; ++i)
        p.size[i] = std::max(0.0f, p.size[i] + p.deltaSize[i] * dt);
    for (int i = 0; i < particleCount_; ++i)
        p.rotation[i] += p.deltaRotation[i] * dt;

    // Runs for hidden systems too; only afterUpdate depends on visibility. transformed_ is cleared
    // afterwards, so the quad code still sees whether scale or rotation was set since the last
    // update.
    writeParticleQuads();
    transformed_ = false;
    if (visible_)
        afterUpdate();
}

// Removes nothing itself. With no time left, the old particles are dropped by the next update, and
// until then they still count and take up places.
void ParticleSystem::resetSystem() {
    active_ = true;
    elapsed_ = 0.0f;
    std::fill(particleData_.timeToLive, particleData_.timeToLive + particleCount_, 0.0f);
}

// Living particles carry on. Clearing emitCounter_ keeps a later restart from emitting for time
// saved before the stop.
void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = duration_;
    emitCounter_ = 0.0f;
}

void ParticleSystem::onEnter() {
    const RefPtr<ParticleSystem> hold = holdWhileAlive(this);  // the callbacks below may remove it
    Node::onEnter();
    // After the updates of priority 0 and below, so emitters follow nodes moved this frame.
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// This and the next three setters mark the change before passing it on; update clears the mark
// once the quads are written.
void ParticleSystem::setScaleX(float scaleX) {
    transformed_ = true;
    Node::setScaleX(scaleX);
}
void ParticleSystem::setScaleY(float scaleY) {
    transformed_ = true;
    Node::setScaleY(scaleY);
}
void ParticleSystem::setScale(float scale) {
    transformed_ = true;
    Node::setScale(scale);
}
void ParticleSystem::setRotation(float rotation) {
    transformed_ = true;
    Node::setRotation(rotation);
}

// Holds one reference to the current texture, and null clears it. The new one is retained before
// the old one is released, in case the old one held the last reference to it.
void ParticleSystem::setTexture(Texture2D* texture) {
    if (texture_ == texture)
        return;
    if (texture != nullptr)
        texture->retain();
    if (texture_ != nullptr)
        texture_->release();
    texture_ = texture;
    updateBlendFunc();
}

// The value set here may not stay: updateBlendFunc can replace it to suit the texture.
void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    if (blendFunc_ != blendFunc) {
        blendFunc_ = blendFunc;
        updateBlendFunc();
    }
}

// Matches the premultiplied blend function to the texture: if the texture has premultiplied alpha,
// opacityModifyRGB_ is set, otherwise the function becomes the non-premultiplied one. Other blend
// functions stay as they are. Without a texture the decision waits until setTexture calls this
// again.
void ParticleSystem::updateBlendFunc() {
    if (texture_ == nullptr)
        return;
    opacityModifyRGB_ = false;
    if (blendFunc_ == BlendFunc::ALPHA_PREMULTIPLIED) {
        if (texture_->hasPremultipliedAlpha())
            opacityModifyRGB_ = true;
        else
            blendFunc_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

bool ParticleSystem::isBlendAdditive() const {
    return blendFunc_ == BlendFunc{GL_SRC_ALPHA, GL_ONE};
}

// Turning it off does not bring back the earlier function but picks one by the texture. With no
// texture it takes the premultiplied one, which updateBlendFunc can still correct when a texture
// is set.
void ParticleSystem::setBlendAdditive(bool additive) {
    if (additive)
        blendFunc_ = BlendFunc{GL_SRC_ALPHA, GL_ONE};
    else if (texture_ != nullptr && !texture_->hasPremultipliedAlpha())
        blendFunc_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    else
        blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
}

}  // namespace engine
