/*
 * Holds the parts of a drawable mesh and turns them into a render command. Textures and the blend
 * function are stored on the mesh and passed to the material at once if there is one, otherwise
 * when setMaterial runs. The index data has to be set before the material, because setMaterial
 * builds the vertex attribute bindings from it. A change to the buffers, diffuse texture or
 * material goes through bindMeshCommand, which renews the command's material id. Each frame draw
 * fills the command, writes colour, bone palette and light uniforms into the pass states and
 * queues it.
 */
#include "engine/3d/Mesh.h"

#include <algorithm>

#include "engine/3d/Light.h"
#include "engine/3d/Skeleton3D.h"
#include "engine/platform/Configuration.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/MeshVertexData.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/VertexAttribBinding.h"
#include "engine/renderer/VertexIndexBuffer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Passed as the index type of each draw, so the index buffers must hold 16-bit indices.
constexpr GLenum kUnsignedShort = 0x1403;
// The key the transparent one-pixel texture is cached under.
const char* const kDummyTextureKey = "/dummyTexture";

// Looks in the cache first, so the image is built only when the key is not there yet. Gives null
// when there is no cache or the image cannot be made, so callers still have to allow for null.
Texture2D* dummyTexture() {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache)
        return nullptr;
    if (Texture2D* texture = cache->getTextureForKey(kDummyTextureKey))
        return texture;
    const unsigned char pixel[4] = {0, 0, 0, 0};
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixel, 4, 1, 1, 8, false))
        texture = cache->addImageWithKey(image, kDummyTextureKey);
    // Gives up the reference that came with new, whether or not the texture was made.
    image->release();
    return texture;
}

// Visits the passes of the material's current technique only, and does nothing without a material
// or technique.
template <typename Fn>
void forEachPass(Material* material, Fn fn) {
    if (!material || !material->getTechnique())
        return;
    for (Pass* pass : material->getTechnique()->getPasses())
        fn(pass);
}

// Scales channels from 0..255 to 0..1 and then by intensity, without clamping: a channel of 255 at
// intensity 2 gives 2.0.
Vec3 lightColor(const BaseLight* light) {
    const Color3B& c = light->getDisplayedColor();
    const float intensity = light->getIntensity();
    return Vec3(c.r / 255.0f * intensity, c.g / 255.0f * intensity, c.b / 255.0f * intensity);
}

// The translation sits in elements 12 to 14 of the matrix.
Vec3 worldPosition(const BaseLight* light) {
    const Mat4 m = light->getNodeToWorldTransform();
    return Vec3(m.m[12], m.m[13], m.m[14]);
}

// Takes its argument by value because normalize works in place.
Vec3 normalized(Vec3 v) {
    v.normalize();
    return v;
}

}  // namespace

// Indexed by the numeric value of TextureUsage, so the normal map's name must stay at the position
// of TextureUsage::NORMAL.
const std::string Mesh::samplerUniformNames[11] = {"", "", "", "", "", "", "", "u_normalTex", "", "", ""};

Mesh::Mesh() = default;

// There is no material yet, so bindMeshCommand returns early throughout this function; the first
// call that takes effect comes from setMaterial. The index data goes in before the skin so that
// setSkin has a box to transform.
Mesh* Mesh::create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin) {
    auto* mesh = new Mesh();
    mesh->bindMeshCommand();
    mesh->name_ = name;
    mesh->setMeshIndexData(indexData);
    mesh->setSkin(skin);
    mesh->autorelease();
    return mesh;
}

Mesh::~Mesh() {
    // A slot can hold null when even the dummy texture could not be made.
    for (auto& entry : textures_) {
        if (entry.second)
            entry.second->release();
    }
    if (skin_)
        skin_->release();
    if (meshIndexData_)
        meshIndexData_->release();
    if (material_)
        material_->release();
}

void Mesh::setMeshIndexData(MeshIndexData* indexData) {
    if (indexData == meshIndexData_)
        return;
    // Retaining the new data before releasing the old keeps it alive even if the old data held the
    // last reference to it.
    if (indexData)
        indexData->retain();
    if (meshIndexData_)
        meshIndexData_->release();
    meshIndexData_ = indexData;
    // The box and the command's material id both derive from the index data, so both are renewed.
    // With null data the two calls return early and the previous box stays.
    calculateAABB();
    bindMeshCommand();
}

