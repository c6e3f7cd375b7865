// ComAudio: a node component naming one sound file, played through the engine-side audio facade
// as an effect on start, or read from a layout as background music that starts at once.
// ComAudioReader turns the authoring XML of "SimpleAudio" nodes into ComAudioOptionsTable and
// makes the component from it; audio components are not nodes of their own.
#pragma once

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "engine/core/Ref.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/ReaderBase.h"
#include "engine/scene/Component.h"
#include "engine/scene/ParticleSystem.h"

namespace authoring {

class BinaryLayoutNode;
class BinaryLayoutDocument;

// What serialize reads: a component's JSON value, or its node in an older binary document.
struct ComponentSerialData {
    const rapidjson::Value* json = nullptr;
    const BinaryLayoutNode* binaryNode = nullptr;
    BinaryLayoutDocument* document = nullptr;  // reading marks "null" texts empty
};

class ComAudio : public engine::Component, public engine::PlayableProtocol {
  public:
    static constexpr const char* kComponentName = "GEComAudio";

    static ComAudio* create();

    bool init() override { return true; }
    // `record` points at a ComponentSerialData. False without change when a required entry is
    // missing, the file is not a plain file or its path leads outside the resource folders;
    // music described as background audio starts here.
    bool serialize(void* record) override;
    void onEnter() override {}
    // Leaving the scene or the node silences every sound of the system, not only this one's.
    void onExit() override;
    void onAdd() override {}
    void onRemove() override;

    void start() override;
    void stop() override;

    void setFile(const std::string& path) { filePath_ = path; }
    // The sound a layout names. Kept when empty or a file inside the resource folders; an
    // absolute or climbing path is refused with one log line and leaves the file empty (false).
    bool setFileFromLayout(const std::string& path);
    const std::string& getFile() const { return filePath_; }
    void setLoop(bool loop) { loop_ = loop; }
    bool isLoop() const { return loop_; }
    // The handle of the last effect started, 0 before any.
    uint32_t getSoundHandle() const { return soundHandle_; }

  protected:
    ComAudio();

  private:
    std::string filePath_;
    bool loop_ = false;
    uint32_t soundHandle_ = 0;
};

class ComAudioReader
    : public ReaderBase<ComAudioReader, ComAudioOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    // Applies the node options (slot 0) to the node that carries the component.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    // Always null: the loader makes a plain node and adds the component to it.
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    // An autoreleased component with file, loop and name from the table; null only when it
    // cannot be made. Enabled and volume are not applied.
    ComAudio* createComAudioWithFlatBuffers(const flatbuffers::Table* options);

  private:
    ComAudioReader() = default;
    friend ReaderBase;
};

}  // namespace authoring
