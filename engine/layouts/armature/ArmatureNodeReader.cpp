/*
 * Carries an armature node through its two stages: createOptionsWithFlatBuffers packs the XML
 * attributes into an options table, and createNodeWithFlatBuffers later turns that table into a
 * live node. The second stage runs the armature's own setup in setPropsWithFlatBuffers first and
 * then hands the nested node options to NodeReader. That setup touches state shared by the whole
 * program, since the file's folder joins the FileUtils search paths and its data goes to
 * ArmatureDataManager. The file therefore has to pass the path and existence checks before either
 * is changed, and its data is registered before the armature is initialised by name.
 */
#include "engine/layouts/armature/ArmatureNodeReader.h"
#include "engine/core/InputLimits.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstring>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectFactory.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReader.h"
#include "engine/layouts/armature/Armature.h"
#include "engine/layouts/armature/ArmatureAnimation.h"
#include "engine/layouts/armature/ArmatureDataManager.h"

namespace authoring {

namespace {

// Lets files beside the armature file be found by name, listing its folder once however many
// armature nodes name files in it.
void addSearchPathOnce(engine::FileUtils* files, const std::string& folder) {
    // The comparison uses the form ending in "/", so "res/anim" counts as listed when "res/anim/"
    // is on the paths. An empty folder is compared as it is.
    std::string listed = folder;
    if (!listed.empty() && listed.back() != '/')
        listed += '/';
    const auto& paths = files->getSearchPaths();
    if (std::find(paths.begin(), paths.end(), listed) == paths.end())
        files->addSearchPath(folder);
}

// A layout names its armature file relative to the resource folders; an absolute name or one that
// climbs out with ".." would put any folder of the machine on the search paths.
bool staysInResources(const std::string& path) {
    return engine::isPathInsideFolder(path);
}

}  // namespace

std::string ArmatureNodeReader::armatureNameFromPath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    // A dot before the file name belongs to a folder and is ignored: in "a.b/hero" the dot is at 1
    // and the name starts at 4, so the result is "hero". Only the last extension goes, so
    // "hero.v2.json" gives "hero.v2".
    size_t end = path.rfind('.');
    if (end == std::string::npos || end < start)
        end = path.size();
    return path.substr(start, end - start);
}

flatbuffers::Offset<flatbuffers::Table> ArmatureNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::buildNodeOptions(objectData, builder, false);
    bool isLoop = false;
    bool isAutoPlay = false;
    std::string animationName;
    std::string path;
    for (const tinyxml2::XMLAttribute* attribute = objectData->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        // Only the exact text "True" switches a flag on; "true" or "1" leaves it false.
        if (std::strcmp(name, "IsLoop") == 0)
            isLoop = std::strcmp(attribute->Value(), "True") == 0;
        else if (std::strcmp(name, "IsAutoPlay") == 0)
            isAutoPlay = std::strcmp(attribute->Value(), "True") == 0;
        else if (std::strcmp(name, "CurrentAnimationName") == 0)
            animationName = attribute->Value();
    }
    // If several FileData elements have a Path, the last one wins. With none, an empty path is
    // stored, which setPropsWithFlatBuffers takes as no file named.
    for (const tinyxml2::XMLElement* element = objectData->FirstChildElement("FileData"); element;
         element = element->NextSiblingElement("FileData")) {
        if (const char* text = element->Attribute("Path"))
            path = text;
    }
    // FlatBuffers cannot nest the building of tables and strings, so the strings, the file table
    // and the node options must be finished before the options builder is opened.
    auto fileData = CreateResourceItemTable(*builder, 0, builder->CreateString(path));
    auto name = builder->CreateString(animationName);
    ArmatureNodeOptionsTableBuilder options(*builder);
    options.add_currentAnimationName(name);
    options.add_fileData(fileData);
    options.add_nodeOptions(nodeOptions);
    options.add_isAutoPlay(isAutoPlay);
    options.add_isLoop(isLoop);
    return untypedOffset(options.Finish());
}

void ArmatureNodeReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* armature = dynamic_cast<Armature*>(node);
    const auto* options = optionsAs<ArmatureNodeOptionsTable>(table);
    if (!armature || !options)
        return;
    const ResourceItemTable* fileData = options->fileData();
    if (!fileData || !fileData->path() || fileData->path()->size() == 0)
        return;  // no file named: the armature stays empty
    const std::string path = layoutString(fileData->path());
    if (!staysInResources(path)) {
        engine::engineLog("ArmatureNodeReader: armature file \"%s\" refused: not a resource path",
                          engine::printableName(path).c_str());
        return;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files || !files->isFileExist(path))
        return;

    const std::string fullPath = files->fullPathForFilename(path);
    const size_t slash = fullPath.rfind('/');
    addSearchPathOnce(files, slash == std::string::npos ? fullPath : fullPath.substr(0, slash));
    if (ArmatureDataManager* manager = ArmatureDataManager::getInstance())
        manager->addArmatureFile(fullPath);
    // The armature is asked for by the base name of its file, so "anim/hero.json" initialises
    // "hero".
    armature->init(armatureNameFromPath(path));

    const std::string movement = layoutString(options->currentAnimationName());
    ArmatureAnimation* animation = armature->getAnimation();
    if (!animation)
        return;
    if (options->isAutoPlay()) {
        animation->play(movement, -1, options->isLoop() ? 1 : 0);
    } else {
        // play selects the movement, and gotoAndPause then holds it at frame 0, so the order
        // matters: the node shows the movement's opening pose without running.
        animation->play(movement, -1, -1);
        animation->gotoAndPause(0);
    }
}

engine::Node* ArmatureNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    Armature* armature = Armature::create();
    if (!armature)
        return nullptr;
    // A missing or refused file does not fail the node: the armature is still returned, with its
    // general node properties applied. Those are set last, so they win over any value that the
    // armature's setup gave the same property.
    setPropsWithFlatBuffers(armature, table);
    const auto* options = optionsAs<ArmatureNodeOptionsTable>(table);
    NodeReader::getInstance()->setPropsWithFlatBuffers(armature,
                                                       options ? asTable(options->nodeOptions()) : nullptr);
    return armature;
}

void registerArmatureReaders() {
    engine::ObjectFactory::getInstance()->registerType(
        engine::ObjectFactory::TypeEntry("ArmatureNodeReader", &ArmatureNodeReader::factoryInstance));
}

}  // namespace authoring