void Mesh::setSkin(MeshSkin* skin) {
    if (skin == skin_)
        return;
    if (skin)
        skin->retain();
    if (skin_)
        skin_->release();
    skin_ = skin;
    // A skinned mesh's box is moved by its root bone, so a new skin means a new box.
    calculateAABB();
}

void Mesh::setTexture(const std::string& texPath) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    setTexture(cache ? cache->addImage(texPath) : nullptr, TextureUsage::DIFFUSE);
}

void Mesh::setTexture(Texture2D* texture) {
    setTexture(texture, TextureUsage::DIFFUSE);
}

void Mesh::setTexture(Texture2D* texture, TextureUsage usage) {
    if (!texture)
        texture = dummyTexture();
    // A reference into the map: the entry is created as null on first use and written through
    // below.
    Texture2D*& slot = textures_[usage];
    // Retain comes before release because the same texture may be set again, as setMaterial does;
    // releasing first could free it.
    if (texture)
        texture->retain();
    if (slot)
        slot->release();
    slot = texture;

    // The diffuse texture belongs to the pass and its GL name is part of the command's material
    // id, hence the rebind. The normal map is a plain uniform and needs none. Other usages are
    // only stored.
    if (usage == TextureUsage::DIFFUSE) {
        forEachPass(material_, [&](Pass* pass) { pass->setTexture(texture); });
        bindMeshCommand();
    } else if (usage == TextureUsage::NORMAL) {
        forEachPass(material_, [&](Pass* pass) {
            if (GLProgramState* state = pass->getGLProgramState())
                state->setUniformTexture(samplerUniformNames[static_cast<int>(TextureUsage::NORMAL)],
                                         texture);
        });
    }
}

Texture2D* Mesh::getTexture() const {
    return getTexture(TextureUsage::DIFFUSE);
}

Texture2D* Mesh::getTexture(TextureUsage usage) const {
    // Uses find rather than the index operator, so that asking for a usage does not add an empty
    // slot.
    const auto it = textures_.find(usage);
    return it == textures_.end() ? nullptr : it->second;
}

// Also does its work when given the material already set: bindings, textures and blending are
// applied again. Null drops the current material and leaves the stored textures and blend function
// for the next one.
void Mesh::setMaterial(Material* material) {
    if (material_ != material) {
        if (material)
            material->retain();
        if (material_)
            material_->release();
        material_ = material;
    }
    if (material_) {
        // Covers every technique, not just the current one, so that each pass already has its
        // binding if the technique is switched later.
        for (Technique* technique : material_->getTechniques()) {
            for (Pass* pass : technique->getPasses())
                pass->setVertexAttribBinding(
                    VertexAttribBinding::create(meshIndexData_, pass->getGLProgramState()));
        }
    }
    // Textures and blending set before the material arrive now. Copy first: setTexture writes the map.
    const std::vector<std::pair<TextureUsage, Texture2D*>> textures(textures_.begin(), textures_.end());
    for (const auto& [usage, texture] : textures)
        setTexture(texture, usage);
    // The mesh's blend function replaces the one in the material's state block. The flag starts
    // out true, so even the default value is written to the first material.
    if (blendDirty_)
        setBlendFunc(blend_);
    bindMeshCommand();
}

void Mesh::setGLProgramState(GLProgramState* glProgramState) {
    Material* material = Material::createWithGLProgramState(glProgramState);
    if (!material)
        return;
    // Has to happen before setMaterial, which releases the old material. The render states set on
    // the old block thus carry over to the new program.
    if (material_)
        material->setStateBlock(material_->getStateBlock());
    setMaterial(material);
}

GLProgramState* Mesh::getGLProgramState() const {
    if (!material_ || !material_->getTechnique())
        return nullptr;
    // The first pass of the current technique stands for the whole mesh; bindMeshCommand makes the
    // same choice.
    Pass* pass = material_->getTechnique()->getPassByIndex(0);
    return pass ? pass->getGLProgramState() : nullptr;
}

void Mesh::setBlendFunc(const BlendFunc& blendFunc) {
    if (blend_.src != blendFunc.src || blend_.dst != blendFunc.dst) {
        blendDirty_ = true;
        blend_ = blendFunc;
    }
    // Without a material the value just waits in blend_ until setMaterial applies it.
    if (material_ && material_->getStateBlock()) {
        material_->getStateBlock()->setBlendFunc(blend_);
        bindMeshCommand();
    }
}

