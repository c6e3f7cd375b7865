// Tile-map nodes: TMXTiledMap builds one TMXLayer child per visible tile layer of a TMX map and
// keeps the map's size, orientation, object groups and properties. A TMXLayer is a sprite batch
// node over one tileset's texture holding one quad per non-empty cell, placed by the map's
// orientation and flipped or turned by the GID's flag bits. A layer owns its GID array and
// retains its tileset; one reused sprite makes every quad.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/TMXMapInfo.h"

namespace engine {

class Sprite;

class TMXLayer : public SpriteBatchNode {
  public:
    // Autoreleased; null without a tileset, with a tile size of 0 or less, or when the tileset
    // image does not load.
    static TMXLayer* create(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    TMXLayer() = default;
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void createTiles();
    // Bottom-left corner of the cell's tile in the layer, in points.
    Vec2 tilePosition(const Vec2& cell) const;
    Vec2 getPositionAt(const Vec2& cell) const { return tilePosition(cell); }

    const std::string& getLayerName() const { return layerName_; }
    const Size& getLayerSize() const { return layerSize_; }
    const Size& getMapTileSize() const { return mapTileSize_; }
    const uint32_t* getTiles() const { return tiles_; }
    TMXTilesetInfo* getTileSet() const { return tileSet_; }
    const ValueMap& getProperties() const { return properties_; }
    int getVertexZValue() const { return vertexZValue_; }
    bool usesAutomaticVertexZ() const { return useAutomaticVertexZ_; }
    // Cell number (x + y x width) of each quad, in atlas order.
    const std::vector<int>& getAtlasIndexArray() const { return atlasIndexArray_; }

    std::string getDescription() const override;
    using SpriteBatchNode::addChild;
    // Tiles are quads, never child nodes: adding a child does nothing.
    void addChild(Node* child, int localZOrder, int tag) override;
    void removeChild(Node* child, bool cleanup) override;

  private:
    Vec2 calculateLayerOffset(const Vec2& offset) const;
    void appendTileForGID(uint32_t gid, const Vec2& cell);
    void setupTileSprite(Sprite* sprite, const Vec2& cell, uint32_t gid);
    float vertexZForCell(const Vec2& cell) const;

    std::string layerName_;
    uint8_t opacity_ = 255;
    int vertexZValue_ = 0;
    bool useAutomaticVertexZ_ = false;
    Sprite* reusedTile_ = nullptr;  // retained
    std::vector<int> atlasIndexArray_;
    float contentScaleFactor_ = 1.0f;
    Size layerSize_;
    Size mapTileSize_;
    uint32_t* tiles_ = nullptr;          // owned (malloc)
    TMXTilesetInfo* tileSet_ = nullptr;  // retained
    TmxOrientation layerOrientation_ = TmxOrientation::Orthogonal;
    TmxStaggerAxis staggerAxis_ = TmxStaggerAxis::Y;
    TmxStaggerIndex staggerIndex_ = TmxStaggerIndex::Even;
    int hexSideLength_ = 0;
    ValueMap properties_;
};

class TMXTiledMap : public Node {
  public:
    // Autoreleased; null when the map cannot be read.
    static TMXTiledMap* create(const std::string& tmxFile);
    // Autoreleased; null for empty text. resourcePath is the folder of the files the text names.
    static TMXTiledMap* createFromXmlString(const std::string& tmxString, const std::string& resourcePath);
    TMXTiledMap() = default;
    ~TMXTiledMap() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    void buildFromMapInfo(TMXMapInfo* mapInfo);
    TMXLayer* makeLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    TMXTilesetInfo* findTilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    const Size& getMapSize() const { return mapSize_; }
    const Size& getTileSize() const { return tileSize_; }
    TmxOrientation getMapOrientation() const { return mapOrientation_; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return objectGroups_; }
    const ValueMap& getProperties() const { return properties_; }
    const ValueMapIntKey& getTileProperties() const { return tileProperties_; }
    int getLayerCount() const { return layerCount_; }

    std::string getDescription() const override;

  private:
    Size mapSize_;
    Size tileSize_;
    TmxOrientation mapOrientation_ = TmxOrientation::Orthogonal;
    Vector<TMXObjectGroup*> objectGroups_;
    ValueMap properties_;
    ValueMapIntKey tileProperties_;
    std::string tmxFile_;
    int layerCount_ = 0;
};

}  // namespace engine
