// libFuzzer target: a particle property list read into a particle system (modes, values, the
// embedded texture's base64, inflation and image decoding) and simulated for a few fixed steps.
// No GL: there is no texture cache, so no texture is made. Values must stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/PropertyList.h"
#include "engine/scene/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Value root;
    if (!engine::readPropertyList(data, size, &root) || root.getType() != engine::Value::Type::MAP)
        return 0;
    std::srand(1);
    auto* system = new engine::ParticleSystem();
    if (system->initWithDictionary(root.asValueMap(), "particles/")) {
        if (system->getAllocatedParticles() > engine::ParticleSystem::kMaxParticles ||
            !std::isfinite(system->getEmissionRate()))
            __builtin_trap();
        for (int step = 0; step < 4; ++step)
            system->update(0.25f);
        if (system->getParticleCount() > system->getAllocatedParticles())
            __builtin_trap();
    }
    system->release();
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