void Mesh::setVisible(bool visible) {
    if (visible == visible_)
        return;
    // Written before the callback runs, so that a listener asking isVisible gets the new state.
    visible_ = visible;
    if (visibleChanged_)
        visibleChanged_();
}

// Derives the command's material id from the first pass's texture and program state and from the
// buffer names. It has to run again whenever one of these changes, or the command keeps an id for
// the old set. A missing texture or buffer counts as name 0.
void Mesh::bindMeshCommand() {
    if (!material_ || !meshIndexData_ || !material_->getTechnique())
        return;
    Pass* pass = material_->getTechnique()->getPassByIndex(0);
    if (!pass)
        return;
    const Texture2D* texture = pass->getTexture();
    const GLuint textureName = texture ? texture->getName() : 0;
    const VertexBuffer* vertexBuffer = meshIndexData_->getVertexBuffer();
    const IndexBuffer* indexBuffer = meshIndexData_->getIndexBuffer();
    meshCommand_.generateMaterialId(textureName, pass->getGLProgramState(),
                                    vertexBuffer ? vertexBuffer->getVBO() : 0,
                                    indexBuffer ? indexBuffer->getVBO() : 0, BlendFunc::ALPHA_PREMULTIPLIED);
    // Done at each bind, so culling or depth testing switched off on the state block comes back on
    // with the next rebind.
    if (RenderState::StateBlock* block = material_->getStateBlock()) {
        block->setCullFace(true);
        block->setDepthTest(true);
    }
}

// Starts from the box of the index data. With a skin, that box is carried along by the root bone's
// world matrix times its inverse bind pose, so it follows the root but not the movement of single
// limbs.
void Mesh::calculateAABB() {
    if (!meshIndexData_)
        return;
    aabb_ = meshIndexData_->getAABB();
    if (skin_ && skin_->getBoneCount() > 0) {
        // The skin's root: walk up from its first bone while the parent is still a skin bone.
        Bone3D* root = skin_->getBoneByIndex(0);
        auto isSkinBone = [&](const Bone3D* bone) {
            for (size_t i = 0; i < skin_->getBoneCount(); ++i) {
                if (skin_->getBoneByIndex(i) == bone)
                    return true;
            }
            return false;
        };
        // The first bone need not be the root. If it is a spine whose parent, the hips, is in the
        // skin, while the parent of the hips is not, the walk stops at the hips.
        while (root->getParentBone() && isSkinBone(root->getParentBone()))
            root = root->getParentBone();
        aabb_.transform(root->getWorldMat() * skin_->getInvBindPose(root));
    }
}

void Mesh::draw(Renderer* renderer, float globalZOrder, const Mat4& transform, uint32_t flags,
                unsigned int lightMask, const Vec4& color) {
    // A mesh without buffers (an empty sub-mesh) or without material has nothing to draw.
    if (!visible_ || !renderer || !material_ || !meshIndexData_ || !meshIndexData_->getIndexBuffer() ||
        !meshIndexData_->getVertexBuffer())
        return;

    // Either the mesh's own flag or the colour's alpha makes it transparent: with an alpha of 0.5
    // an opaque mesh takes this path too.
    const bool transparent = isTransparent_ || color.w < 1.0f;
    float order = globalZOrder;
    // The caller's z order is dropped here: a transparent mesh passed order 5 is queued at 0, with
    // the 3D flag added.
    if (transparent) {
        order = 0.0f;
        flags |= FLAGS_RENDER_AS_3D;
    }
    const IndexBuffer* indexBuffer = meshIndexData_->getIndexBuffer();
    meshCommand_.init(order, material_, meshIndexData_->getVertexBuffer()->getVBO(), indexBuffer->getVBO(),
                      meshIndexData_->getPrimitiveType(), kUnsignedShort, indexBuffer->getIndexNumber(),
                      transform, flags);
    RenderState::StateBlock* block = material_->getStateBlock();
    if (block)
        block->setDepthWrite(true);
    meshCommand_.setSkipBatching(transparent);
    meshCommand_.setTransparent(transparent);
    meshCommand_.set3D(true);
    // Blending follows transparency on each draw, so the stored blend function has no effect while
    // the mesh is opaque.
    if (block)
        block->setBlend(transparent);

    // The palette and light uniforms are applied when the command is drawn, which may be after the
    // skin, or this mesh, is gone (a skin replaced with the command queued; a mesh freed while
    // another that shares its state draws on): the states keep copies of them, never pointers.
    Scene* scene = Director::getInstance()->getRunningScene();
    forEachPass(material_, [&](Pass* pass) {
        GLProgramState* state = pass->getGLProgramState();
        if (!state)
            return;
        // Must come before setLightUniforms, which overwrites u_color for a mesh without normals.
        state->setUniformVec4("u_color", color);
        if (skin_)
            state->setUniformVec4vCopied("u_matrixPalette", skin_->getMatrixPaletteSize(),
                                         skin_->getMatrixPalette());
        if (scene && !scene->getLights().empty())
            setLightUniforms(pass, scene, color, lightMask);
    });
    // The command is a member queued by address. Drawing the same mesh again before the queue is
    // processed would overwrite the values of the first draw.
    renderer->addCommand(&meshCommand_);
}

