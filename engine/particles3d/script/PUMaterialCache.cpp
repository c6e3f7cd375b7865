/*
 * Fills the material cache from scripts. A folder walk collects paths, the ".material" ones are
 * compiled one by one, and on a file's first compile the translate manager receives the cache and
 * the nodes. The translator turns a material block into one PUMaterial and adds it to the cache
 * before reading the techniques inside. Passes and texture units of the block write into that same
 * object, so a later setting replaces an earlier one. The translator needs its cache set before
 * translate runs, and two folder walks must not overlap, because they share one file-level list
 * pointer.
 */
#include "engine/particles3d/script/PUMaterialCache.h"

#include <ftw.h>
#include <sys/stat.h>

#include "engine/core/FileUtils.h"
#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// nftw hands its callback no user pointer, so the list to fill is reached through this one. It is
// null except while loadMaterialsFromFolder walks.
std::vector<std::string>* gWalkFiles = nullptr;

// Regular files only: the walk reports FIFOs, sockets and devices as files too, and opening a
// FIFO blocks until someone writes to it. FTW_PHYS reports links as FTW_SL.
int collectFile(const char* path, const struct stat* info, int flag, struct FTW*) {
    if (flag == FTW_F && info && S_ISREG(info->st_mode) && gWalkFiles)
        gWalkFiles->push_back(path);
    // Zero lets the walk go on; nftw stops at the first nonzero result.
    return 0;
}

// The validation comes first and short-circuits, so values[0] is not touched when it fails.
bool readWord(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop, std::string* word) {
    return PUScriptTranslator::validateProperty(compiler, prop, prop.name, VAL_STRING) &&
           PUScriptTranslator::getString(*prop.values[0], word);
}

// A word other than on and off leaves the flag as it was, which is the default or what an earlier
// pass chose.
void setOnOff(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop, bool* flag) {
    std::string word;
    if (!readWord(compiler, prop, &word))
        return;
    if (word == "on")
        *flag = true;
    else if (word == "off")
        *flag = false;
}

// Reads into a local, so a failed read leaves the material's colour unchanged.
void readColour(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop, Vec4* colour) {
    Vec4 value;
    if (PUScriptTranslator::validateProperty(compiler, prop, prop.name, VAL_VECTOR4) &&
        PUScriptTranslator::getVector4(prop.values.begin(), prop.values.end(), &value, 4))
        *colour = value;
}

void translateTextureUnit(PUScriptCompiler* compiler, PUObjectAbstractNode& unit, PUMaterial* material) {
    for (auto& child : unit.children) {
        if (child->type != ANT_PROPERTY)
            continue;
        auto& prop = static_cast<PUPropertyAbstractNode&>(*child);
        if (prop.name == "texture") {
            std::string file;
            // Looks at the first value alone; anything after the file name is ignored.
            if (!prop.values.empty() && PUScriptTranslator::getString(*prop.values[0], &file))
                material->textureFile = file;
        } else if (prop.name == "tex_address_mode") {
            std::string word;
            if (!readWord(compiler, prop, &word))
                continue;
            if (word == "clamp")
                material->wrapMode = GL_CLAMP_TO_EDGE;
            else if (word == "repeat")
                material->wrapMode = GL_REPEAT;
            else if (word == "mirror")
                material->wrapMode = GL_MIRRORED_REPEAT;
        }
    }
}

// One word can set both factors, or two words set source and destination apart. A factor no word
// matches stays as it stands: "src_colour one" gives {GL_SRC_COLOR, GL_ONE}, while "src_colour"
// alone on a fresh material gives {GL_SRC_COLOR, GL_ZERO}, the destination being the default.
void translateSceneBlend(const PUPropertyAbstractNode& prop, PUMaterial* material) {
    std::string first;
    if (prop.values.empty() || !PUScriptTranslator::getString(*prop.values[0], &first))
        return;
    BlendFunc& blend = material->blendFunc;
    if (first == "add") {
        blend = {GL_ONE, GL_ONE};
    } else if (first == "alpha_blend") {
        blend = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    } else if (first == "colour_blend") {
        blend = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR};
    } else if (first == "modulate") {
        blend = {GL_DST_COLOR, GL_ZERO};
    } else if (first == "replace") {
        blend = {GL_ONE, GL_ZERO};
    } else if (first == "src_colour") {
        blend.src = GL_SRC_COLOR;
    } else if (first == "dest_colour") {
        blend.src = GL_DST_COLOR;
    }
    std::string second;
    // Runs after the first word, so a recognised second word overrides the destination a shorthand
    // has just set.
    if (prop.values.size() == 2 && PUScriptTranslator::getString(*prop.values[1], &second)) {
        if (second == "one")
            blend.dst = GL_ONE;
        else if (second == "zero")
            blend.dst = GL_ZERO;
        else if (second == "src_colour")
            blend.dst = GL_SRC_COLOR;
        else if (second == "dest_colour")
            blend.dst = GL_DST_COLOR;
    }
}

