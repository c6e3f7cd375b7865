/*
 * Keeps one prototype material per row of a fixed table and hands out copies of it. A request
 * turns the type and the skinned flag into a slot, builds the whole set if it is not there yet,
 * and clones the slot's entry, so the prototypes stay inside this code. The global array holds a
 * reference to each prototype until the set is released or built again, while a clone leaves
 * autoreleased and must be retained by whoever keeps it.
 */
#include "engine/3d/Sprite3DMaterial.h"

#include <array>
#include <new>

#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"

namespace engine {
namespace {

struct BuiltInRow {
    const char* program;
    Sprite3DMaterial::MaterialType type;
};

// Built in this order; the slot index is the row index.
enum Slot {
    kSkinUnlit,
    kSkinDiffuse,
    kDiffuse,
    kUnlit,
    kUnlitNoTex,
    kDiffuseNoTex,
    kBumpedDiffuse,
    kSkinBumpedDiffuse,
    kSlotCount
};

// The rows must stand in the order of Slot, since the set is filled by row index and read by
// enumerator. A row moved alone would hand out another type's program.
const BuiltInRow kRows[kSlotCount] = {
    {GLProgramCache::SHADER_3D_SKINPOSITION_TEXTURE, Sprite3DMaterial::MaterialType::UNLIT},
    {GLProgramCache::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE, Sprite3DMaterial::MaterialType::DIFFUSE},
    {GLProgramCache::SHADER_3D_POSITION_NORMAL_TEXTURE, Sprite3DMaterial::MaterialType::DIFFUSE},
    {GLProgramCache::SHADER_3D_POSITION_TEXTURE, Sprite3DMaterial::MaterialType::UNLIT},
    {GLProgramCache::SHADER_3D_POSITION, Sprite3DMaterial::MaterialType::UNLIT_NOTEX},
    {GLProgramCache::SHADER_3D_POSITION_NORMAL, Sprite3DMaterial::MaterialType::DIFFUSE_NOTEX},
    {GLProgramCache::SHADER_3D_POSITION_BUMPEDNORMAL_TEXTURE, Sprite3DMaterial::MaterialType::BUMPED_DIFFUSE},
    {GLProgramCache::SHADER_3D_SKINPOSITION_BUMPEDNORMAL_TEXTURE,
     Sprite3DMaterial::MaterialType::BUMPED_DIFFUSE},
};

std::array<Sprite3DMaterial*, kSlotCount> g_builtIn{};  // each retained

// Lets the set make materials through the protected constructor.
struct BuiltInMaterial : Sprite3DMaterial {
    // The material comes back without autorelease: the reference from new passes to the array, and
    // releaseBuiltInMaterials() drops it. When no program state can be made, type_ stays at its
    // default UNLIT.
    static Sprite3DMaterial* make(const BuiltInRow& row) {
        auto* material = new (std::nothrow) BuiltInMaterial();
        if (!material)
            return nullptr;
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(row.program);
        GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
        // A missing program leaves the material without a technique: its clones cannot draw.
        if (state && material->initWithGLProgramState(state))
            material->type_ = row.type;
        return material;
    }
    static Sprite3DMaterial* makeCopy() { return new (std::nothrow) BuiltInMaterial(); }
};

}  // namespace

Sprite3DMaterial* Sprite3DMaterial::createBuiltInMaterial(MaterialType type, bool skinned) {
    // One slot answers for the whole set, because the slots are filled and emptied together.
    if (!g_builtIn[kDiffuse])
        createBuiltInMaterials();
    Slot slot;
    switch (type) {
        case MaterialType::UNLIT:
            slot = skinned ? kSkinUnlit : kUnlit;
            break;
        case MaterialType::UNLIT_NOTEX:
            slot = kUnlitNoTex;
            break;
        case MaterialType::DIFFUSE:
            slot = skinned ? kSkinDiffuse : kDiffuse;
            break;
        case MaterialType::DIFFUSE_NOTEX:
            slot = kDiffuseNoTex;
            break;
        case MaterialType::BUMPED_DIFFUSE:
            slot = skinned ? kSkinBumpedDiffuse : kBumpedDiffuse;
            break;
        default:
            return nullptr;
    }
    return g_builtIn[slot] ? g_builtIn[slot]->clone() : nullptr;
}

void Sprite3DMaterial::createBuiltInMaterials() {
    // The old references are dropped before the slots are overwritten, or a rebuild would leak the
    // previous set.
    releaseBuiltInMaterials();
    for (int i = 0; i < kSlotCount; ++i)
        g_builtIn[static_cast<size_t>(i)] = BuiltInMaterial::make(kRows[i]);
}

void Sprite3DMaterial::releaseBuiltInMaterials() {
    for (Sprite3DMaterial*& material : g_builtIn) {
        if (material)
            material->release();
        material = nullptr;
    }
}

Sprite3DMaterial* Sprite3DMaterial::clone() const {
    Sprite3DMaterial* material = BuiltInMaterial::makeCopy();
    if (!material)
        return nullptr;
    cloneInto(material);
    for (const Technique* technique : techniques_) {
        Technique* copy = technique->clone();
        if (!copy)
            continue;
        copy->setParent(material);
        for (Pass* pass : copy->getPasses())
            pass->setParent(copy);
        // The explicit retain gives the list its own reference to the copied technique.
        material->techniques_.push_back(copy);
        copy->retain();
    }
    // The source's pointer refers to a technique of the source, so the copy finds its own by name.
    // This has to follow the loop that fills the list.
    material->currentTechnique_ =
        currentTechnique_ ? material->getTechniqueByName(currentTechnique_->getName()) : nullptr;
    material->type_ = type_;
    material->autorelease();
    return material;
}

}  // namespace engine
