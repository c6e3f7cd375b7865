/*
 * Builds sound components from a JSON value, an older binary node or a flatbuffers table made from
 * authoring XML. serialize takes the first two: each has its own reader, but both fill one
 * AudioDescription, so the path check and the choice between music and effect are written once.
 * ComAudioReader covers the table from both ends, writing it from XML and later making a component
 * from it. Playback goes through one shared audio engine, which is why a component that leaves its
 * node or scene also silences sounds started elsewhere.
 */
#include "engine/layouts/ComAudio.h"

#include <tinyxml2.h>

#include <climits>
#include <cmath>
#include <new>

#include "engine/audio/AudioManager.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/core/FileUtils.h"
#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReader.h"
#include "engine/layouts/WidgetReader.h"
#include "engine/layouts/XmlReading.h"

namespace authoring {

namespace {

sound::SimpleAudioEngine* audio() {
    return sound::SimpleAudioEngine::getInstance();
}

// The text returned belongs to the JSON value, so it must be used or copied while that value
// lives. A missing key and an entry that is not text both give null.
const char* jsonString(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    auto member = object.FindMember(key);
    return member != object.MemberEnd() && member->value.IsString() ? member->value.GetString() : nullptr;
}

// A number written as a decimal, a boolean or a text counts as absent: for "loop": 1.0 the caller
// gets the fallback, for "loop": 1 it gets 1.
int jsonInt(const rapidjson::Value& object, const char* key, int fallback) {
    if (!object.IsObject()) {
        return fallback;
    }
    auto member = object.FindMember(key);
    return member != object.MemberEnd() && member->value.IsInt() ? member->value.GetInt() : fallback;
}

// The authoring tool writes volumes as decimals; the table keeps the integer part, and texts
// beyond the integer range are held at its ends.
int volumeOf(const char* text) {
    // The range is tested while the value is still a double, because casting NaN or an
    // out-of-range double to int is undefined. Truncation goes toward zero: 70.9 becomes 70 and
    // -3.9 becomes -3.
    const double value = std::trunc(static_cast<double>(xml::toFloat(text)));
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// Stops the music and every effect. Without an audio manager nothing can be playing, and the
// audio system is not started just to be silenced (nodes leaving at shutdown, layout checks).
void silenceEverything() {
    if (engine::audio::CDAudioManager::existingManager() == nullptr) {
        return;
    }
    audio()->stopBackgroundMusic(true);
    audio()->stopAllEffects();
}

}  // namespace

// ---- ComAudio ----

ComAudio::ComAudio() {
    // A default only: serialize and createComAudioWithFlatBuffers replace it with the name from
    // the description.
    name_ = kComponentName;
}

bool ComAudio::setFileFromLayout(const std::string& path) {
    // An empty path skips the check and counts as success, so a layout can clear the file this
    // way.
    if (!path.empty() && !acceptsLayoutFile("ComAudio", path)) {
        filePath_.clear();
        return false;
    }
    filePath_ = path;
    return true;
}

ComAudio* ComAudio::create() {
    auto* component = new (std::nothrow) ComAudio();
    if (component == nullptr) {
        return nullptr;
    }
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    // The autorelease pool holds the only reference from here, so the caller must retain the
    // component or add it to a node to keep it.
    component->autorelease();
    return component;
}

namespace {

// What both forms of a component description hold, once read.
struct AudioDescription {
    std::string className;
    // Borrowed from the JSON value or the binary document, so it is valid only while they are.
    // Null makes serialize use the class name instead.
    const char* componentName = nullptr;
    std::string path;
    bool loop = false;
    // What serialize returns when nothing gets loaded, because the path is empty or the class name
    // is neither of the two it knows: false for JSON, true for binary.
    bool result = false;
};

bool readJsonDescription(const rapidjson::Value& json, AudioDescription& out) {
    const char* className = jsonString(json, "classname");
    if (className == nullptr) {
        return false;
    }
    out.componentName = jsonString(json, "name");
    // RapidJSON's operator[] asserts on a missing member, so presence is tested first. A fileData
    // that is not an object is caught afterwards, when jsonString returns null for its path.
    if (!json.IsObject() || !json.HasMember("fileData")) {
        return false;
    }
    const rapidjson::Value& fileData = json["fileData"];
    const char* path = jsonString(fileData, "path");
    // With -1 as fallback a missing resourceType fails just as a wrong one does; only an explicit
    // 0 passes.
    if (path == nullptr || jsonInt(fileData, "resourceType", -1) != 0) {
        return false;
    }
    out.className = className;
    out.path = path;
    out.loop = jsonInt(json, "loop", 0) != 0;
    out.result = false;
    return true;
}

// The older binary description is an object read by member position: 1 class name, 2 name,
// 4 file data (0 path, 2 resource type), 5 loop.
bool readBinaryDescription(BinaryLayoutDocument* document, const BinaryLayoutNode* node,
                           AudioDescription& out) {
    // Class name, file data, path and type are required, and lacking one ends the read before out
    // is touched. Name and loop are optional and become null and false.
    const BinaryLayoutNode* classNode = node->child(document, 1);
    if (classNode == nullptr) {
        return false;
    }
    const BinaryLayoutNode* nameNode = node->child(document, 2);
    const BinaryLayoutNode* fileData = node->child(document, 4);
    if (fileData == nullptr || fileData->getChildNum() == 0 || fileData->getChildArray(document) == nullptr) {
        return false;
    }
    const BinaryLayoutNode* pathNode = fileData->child(document, 0);
    if (pathNode == nullptr) {
        return false;
    }
    const BinaryLayoutNode* typeNode = fileData->child(document, 2);
    if (typeNode == nullptr || WidgetReader::textToInt(typeNode->getValue(document)) != 0) {
        return false;
    }
    const BinaryLayoutNode* loopNode = node->child(document, 5);
    out.className = classNode->getValue(document);
    out.componentName = nameNode != nullptr ? nameNode->getValue(document) : nullptr;
    out.path = pathNode->getValue(document);
    out.loop = loopNode != nullptr && WidgetReader::textToInt(loopNode->getValue(document)) != 0;
    out.result = true;
    return true;
}

}  // namespace

bool ComAudio::serialize(void* record) {
    // The cast is unchecked, so record must really point at a ComponentSerialData. If both forms
    // are filled in, the JSON one is read.
    const auto* data = static_cast<const ComponentSerialData*>(record);
    if (data == nullptr) {
        return false;
    }
    AudioDescription description;
    if (data->json != nullptr) {
        if (!readJsonDescription(*data->json, description)) {
            return false;
        }
    } else if (data->binaryNode != nullptr && data->document != nullptr) {
        if (!readBinaryDescription(data->document, data->binaryNode, description)) {
            return false;
        }
    } else {
        // Neither form: there is no class name to take a name from.
        return false;
    }
    // This has to see the path as written: fullPathForFilename below can turn it into an absolute
    // path, which the check refuses.
    if (!description.path.empty() && !acceptsLayoutFile("ComAudio", description.path)) {
        return false;  // refused before anything is named or loaded
    }

    // The name is set even when no sound follows, since an empty path returns right after this.
    setName(description.componentName != nullptr ? description.componentName : description.className);
    if (description.path.empty()) {
        return description.result;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string fullPath =
        files != nullptr ? files->fullPathForFilename(description.path) : description.path;
    if (description.className == "GEBackgroundAudio") {
        audio()->preloadBackgroundMusic(fullPath.c_str());
        setFile(fullPath);
        setLoop(description.loop);
        audio()->playBackgroundMusic(fullPath.c_str(), description.loop);
        return true;
    }
    if (description.className == "GEComAudio") {
        audio()->preloadEffect(fullPath.c_str());
        setFile(fullPath);
        // The loop read is not kept for an effect: start decides nothing from the description.
        setLoop(false);
        return true;
    }
    return description.result;
}

void ComAudio::onExit() {
    silenceEverything();
}

void ComAudio::onRemove() {
    silenceEverything();
}

void ComAudio::start() {
    // Each start overwrites the handle, so after two starts stop reaches only the later effect.
    soundHandle_ = audio()->playEffect(filePath_.c_str(), loop_, 1.0f, 0.0f, 1.0f);
}

void ComAudio::stop() {
    audio()->stopEffect(soundHandle_);
}

// ---- ComAudioReader ----

flatbuffers::Offset<flatbuffers::Table> ComAudioReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // FlatBuffers cannot build a string or table while another table is open, so node options,
    // file and name are all finished before CreateComAudioOptionsTable runs.
    auto nodeOptions = NodeReader::buildNodeOptions(objectData, builder, false);
    const bool loop = xml::flag(xml::attribute(objectData, "Loop"));
    const char* volumeText = xml::attribute(objectData, "Volume");
    const int volume = volumeText != nullptr ? volumeOf(volumeText) : 0;
    const char* nameText = xml::attribute(objectData, "Name");
    const std::string name = nameText != nullptr ? nameText : "";

    // The file's "Type" is not read: an audio file is always a file of its own.
    xml::Resource file;
    // Later FileData elements override earlier ones attribute by attribute: a first with Path "a"
    // and a second with only Plist "b" give path "a" and plist "b".
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement("FileData") : nullptr;
         child != nullptr; child = child->NextSiblingElement("FileData")) {
        const char* path = child->Attribute("Path");
        const char* plist = child->Attribute("Plist");
        if (path != nullptr) {
            file.path = path;
        }
        if (plist != nullptr) {
            file.plist = plist;
        }
    }
    file.type = 0;
    auto fileData = xml::writeResource(builder, file, false);
    auto nameOffset = builder->CreateString(name);
    return untypedOffset(
        CreateComAudioOptionsTable(*builder, nodeOptions, nameOffset, false, loop, volume, fileData));
}

void ComAudioReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<ComAudioOptionsTable>(table);
    if (node == nullptr || options == nullptr) {
        return;
    }
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, asTable(options->nodeOptions()));
}

engine::Node* ComAudioReader::createNodeWithFlatBuffers(const flatbuffers::Table*) {
    return nullptr;
}

ComAudio* ComAudioReader::createComAudioWithFlatBuffers(const flatbuffers::Table* table) {
    ComAudio* component = ComAudio::create();
    if (component == nullptr) {
        return nullptr;
    }
    const auto* options = optionsAs<ComAudioOptionsTable>(table);
    if (options == nullptr) {
        return component;
    }
    const ResourceDataTable* file = options->fileNameData();
    // No file entry sets an empty path, and type 0 sets the checked path. With another type the
    // file stays empty as created. A refused path does not stop the load: the component still gets
    // its loop and name.
    if (file == nullptr || file->resourceType() == 0) {
        component->setFileFromLayout(file != nullptr ? layoutString(file->path()) : std::string());
    }
    component->setLoop(options->loop());
    component->setName(layoutString(options->name()));
    return component;
}

}  // namespace authoring