void translatePass(PUScriptCompiler* compiler, PUObjectAbstractNode& pass, PUMaterial* material) {
    pass.context.set(PUContextKind::Material, material);
    for (auto& child : pass.children) {
        if (child->type == ANT_OBJECT) {
            auto& object = static_cast<PUObjectAbstractNode&>(*child);
            if (object.classKeyword == "texture_unit")
                translateTextureUnit(compiler, object, material);
            continue;
        }
        if (child->type != ANT_PROPERTY)
            continue;
        auto& prop = static_cast<PUPropertyAbstractNode&>(*child);
        if (prop.name == "lighting") {
            setOnOff(compiler, prop, &material->isEnabledLight);
        } else if (prop.name == "ambient") {
            readColour(compiler, prop, &material->ambientColor);
        } else if (prop.name == "diffuse") {
            readColour(compiler, prop, &material->diffuseColor);
        } else if (prop.name == "emissive") {
            readColour(compiler, prop, &material->emissiveColor);
        } else if (prop.name == "specular") {
            // Unlike the other colours this one is not validated as a whole: missing or
            // non-numeric values count as 0 and the material is overwritten in any case. "1 1 1 1
            // 32" gives a white specular colour and a shininess of 32.
            float parts[5] = {0, 0, 0, 0, 0};
            for (size_t i = 0; i < 5 && i < prop.values.size(); ++i) {
                if (!PUScriptTranslator::getFloat(*prop.values[i], &parts[i]))
                    parts[i] = 0.0f;
            }
            material->specularColor = Vec4(parts[0], parts[1], parts[2], parts[3]);
            material->shininess = parts[4];
        } else if (prop.name == "scene_blend") {
            translateSceneBlend(prop, material);
        } else if (prop.name == "depth_check") {
            setOnOff(compiler, prop, &material->depthTest);
        } else if (prop.name == "depth_write") {
            setOnOff(compiler, prop, &material->depthWrite);
        }
    }
}

}  // namespace

PUMaterialCache* PUMaterialCache::Instance() {
    static PUMaterialCache cache;
    return &cache;
}

PUMaterialCache::~PUMaterialCache() {
    reset();
}

// Gives back the cache's references. getMaterial adds none of its own, so whoever keeps a material
// past this call must have retained it.
void PUMaterialCache::reset() {
    for (PUMaterial* material : materials_)
        material->release();
    materials_.clear();
}

bool PUMaterialCache::loadMaterialsFromFolder(const std::string& folder) {
    std::vector<std::string> files;
    gWalkFiles = &files;
    // 500 caps the directories nftw holds open at once, not the depth of the walk. Paths are only
    // gathered here; compiling starts once the walk is over.
    nftw(folder.c_str(), collectFile, 500, FTW_PHYS);
    gWalkFiles = nullptr;
    FileUtils* utils = FileUtils::getInstance();
    for (const std::string& file : files) {
        // Looked at again just before reading: the entry may have been replaced since the walk.
        struct stat info {};
        if (utils && utils->getFileExtension(file) == ".material" && lstat(file.c_str(), &info) == 0 &&
            S_ISREG(info.st_mode))
            loadMaterials(file);
    }
    return false;
}

bool PUMaterialCache::loadMaterials(const std::string& file) {
    bool isFirstCompile = false;
    const PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compile(file, isFirstCompile);
    if (!nodes || nodes->empty())
        return false;
    // Translating the same nodes again would build materials that addMaterial drops as duplicates
    // of the first ones.
    if (isFirstCompile)
        PUTranslateManager::getInstance()->translateMaterialSystem(this, nodes);
    return true;
}

// Looks the name up first, so the name must be set before the call. A material that is refused
// gets no reference from the cache.
void PUMaterialCache::addMaterial(PUMaterial* material) {
    if (!material || getMaterial(material->name))
        return;
    material->retain();
    materials_.push_back(material);
}

PUMaterial* PUMaterialCache::getMaterial(const std::string& name) const {
    for (PUMaterial* material : materials_) {
        if (material->name == name)
            return material;
    }
    return nullptr;
}

void GEPUMaterialTranslator::translate(PUScriptCompiler* compiler, PUAbstractNode* node) {
    if (!node || node->type != ANT_OBJECT)
        return;
    if (!cache_) {
        engineLog("PUMaterial: material block at %s:%u without a material cache, skipped",
                  printableName(node->file).c_str(), node->line);
        return;
    }
    auto& object = static_cast<PUObjectAbstractNode&>(*node);
    auto* material = new PUMaterial();
    material->fileName = object.file;
    material->name = object.name;
    // Leaves the creator's reference to the autorelease pool. The cache's own retain keeps the
    // material alive; a duplicate is still filled in below but goes when the pool lets go of it.
    material->autorelease();
    cache_->addMaterial(material);
    object.context.set(PUContextKind::Material, material);
    for (auto& child : object.children) {
        if (child->type != ANT_OBJECT)
            continue;
        auto& technique = static_cast<PUObjectAbstractNode&>(*child);
        if (technique.classKeyword != "technique")
            continue;
        technique.context.set(PUContextKind::Material, material);
        for (auto& pass : technique.children) {
            if (pass->type == ANT_OBJECT && static_cast<PUObjectAbstractNode&>(*pass).classKeyword == "pass")
                translatePass(compiler, static_cast<PUObjectAbstractNode&>(*pass), material);
        }
    }
}

}  // namespace engine