// Sizes the arrays to the shader's limits and fills them with neutral values, a negative limit
// counting as 0. With a limit of 4 and one spot light, entries 1 to 3 stay black and add no light.
void Mesh::resetLightUniformValues() {
    const Configuration* conf = Configuration::getInstance();
    const auto d = static_cast<size_t>(std::max(0, conf->getMaxDirectionalLightsInShader()));
    const auto p = static_cast<size_t>(std::max(0, conf->getMaxPointLightsInShader()));
    const auto s = static_cast<size_t>(std::max(0, conf->getMaxSpotLightsInShader()));
    const Vec3 zero(0.0f, 0.0f, 0.0f);
    dirLightUniformColorValues_.assign(d, zero);
    dirLightUniformDirValues_.assign(d, zero);
    pointLightUniformColorValues_.assign(p, zero);
    pointLightUniformPositionValues_.assign(p, zero);
    pointLightUniformRangeInverseValues_.assign(p, 0.0f);
    spotLightUniformColorValues_.assign(s, zero);
    spotLightUniformPositionValues_.assign(s, zero);
    spotLightUniformDirValues_.assign(s, zero);
    spotLightUniformInnerAngleCosValues_.assign(s, 1.0f);
    spotLightUniformOuterAngleCosValues_.assign(s, 0.0f);
    spotLightUniformRangeInverseValues_.assign(s, 0.0f);
}

