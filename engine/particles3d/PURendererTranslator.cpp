/*
 * Builds a quad render from a renderer object in a parsed particle script and attaches it to the
 * technique that encloses it. The technique's material name is looked up first, because the
 * texture path is needed to create the render; the script's properties then adjust the render,
 * followed by the material's depth and blend settings. A property that is malformed or has an
 * unknown value is passed over and the render keeps its earlier setting. The technique must
 * already be in the parent node's context and have its material name when translate runs.
 */
#include "engine/particles3d/PURendererTranslator.h"

#include "engine/core/Log.h"
#include "engine/particles3d/PUMaterialCache.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PURender.h"

namespace engine {

// Resolves a texture against a textures folder beside the script's own folder:
// "fx/scripts/fire.pu" with "a/smoke.png" gives "fx/textures/a/smoke.png". When the script path
// has fewer than two folder separators, the result starts at "textures/". An empty result means
// the name was refused.
std::string PURendererTranslator::textureFileFor(const std::string& scriptFile, const std::string& texture) {
    if (texture.empty() || texture[0] == '/' || texture[0] == '\\')
        return "";
    size_t start = 0;
    // Checks one path segment at a time, with both slash kinds as separators. Only a segment that
    // is exactly ".." is refused, so "a..b.png" passes while "a/../b.png" does not.
    while (start <= texture.size()) {
        size_t end = texture.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = texture.size();
        if (texture.compare(start, end - start, "..") == 0)
            return "";
        start = end + 1;
    }
    std::string folder = "textures/";
    const size_t last = scriptFile.rfind('/');
    if (last != std::string::npos) {
        const std::string scriptFolder = scriptFile.substr(0, last);
        const size_t above = scriptFolder.rfind('/');
        if (above != std::string::npos)
            folder = scriptFolder.substr(0, above + 1) + "textures/";
    }
    return folder + texture;
}

void PURendererTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    // Cleared first, so each early return leaves no render from an earlier node behind.
    renderer_ = nullptr;
    if (!node || node->type != ANT_OBJECT)
        return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    PUParticleSystem3D* technique =
        object->parent ? object->parent->context.as<PUParticleSystem3D>(PUContextKind::Technique) : nullptr;
    if (!technique)
        return;
    const PUMaterial* material = PUMaterialCache::Instance()->getMaterial(technique->getMaterialName());
    std::string texture;
    if (material && !material->textureFile.empty()) {
        // A refused path is logged but does not stop the translation; the render is then created
        // with an empty file name and draws without a texture.
        texture = textureFileFor(object->file, material->textureFile);
        if (texture.empty())
            engineLog(
                "PUScript: texture \"%s\" of material \"%s\" leaves the effect's folder, "
                "not loaded",
                material->textureFile.c_str(), material->name.c_str());
    }
    if (object->name != "Billboard")
        return;  // the other render types are not built by this module yet
    PUParticle3DQuadRender* quad = PUParticle3DQuadRender::create(texture);
    if (!quad)
        return;
    // The render comes back autoreleased from create, and this member takes no reference of its
    // own.
    renderer_ = quad;

    for (auto& child : object->children) {
        if (child->type != ANT_PROPERTY)
            continue;
        auto& prop = static_cast<PUPropertyAbstractNode&>(*child);
        const std::string& name = prop.name;
        std::string word;
        // Validation runs first and the && stops there on failure, so values[0] is read only for a
        // property that passed.
        auto readWord = [&]() {
            return validateProperty(compiler, prop, name, VAL_STRING) && getString(*prop.values[0], &word);
        };
        if (name == "billboard_type") {
            // The position in this table is cast straight to Type, so its order must match the
            // enum. A word not in the table leaves the type as it was.
            static const char* kTypes[] = {"point",          "oriented_common",      "oriented_self",
                                           "oriented_shape", "perpendicular_common", "perpendicular_self"};
            if (readWord()) {
                for (int i = 0; i < 6; ++i) {
                    if (word == kTypes[i])
                        quad->setType(static_cast<PUParticle3DQuadRender::Type>(i));
                }
            }
        } else if (name == "billboard_origin") {
            // Same rule as the type table, here for Origin: "center" is entry 4, which is CENTER.
            static const char* kOrigins[] = {"top_left",    "top_center",    "top_right",
                                             "center_left", "center",        "center_right",
                                             "bottom_left", "bottom_center", "bottom_right"};
            if (readWord()) {
                for (int i = 0; i < 9; ++i) {
                    if (word == kOrigins[i])
                        quad->setOrigin(static_cast<PUParticle3DQuadRender::Origin>(i));
                }
            }
        } else if (name == "billboard_rotation_type") {
            if (readWord()) {
                if (word == "vertex")
                    quad->setRotateType(PUParticle3DQuadRender::VERTEX);
                else if (word == "texcoord")
                    quad->setRotateType(PUParticle3DQuadRender::TEXTURE_COORDS);
            }
        } else if (name == "common_direction" || name == "common_up_vector") {
            Vec3 vector;
            if (validateProperty(compiler, prop, name, VAL_VECTOR3) &&
                getVector3(prop.values.begin(), prop.values.end(), &vector, 3)) {
                if (name == "common_direction")
                    quad->setCommonDirection(vector);
                else
                    quad->setCommonUpVector(vector);
            }
        } else if (name == "texture_coords_rows" || name == "texture_coords_columns") {
            unsigned int count = 0;
            if (validateProperty(compiler, prop, name, VAL_UINT) && getUInt(*prop.values[0], &count)) {
                // The range is tested before the cast to unsigned short, which would otherwise cut
                // a large number down to a plausible one: 65537 would become 1. The limit applies
                // to rows and columns separately, and a refused count keeps the previous one.
                if (count == 0 || count > kMaxAtlasCells) {
                    engineLog("PUScript: %s %u at %s:%u refused (1 to %u)", name.c_str(), count,
                              prop.file.c_str(), prop.line, kMaxAtlasCells);
                } else if (name == "texture_coords_rows") {
                    quad->setTextureCoordsRows(static_cast<unsigned short>(count));
                } else {
                    quad->setTextureCoordsColumns(static_cast<unsigned short>(count));
                }
            }
        }
    }
    // Without a material the render keeps the settings it was created with.
    if (material) {
        quad->setDepthTest(material->depthTest);
        quad->setDepthWrite(material->depthWrite);
        quad->setBlendFunc(material->blendFunc);
        quad->setRenderType(object->name);
    }
    // The render is handed on only after its properties and material settings are in place.
    // Storing it in the node's context lets code that holds this node find it under the Renderer
    // kind.
    technique->setRender(quad);
    object->context.set(PUContextKind::Renderer, renderer_);
}

}  // namespace engine
