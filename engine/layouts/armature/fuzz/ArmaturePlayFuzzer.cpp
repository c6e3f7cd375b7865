// libFuzzer target: json armature data built and played. The bytes go to the json reader; every
// armature it registers is created (nested armature displays included), each of its movements is
// played for a few frames, and a jump to a frame is made, so colours, keyframe indices, easing
// and bone chains from the file reach the tweens and the bone transforms. Armatures need shader
// programs, so a small headless GL context is made once; without one, inputs are only read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/layouts/armature/Armature.h"
#include "engine/layouts/armature/ArmatureAnimation.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/armature/DataReaderHelper.h"
#include "engine/platform/fuzz/FuzzGLContext.h"

namespace {

constexpr int kFramesPerMovement = 12;
constexpr std::size_t kMaxArmatures = 8;

void play(authoring::Armature* armature) {
    authoring::ArmatureAnimation* animation = armature->getAnimation();
    if (animation == nullptr)
        return;
    const ptrdiff_t movements = animation->getMovementCount();
    for (ptrdiff_t i = 0; i < movements && i < 16; ++i) {
        animation->playWithIndex(static_cast<int>(i));
        for (int frame = 0; frame < kFramesPerMovement; ++frame)
            armature->update(1.0f / 60.0f);
        animation->gotoAndPlay(3);
        armature->update(1.0f / 60.0f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    authoring::DataInfo info;
    info.filename = "fuzz.json";
    authoring::DataReaderHelper::addDataFromJson(std::string(reinterpret_cast<const char*>(data), size),
                                                 info);
    if (engine::fuzzGLContextReady()) {
        std::vector<std::string> names;
        for (const auto& entry : authoring::ArmatureDataManager::getInstance()->getArmatureDatas()) {
            if (names.size() < kMaxArmatures)
                names.push_back(entry.first);
        }
        for (const std::string& name : names) {
            if (authoring::Armature* armature = authoring::Armature::create(name))
                play(armature);
            engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
    authoring::ArmatureDataManager::destroyInstance();
    return 0;
}
