// The layout readers of 3D nodes: plain 3D nodes, 3D models, user cameras, the 3D scene node and
// lights. Each converts the authoring XML element of its class into its options table and builds
// or updates nodes from that table, sharing the 3D placement of Node3DReader. The readers are
// singletons registered with the object factory by register3DLayoutReaders. Main thread only.
#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/ReaderBase.h"

namespace engine {
class CameraBackgroundBrush;
}

namespace authoring {

// Registers "Node3DReader", "Sprite3DReader", "UserCameraReader", "GameNode3DReader" and
// "Light3DReader" with the object factory.
void register3DLayoutReaders();

// The value of a light-flag text "LIGHT0" .. "LIGHT12" (2 to the power n), or -1 for any other text.
int lightFlagValue(const std::string& text);

#define VELMORA_3D_READER_FACE                                                                     \
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(                          \
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override; \
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;  \
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

class Node3DReader : public ReaderBase<Node3DReader, Node3DOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    VELMORA_3D_READER_FACE

  private:
    Node3DReader() = default;
    friend ReaderBase;
};

class Sprite3DReader
    : public ReaderBase<Sprite3DReader, Sprite3DOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    VELMORA_3D_READER_FACE

  private:
    Sprite3DReader() = default;
    friend ReaderBase;
};

class UserCameraReader
    : public ReaderBase<UserCameraReader, UserCameraOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    VELMORA_3D_READER_FACE

  private:
    UserCameraReader() = default;
    friend ReaderBase;
};

class GameNode3DReader
    : public ReaderBase<GameNode3DReader, GameNode3DOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    VELMORA_3D_READER_FACE

    // The sky-box brush of the last applied scene node, or null. The reader keeps a counted
    // reference, so the brush lives until the next scene node is applied even when no camera
    // took it yet.
    static engine::CameraBackgroundBrush* getSceneBrushInstance();
    // Drops the held brush (tests, and before the GL context goes).
    static void releaseSceneBrush();
    // "Normal" and "Default" name a file of its own (0); any other text a sprite-sheet frame (1).
    static int getResourceType(const std::string& text);

  private:
    GameNode3DReader() = default;
    friend ReaderBase;
};

class Light3DReader : public ReaderBase<Light3DReader, Light3DOptionsTable, engine::Ref, NodeReaderProtocol> {
  public:
    VELMORA_3D_READER_FACE

  private:
    Light3DReader() = default;
    friend ReaderBase;
};

#undef VELMORA_3D_READER_FACE

}  // namespace authoring
