/*
 * Builds the render of a particle technique from a renderer block and hands it over once it is
 * configured. The technique's material is looked up first, because its texture path is needed when
 * the render is created; the block's type word then selects the render class, and the properties
 * are applied according to that class. A model render is the exception, as it comes into being
 * while the properties are read. File names taken from scripts are checked before a path is built
 * from them, and a refused name yields an empty string that the caller tests for. Depth and blend
 * state from the material go on last, just before the technique receives the render.
 */
#include "engine/particles3d/script/PURendererTranslator.h"

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/particles3d/PUChainRenders.h"
#include "engine/particles3d/PUModelRender.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PURender.h"
#include "engine/particles3d/PUShapeRenders.h"
#include "engine/particles3d/script/PUMaterialCache.h"
#include "engine/particles3d/script/PUScriptKeywords.h"

namespace engine {

namespace {

// The properties of beam and ribbon-trail renders.
void translateChainProperty(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop,
                            PUBeamRender* beam, PURibbonTrailRender* trail) {
    // Exactly one of beam and trail must be non-null: the trail branch uses its pointer without
    // testing it. Names that match neither list are ignored.
    const std::string& name = prop.name;
    float real = 0.0f;
    bool flag = false;
    unsigned int count = 0;
    std::string word;
    Vec4 colour(0, 0, 0, 0);
    // Each reader below validates the property before it indexes values[0], and fills its own
    // local; a setter runs only if its reader succeeded, so a bad value leaves the render's
    // setting unchanged.
    auto readReal = [&]() {
        return PUScriptTranslator::validateProperty(compiler, prop, name, VAL_REAL) &&
               PUScriptTranslator::getFloat(*prop.values[0], &real);
    };
    auto readBool = [&]() {
        return PUScriptTranslator::validateProperty(compiler, prop, name, VAL_BOOL) &&
               PUScriptTranslator::getBoolean(*prop.values[0], &flag);
    };
    auto readUInt = [&]() {
        return PUScriptTranslator::validateProperty(compiler, prop, name, VAL_UINT) &&
               PUScriptTranslator::getUInt(*prop.values[0], &count);
    };
    // A colour spans several values, so the whole list is passed on instead of the first value
    // alone.
    auto readColour = [&]() {
        return PUScriptTranslator::validateProperty(compiler, prop, name, VAL_COLOUR) &&
               PUScriptTranslator::getVector4(prop.values.begin(), prop.values.end(), &colour, 4);
    };
    if (beam) {
        // Several settings have a short and a prefixed spelling with the same effect. If a block
        // uses both, the setter runs for each in script order.
        if (name == puKw("update_interval") || name == puKw("beam_update_interval")) {
            if (readReal())
                beam->setUpdateInterval(real);
        } else if (name == puKw("beam_deviation")) {
            if (readReal())
                beam->setDeviation(real);
        } else if (name == puKw("number_of_segments") || name == puKw("beam_number_segments")) {
            if (readUInt())
                beam->setNumberOfSegments(count);
        } else if (name == puKw("beam_jump_segments")) {
            if (readBool())
                beam->setJump(flag);
        } else if (name == puKw("beam_texcoord_direction")) {
            if (PUScriptTranslator::validateProperty(compiler, prop, name, VAL_STRING) &&
                PUScriptTranslator::getString(*prop.values[0], &word)) {
                // Any other word leaves the texture direction as it was.
                if (word == puKw("tcd_u"))
                    beam->setTexCoordDirection(PUBillboardChain::TCD_U);
                else if (word == puKw("tcd_v"))
                    beam->setTexCoordDirection(PUBillboardChain::TCD_V);
            }
        } else if (name == puKw("use_vertex_colours") || name == puKw("beam_vertex_colours")) {
            if (readBool())
                beam->setUseVertexColours(flag);
        } else if (name == puKw("max_elements") || name == puKw("beam_max_elements")) {
            if (readUInt())
                beam->setMaxChainElements(count);
        }
        // A beam must leave here whatever the name was: trail is null for it, and
        // "use_vertex_colours" and "max_elements" are also matched below.
        return;
    }
    if (name == puKw("use_vertex_colours") || name == puKw("ribbontrail_vertex_colours")) {
        if (readBool())
            trail->setUseVertexColours(flag);
    } else if (name == puKw("max_elements") || name == puKw("ribbontrail_max_elements")) {
        if (readUInt())
            trail->setMaxChainElements(count);
    } else if (name == puKw("ribbontrail_length")) {
        if (readReal())
            trail->setTrailLength(real);
    } else if (name == puKw("ribbontrail_width")) {
        if (readReal())
            trail->setTrailWidth(real);
    } else if (name == puKw("random_initial_colour") || name == puKw("ribbontrail_random_initial_colour")) {
        if (readBool())
            trail->setRandomInitialColour(flag);
    } else if (name == puKw("initial_colour") || name == puKw("ribbontrail_initial_colour")) {
        if (readColour())
            trail->setInitialColour(colour);
    } else if (name == puKw("colour_change") || name == puKw("ribbontrail_colour_change")) {
        if (readColour())
            trail->setColourChange(colour);
    }
}

// False for a file name from a script that would reach outside the effect's folder: empty,
// absolute, or with a ".." step.
bool rendererNameStaysInFolder(const std::string& name) {
    return isPathInsideFolder(name);
}

}  // namespace

// Replaces the script's own folder with a sibling "textures" folder. For the script
// "fx/fire/scripts/a.pu" and the texture "flame.png", scriptFolder is "fx/fire/scripts", its last
// slash is at 7, and the result is "fx/fire/textures/flame.png". An empty result means the texture
// name was refused.
std::string PURendererTranslator::textureFileFor(const std::string& scriptFile, const std::string& texture) {
    if (!rendererNameStaysInFolder(texture))
        return "";
    // Used as it is when the script path has fewer than two folder levels: both "a.pu" and
    // "scripts/a.pu" give "textures/flame.png".
    std::string folder = "textures/";
    const size_t last = scriptFile.rfind('/');
    if (last != std::string::npos) {
        const std::string scriptFolder = scriptFile.substr(0, last);
        const size_t above = scriptFolder.rfind('/');
        // The extra 1 keeps the slash, so "textures/" can be appended directly.
        if (above != std::string::npos)
            folder = scriptFolder.substr(0, above + 1) + "textures/";
    }
    return folder + texture;
}

// Swaps the extension after the last dot for that of the model format: "ship.v2.mesh" has its last
// dot at 7, keeps "ship.v2." and becomes "ship.v2.c3b". An empty result means the name was
// refused, which the caller logs.
std::string PURendererTranslator::modelFileFor(const std::string& meshName) {
    if (!rendererNameStaysInFolder(meshName))
        return "";
    const size_t dot = meshName.rfind('.');
    return (dot == std::string::npos ? std::string() : meshName.substr(0, dot + 1)) + "c3b";
}

void PURendererTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    renderer_ = nullptr;
    if (!node || node->type != ANT_OBJECT)
        return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    // Without a technique as parent there is nothing to attach a render to, so the block is
    // dropped before any render is created.
    PUParticleSystem3D* technique =
        object->parent ? object->parent->context.as<PUParticleSystem3D>(PUContextKind::Technique) : nullptr;
    if (!technique)
        return;
    // The material name is read from the technique at this moment, so it has to be set before the
    // renderer block is translated.
    const PUMaterial* material = PUMaterialCache::Instance()->getMaterial(technique->getMaterialName());
    // Stays empty when there is no material, when the material has no texture or when its path is
    // refused. The render is still created in those cases, with an empty texture name.
    std::string texture;
    if (material && !material->textureFile.empty()) {
        texture = textureFileFor(object->file, material->textureFile);
        if (texture.empty())
            engineLog(
                "PUScript: texture \"%s\" of material \"%s\" leaves the effect's folder, "
                "not loaded",
                printableName(material->textureFile).c_str(), printableName(material->name).c_str());
    }
    // Typed pointers to the same object as renderer_, kept so that the loop below can reach
    // class-specific setters without a cast. For "Box" and "Sphere" all three stay null.
    PUParticle3DQuadRender* quad = nullptr;
    PUBeamRender* beam = nullptr;
    PURibbonTrailRender* trail = nullptr;
    if (object->name == "Billboard")
        renderer_ = quad = PUParticle3DQuadRender::create(texture);
    else if (object->name == "Box")
        renderer_ = PUParticle3DBoxRender::create(texture);
    else if (object->name == "Sphere")
        renderer_ = PUSphereRender::create(texture);
    else if (object->name == "Beam")
        renderer_ = beam = PUBeamRender::create(texture);
    else if (object->name == "RibbonTrail")
        renderer_ = trail = PURibbonTrailRender::create(texture);
    // The model render is made by its "mesh_name" properties, one per property, the last kept.
    const bool entity = object->name == "Entity";
    // An unknown type word ends here. An "Entity" block goes on with no render yet, since only its
    // properties can supply one.
    if (!renderer_ && !entity)
        return;

