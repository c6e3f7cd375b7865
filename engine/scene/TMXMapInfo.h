// TMX tile maps read into plain data: TMXMapInfo walks a TMX file or text with the SAX parser and
// builds tilesets, tile layers (GIDs decoded from XML, CSV or base64 with optional gzip/zlib),
// object groups and properties. The map info owns what it builds (the vectors retain); a layer
// info owns its tile array until a tile-map layer takes it over. A map and the tileset files it
// names are one document with one budget (kLimits); a map over it is refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "engine/core/InputLimits.h"
#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/SAXParser.h"
#include "engine/core/Value.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vector.h"

namespace engine {

enum class TmxOrientation : int32_t { Orthogonal = 0, Hexagonal = 1, Isometric = 2, Staggered = 3 };
enum class TmxStaggerAxis : int32_t { X = 0, Y = 1 };
enum class TmxStaggerIndex : int32_t { Odd = 0, Even = 1 };
enum TmxDataFlags : int32_t {
    TmxDataFlagsNone = 0,
    TmxDataFlagsXml = 1,
    TmxDataFlagsBase64 = 2,
    TmxDataFlagsGzip = 4,
    TmxDataFlagsZlib = 8,
    TmxDataFlagsCsv = 16,
};
enum class TmxParentElement : int32_t { None = 0, Map = 1, Layer = 2, ObjectGroup = 3, Object = 4, Tile = 5 };

// GID bits: the low 29 are the tile number (0 = empty cell), the top three flip the tile.
constexpr uint32_t kTmxTileHorizontalFlag = 0x80000000u;
constexpr uint32_t kTmxTileVerticalFlag = 0x40000000u;
constexpr uint32_t kTmxTileDiagonalFlag = 0x20000000u;
constexpr uint32_t kTmxFlippedMask = 0x1FFFFFFFu;

class TMXTilesetInfo : public Ref {
  public:
    // Pixel rectangle of the tile of gid in the tileset image (flag bits ignored). The margin
    // counts on the left and top only.
    Rect getRectForGID(uint32_t gid) const;
    Rect tileRect(uint32_t gid) const { return getRectForGID(gid); }

    std::string name_;
    int firstGid_ = 0;
    Size tileSize_;  // pixels
    int spacing_ = 0;
    int margin_ = 0;
    Vec2 tileOffset_;          // pixels
    std::string sourceImage_;  // resolved path
    Size imageSize_;           // pixels; set when a layer loads the image
    std::string originSourceImage_;
};

class TMXLayerInfo : public Ref {
  public:
    ~TMXLayerInfo() override;

    ValueMap properties_;
    std::string name_;
    Size layerSize_;             // tiles
    uint32_t* tiles_ = nullptr;  // width x height GIDs, rows from the top (malloc)
    bool visible_ = true;
    uint8_t opacity_ = 255;
    bool ownTiles_ = true;  // the destructor frees tiles_
    Vec2 offset_;           // tiles
};

class TMXObjectGroup : public Ref {
  public:
    std::string groupName_;
    Vec2 positionOffset_;  // pixels
    ValueMap properties_;
    ValueVector objects_;  // one map per object
};

class TMXMapInfo : public Ref, public SAXDelegator {
  public:
    // Layers with more cells than this are not decoded (their tiles stay null).
    static constexpr int64_t kMaxLayerCells = int64_t(1) << 22;
    // Tileset files naming further tileset files are followed this many levels deep.
    static constexpr int kMaxExternalTilesetDepth = 4;
    // What one map may build with the files it names: layers and tilesets (nodes, each tileset
    // entry and each reading of a tileset file), and bytes (its text, every tileset file each time
    // it is read, four for each cell of every layer). Real maps have some tens of layers and
    // tilesets; 64 MB of cells is four layers of the largest size (kMaxLayerCells).
    static constexpr DocumentLimits kLimits{
        .maxDepth = 256, .maxNodes = 4096, .maxBytes = 64u << 20, .maxParticles = 0};

    // Autoreleased; null when the file cannot be read or the map is over its budget.
    static TMXMapInfo* create(const std::string& tmxFile);
    // Autoreleased; null for empty text or a map over its budget. resourcePath is the folder of
    // the files it names.
    static TMXMapInfo* createFromXmlString(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo();
    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* s, std::size_t len) override;

    TmxOrientation getOrientation() const { return orientation_; }
    TmxStaggerAxis getStaggerAxis() const { return staggerAxis_; }
    TmxStaggerIndex getStaggerIndex() const { return staggerIndex_; }
    int getHexSideLength() const { return hexSideLength_; }
    const Size& getMapSize() const { return mapSize_; }
    const Size& getTileSize() const { return tileSize_; }
    Vector<TMXLayerInfo*>& getLayers() { return layers_; }
    Vector<TMXTilesetInfo*>& getTilesets() { return tilesets_; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return objectGroups_; }
    const ValueMap& getProperties() const { return properties_; }
    const ValueMapIntKey& getTileProperties() const { return tileProperties_; }
    const std::string& getTMXFileName() const { return tmxFileName_; }

  private:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);
    bool parseXMLFile(const std::string& path);
    // Reads the text of the map or of a tileset file, charging its bytes to the map's budget.
    // False when the text is not well-formed XML (nothing of it is read).
    bool parseXML(const char* text, std::size_t length);
    // Logs "TMX: <what> "<name>" in <map> <why>" once per map for a file or image it refuses.
    void refuse(const std::string& what, const std::string& name, const std::string& why);
    void startTileset(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    void startProperty(const ValueMap& attributes);
    void startPoints(const ValueMap& attributes, const char* key);
    void endData();
    // Folder that names in the map are resolved against, with its trailing "/" (may be empty).
    std::string mapFolder() const;

    TmxOrientation orientation_ = TmxOrientation::Orthogonal;
    TmxStaggerAxis staggerAxis_ = TmxStaggerAxis::Y;
    TmxStaggerIndex staggerIndex_ = TmxStaggerIndex::Even;
    int hexSideLength_ = 0;
    Size mapSize_;
    Size tileSize_;
    Vector<TMXLayerInfo*> layers_;
    Vector<TMXTilesetInfo*> tilesets_;
    Vector<TMXObjectGroup*> objectGroups_;
    TmxParentElement parentElement_ = TmxParentElement::None;
    int parentGid_ = 0;
    int layerAttribs_ = TmxDataFlagsNone;
    bool storingCharacters_ = false;
    ValueMap properties_;
    int64_t xmlTileIndex_ = 0;
    std::string tmxFileName_;
    std::string resources_;
    std::string currentString_;
    ValueMapIntKey tileProperties_;
    int currentFirstGid_ = -1;
    bool recordFirstGid_ = true;
    std::string externalTilesetFilename_;
    int externalDepth_ = 0;
    std::string documentName_;                        // the map's name in log lines
    std::unordered_set<std::string> refusalsLogged_;  // lines already logged for this map
    TMXLayerInfo* dataLayer_ = nullptr;               // layer whose <data> is being read; held by layers_
};

}  // namespace engine
