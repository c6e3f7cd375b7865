#include "engine/layouts/ComAudio.h"

#include <tinyxml2.h>

#include <climits>
#include <cmath>
#include <new>

#include "engine/audio/AudioManager.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/core/FileUtils.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReader.h"
#include "engine/layouts/XmlReading.h"

namespace authoring {

namespace {

sound::SimpleAudioEngine* audio() {
    return sound::SimpleAudioEngine::getInstance();
}

const char* jsonString(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    auto member = object.FindMember(key);
    return member != object.MemberEnd() && member->value.IsString() ? member->value.GetString() : nullptr;
}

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
    name_ = kComponentName;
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
    component->autorelease();
    return component;
}

bool ComAudio::serialize(void* record) {
    const auto* data = static_cast<const ComponentSerialData*>(record);
    if (data == nullptr || data->json == nullptr) {
        // The older binary form is not read by this build: it changes nothing, like any record
        // that lacks a required entry.
        return false;
    }
    const rapidjson::Value& json = *data->json;
    const char* className = jsonString(json, "classname");
    if (className == nullptr) {
        return false;
    }
    const char* componentName = jsonString(json, "name");
    if (!json.IsObject() || !json.HasMember("fileData")) {
        return false;
    }
    const rapidjson::Value& fileData = json["fileData"];
    const char* path = jsonString(fileData, "path");
    if (path == nullptr || jsonInt(fileData, "resourceType", -1) != 0) {
        return false;
    }
    const bool loop = jsonInt(json, "loop", 0) != 0;
    const bool result = false;

    setName(componentName != nullptr ? componentName : className);
    if (*path == '\0') {
        return result;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string fullPath = files != nullptr ? files->fullPathForFilename(path) : std::string(path);
    const std::string kind = className;
    if (kind == "GEBackgroundAudio") {
        audio()->preloadBackgroundMusic(fullPath.c_str());
        setFile(fullPath);
        setLoop(loop);
        audio()->playBackgroundMusic(fullPath.c_str(), loop);
        return true;
    }
    if (kind == "GEComAudio") {
        audio()->preloadEffect(fullPath.c_str());
        setFile(fullPath);
        setLoop(false);
        return true;
    }
    return result;
}

void ComAudio::onExit() {
    silenceEverything();
}

void ComAudio::onRemove() {
    silenceEverything();
}

void ComAudio::start() {
    soundHandle_ = audio()->playEffect(filePath_.c_str(), loop_, 1.0f, 0.0f, 1.0f);
}

void ComAudio::stop() {
    audio()->stopEffect(soundHandle_);
}

// ---- ComAudioReader ----

ComAudioReader* ComAudioReader::getInstance() {
    static ComAudioReader* instance = new (std::nothrow) ComAudioReader();
    return instance;
}

flatbuffers::Offset<flatbuffers::Table> ComAudioReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = NodeReader::buildNodeOptions(objectData, builder, false);
    const bool loop = xml::flag(xml::attribute(objectData, "Loop"));
    const char* volumeText = xml::attribute(objectData, "Volume");
    const int volume = volumeText != nullptr ? volumeOf(volumeText) : 0;
    const char* nameText = xml::attribute(objectData, "Name");
    const std::string name = nameText != nullptr ? nameText : "";

    // The file's "Type" is not read: an audio file is always a file of its own.
    xml::Resource file;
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

bool ComAudioReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const {
    return verifyOptionsAs<ComAudioOptionsTable>(verifier, options);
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
    if (file == nullptr || file->resourceType() == 0) {
        component->setFile(file != nullptr && file->path() != nullptr ? file->path()->str() : std::string());
    }
    component->setLoop(options->loop());
    component->setName(options->name() != nullptr ? options->name()->str() : std::string());
    return component;
}

}  // namespace authoring