    for (auto& child : object->children) {
        if (child->type != ANT_PROPERTY)
            continue;
        auto& prop = static_cast<PUPropertyAbstractNode&>(*child);
        const std::string& name = prop.name;
        std::string word;
        // Captures word and prop of the current iteration, so a word read for one property cannot
        // carry over to the next.
        auto readWord = [&]() {
            return validateProperty(compiler, prop, name, VAL_STRING) && getString(*prop.values[0], &word);
        };
        if (entity) {
            if (name == puKw("mesh_name") && readWord()) {
                const std::string model = modelFileFor(word);
                if (model.empty())
                    engineLog("PUScript: mesh \"%s\" at %s:%u leaves the effect's folder, refused",
                              printableName(word).c_str(), printableName(prop.file).c_str(), prop.line);
                else
                    renderer_ = PUParticle3DModelRender::create(model, texture);
            }
            // Other properties of an "Entity" block are skipped here, so they never reach the beam
            // or quad code.
            continue;
        }
        if (beam || trail) {
            translateChainProperty(compiler, prop, beam, trail);
            continue;
        }
        // Only the quad render has properties below this point; those of "Box" and "Sphere" blocks
        // are passed over.
        if (!quad)
            continue;
        if (name == puKw("billboard_type")) {
            // The index of the matching word is cast to the Type enum, so the words must stay in
            // the enum's order: "oriented_self" is at index 2 and selects the type with value 2.
            // The loop bound must match the number of words.
            static const char* kTypes[] = {
                puKw("point"),          puKw("oriented_common"),      puKw("oriented_self"),
                puKw("oriented_shape"), puKw("perpendicular_common"), puKw("perpendicular_self")};
            if (readWord()) {
                for (int i = 0; i < 6; ++i) {
                    if (word == kTypes[i])
                        quad->setType(static_cast<PUParticle3DQuadRender::Type>(i));
                }
            }
        } else if (name == puKw("billboard_origin")) {
            // The same index-to-enum scheme, row by row from the top left: "center" is at index 4.
            // Reordering the words without the Origin enum would silently select other origins.
            static const char* kOrigins[] = {
                puKw("top_left"),    puKw("top_center"),    puKw("top_right"),
                puKw("center_left"), puKw("center"),        puKw("center_right"),
                puKw("bottom_left"), puKw("bottom_center"), puKw("bottom_right")};
            if (readWord()) {
                for (int i = 0; i < 9; ++i) {
                    if (word == kOrigins[i])
                        quad->setOrigin(static_cast<PUParticle3DQuadRender::Origin>(i));
                }
            }
        } else if (name == puKw("billboard_rotation_type")) {
            if (readWord()) {
                if (word == puKw("vertex"))
                    quad->setRotateType(PUParticle3DQuadRender::VERTEX);
                else if (word == puKw("texcoord"))
                    quad->setRotateType(PUParticle3DQuadRender::TEXTURE_COORDS);
            }
        } else if (name == puKw("common_direction") || name == puKw("common_up_vector")) {
            Vec3 vector;
            // Both directions share this parse, and the name is compared again afterwards to pick
            // the setter. A vector that fails to read leaves the quad unchanged.
            if (validateProperty(compiler, prop, name, VAL_VECTOR3) &&
                getVector3(prop.values.begin(), prop.values.end(), &vector, 3)) {
                if (name == puKw("common_direction"))
                    quad->setCommonDirection(vector);
                else
                    quad->setCommonUpVector(vector);
            }
        } else if (name == puKw("texture_coords_rows") || name == puKw("texture_coords_columns")) {
            unsigned int count = 0;
            if (validateProperty(compiler, prop, name, VAL_UINT) && getUInt(*prop.values[0], &count)) {
                // The range test has to come before the casts below: with a 16-bit unsigned short,
                // 65537 would otherwise be narrowed to 1 and pass as a valid count. Zero is
                // refused too, and a refused count leaves the earlier setting in place.
                if (count == 0 || count > kMaxAtlasCells) {
                    engineLog("PUScript: %s %u at %s:%u refused (1 to %u)", name.c_str(), count,
                              printableName(prop.file).c_str(), prop.line, kMaxAtlasCells);
                } else if (name == puKw("texture_coords_rows")) {
                    quad->setTextureCoordsRows(static_cast<unsigned short>(count));
                } else {
                    quad->setTextureCoordsColumns(static_cast<unsigned short>(count));
                }
            }
        }
    }
    // Reached with null by an "Entity" block in which no "mesh_name" was accepted; the technique's
    // render is then left alone.
    if (!renderer_)
        return;
    // With no material found, the render keeps the depth and blend state it was created with.
    if (material) {
        renderer_->setDepthTest(material->depthTest);
        renderer_->setDepthWrite(material->depthWrite);
        renderer_->setBlendFunc(material->blendFunc);
        renderer_->setRenderType(object->name);
    }
    // Handed over only after its properties and material state are set, so the technique does not
    // receive a half-configured render. The block's context is linked last, which means a block
    // that returned earlier is not linked to a render here.
    technique->setRender(renderer_);
    object->context.set(PUContextKind::Renderer, renderer_);
}

}  // namespace engine