// Gathers the lights this mesh is subject to and copies them into the pass's state. Passes with
// normals get the full light arrays; the others get only a tinted u_color.
void Mesh::setLightUniforms(Pass* pass, Scene* scene, const Vec4& color, unsigned int lightMask) {
    GLProgramState* state = pass->getGLProgramState();
    if (!state)
        return;
    auto used = [&](const BaseLight* light) {
        // The flag and the mask must share a bit: LIGHT2 is 4, so mask 5 lets it through and mask
        // 3 does not.
        return light && light->isEnabled() &&
               (static_cast<unsigned int>(light->getLightFlag()) & lightMask) != 0;
    };
    const VertexAttribBinding* binding = pass->getVertexAttribBinding();
    // A pass without a binding counts as having no normals.
    const bool hasNormals =
        binding && (binding->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_NORMAL));

    if (hasNormals) {
        resetLightUniformValues();
        const size_t maxDir = dirLightUniformColorValues_.size();
        const size_t maxPoint = pointLightUniformColorValues_.size();
        const size_t maxSpot = spotLightUniformColorValues_.size();
        size_t d = 0;
        size_t p = 0;
        size_t s = 0;
        Vec3 ambient(0.0f, 0.0f, 0.0f);
        // Lights are taken in list order and those beyond a limit are dropped: with room for one
        // directional light, the first usable one in the list wins. Ambient lights have no limit,
        // as they add up to one colour.
        for (const BaseLight* light : scene->getLights()) {
            if (!used(light))
                continue;
            const Vec3 c = lightColor(light);
            switch (light->getLightType()) {
                case LightType::DIRECTIONAL:
                    if (d < maxDir) {
                        dirLightUniformColorValues_[d] = c;
                        // The world matrix may carry scale, so the direction is brought to unit
                        // length here.
                        dirLightUniformDirValues_[d] =
                            normalized(static_cast<const DirectionLight*>(light)->getDirectionInWorld());
                        ++d;
                    }
                    break;
                case LightType::POINT:
                    if (p < maxPoint) {
                        const auto* point = static_cast<const PointLight*>(light);
                        pointLightUniformColorValues_[p] = c;
                        pointLightUniformPositionValues_[p] = worldPosition(light);
                        // The inverse is what the uniform holds: a range of 5 becomes 0.2.
                        pointLightUniformRangeInverseValues_[p] = 1.0f / point->getRange();
                        ++p;
                    }
                    break;
                case LightType::SPOT:
                    if (s < maxSpot) {
                        const auto* spot = static_cast<const SpotLight*>(light);
                        spotLightUniformColorValues_[s] = c;
                        spotLightUniformPositionValues_[s] = worldPosition(light);
                        spotLightUniformDirValues_[s] = normalized(spot->getDirectionInWorld());
                        spotLightUniformInnerAngleCosValues_[s] = spot->getCosInnerAngle();
                        spotLightUniformOuterAngleCosValues_[s] = spot->getCosOuterAngle();
                        spotLightUniformRangeInverseValues_[s] = 1.0f / spot->getRange();
                        ++s;
                    }
                    break;
                case LightType::AMBIENT:
                    ambient += c;
                    break;
            }
        }
        // The whole array is sent, not just the entries in use, so lights from an earlier draw are
        // overwritten. A limit of 0 leaves no array to send.
        if (maxDir > 0) {
            state->setUniformVec3vCopied("u_DirLightSourceColor", static_cast<long>(maxDir),
                                         dirLightUniformColorValues_.data());
            state->setUniformVec3vCopied("u_DirLightSourceDirection", static_cast<long>(maxDir),
                                         dirLightUniformDirValues_.data());
        }
        if (maxPoint > 0) {
            state->setUniformVec3vCopied("u_PointLightSourceColor", static_cast<long>(maxPoint),
                                         pointLightUniformColorValues_.data());
            state->setUniformVec3vCopied("u_PointLightSourcePosition", static_cast<long>(maxPoint),
                                         pointLightUniformPositionValues_.data());
            state->setUniformFloatvCopied("u_PointLightSourceRangeInverse", static_cast<long>(maxPoint),
                                          pointLightUniformRangeInverseValues_.data());
        }
        if (maxSpot > 0) {
            const auto n = static_cast<long>(maxSpot);
            state->setUniformVec3vCopied("u_SpotLightSourceColor", n, spotLightUniformColorValues_.data());
            state->setUniformVec3vCopied("u_SpotLightSourcePosition", n,
                                         spotLightUniformPositionValues_.data());
            state->setUniformVec3vCopied("u_SpotLightSourceDirection", n, spotLightUniformDirValues_.data());
            state->setUniformFloatvCopied("u_SpotLightSourceInnerAngleCos", n,
                                          spotLightUniformInnerAngleCosValues_.data());
            state->setUniformFloatvCopied("u_SpotLightSourceOuterAngleCos", n,
                                          spotLightUniformOuterAngleCosValues_.data());
            state->setUniformFloatvCopied("u_SpotLightSourceRangeInverse", n,
                                          spotLightUniformRangeInverseValues_.data());
        }
        // Sent even when it is zero, so an ambient light that has gone does not linger in the
        // state.
        state->setUniformVec3("u_AmbientLightSourceColor", ambient);
        return;
    }

    // Without normals only ambient light counts, folded into the colour.
    Vec3 sum(0.0f, 0.0f, 0.0f);
    // Tells no ambient light apart from a black one. With none, u_color stays as draw set it; with
    // one of intensity 0, red, green and blue become 0.
    bool anyAmbient = false;
    for (const BaseLight* light : scene->getLights()) {
        if (!used(light) || light->getLightType() != LightType::AMBIENT)
            continue;
        const Color3B& c = light->getDisplayedColor();
        const float intensity = light->getIntensity();
        sum += Vec3(c.r * intensity, c.g * intensity, c.b * intensity);
        anyAmbient = true;
    }
    if (anyAmbient) {
        // The sum is still on the 0..255 scale. One ambient light of grey 128 at intensity 1 gives
        // about 0.5, halving the colour; alpha is left alone.
        sum *= 1.0f / 255.0f;
        state->setUniformVec4("u_color", Vec4(color.x * sum.x, color.y * sum.y, color.z * sum.z, color.w));
    }
}

}  // namespace engine
