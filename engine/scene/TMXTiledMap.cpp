/*
 * Turns a parsed TMX map into nodes that draw it. TMXTiledMap has TMXMapInfo read the map, then
 * picks one tileset for a visible layer, creates a TMXLayer over that tileset's texture and has it
 * write its tiles into the atlas as quads. The GID array passes from the layer info to the layer
 * on the way. Entry i of atlasIndexArray_ is the cell number of quad i, so code that adds or
 * removes a quad must keep the two in step. Map measures are in pixels and are divided by the
 * content scale factor before they reach a node.
 */
#include "engine/scene/TMXTiledMap.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/StringUtils.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

namespace engine {

namespace {

// The finite test also turns away NaN and infinity, which a size read from text could hold.
bool isUsableTileSize(const Size& size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0.0f && size.height > 0.0f;
}

// Number of cells, or -1 for a size that is negative, NaN, infinite or over kMaxLayerCells. 4096 x
// 1024 is exactly the limit and passes; 4096 x 1025 gives -1. An empty layer gives 0, which
// callers treat differently: initWithTilesetInfo accepts it, findTilesetForLayer does not.
int64_t tileLayerCells(const Size& size) {
    const double w = size.width;
    const double h = size.height;
    // Written as !(w >= 0) rather than w < 0 because NaN fails both comparisons and has to be
    // refused too.
    if (!(w >= 0.0) || !(h >= 0.0) || !std::isfinite(w) || !std::isfinite(h) ||
        w * h > double(TMXMapInfo::kMaxLayerCells))
        return -1;
    return static_cast<int64_t>(std::floor(w * h));
}

}  // namespace

// ---- TMXLayer ----

TMXLayer* TMXLayer::create(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    auto* layer = new TMXLayer();
    if (layer->initWithTilesetInfo(tileset, layerInfo, mapInfo)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

TMXLayer::~TMXLayer() {
    if (tileSet_ != nullptr)
        tileSet_->release();
    if (reusedTile_ != nullptr)
        reusedTile_->release();
    // The array comes from malloc, hence free and not delete. It is null when init failed before
    // the takeover, and free ignores null.
    std::free(tiles_);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tileset, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    // A tile size of 0 from the file would place every tile on one spot and divide by zero when
    // cutting the tileset image: such a tileset is refused.
    if (tileset == nullptr || layerInfo == nullptr || mapInfo == nullptr ||
        !isUsableTileSize(tileset->tileSize_) || layerInfo->tiles_ == nullptr ||
        tileLayerCells(layerInfo->layerSize_) < 0)
        return false;
    const Size& size = layerInfo->layerSize_;
    // First guess at the number of quads: about 35% of the cells filled, plus one so it is never
    // 0. A 100 x 100 layer starts with room for 3501.
    const long capacity = static_cast<long>(double(size.width) * double(size.height) * 0.35 + 1);
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture =
        cache != nullptr && !tileset->sourceImage_.empty() ? cache->addImage(tileset->sourceImage_) : nullptr;
    if (texture == nullptr || !initWithTexture(texture, capacity))
        return false;

    layerName_ = layerInfo->name_;
    layerSize_ = size;
    // The layer takes the GIDs over from the layer info.
    tiles_ = layerInfo->ownTiles_ ? layerInfo->tiles_ : nullptr;
    // Null here means another layer already took the array from this info, so a layer info can
    // feed only one TMXLayer.
    if (tiles_ == nullptr)
        return false;
    // From here on this layer frees the array. No later step returns false, so ownership is never
    // left half moved; up to this point a failure leaves the array with the info.
    layerInfo->ownTiles_ = false;
    opacity_ = layerInfo->opacity_;
    properties_ = layerInfo->properties_;
    contentScaleFactor_ = Director::getInstance()->getContentScaleFactor();
    tileset->retain();
    tileSet_ = tileset;
    mapTileSize_ = mapInfo->getTileSize();
    layerOrientation_ = mapInfo->getOrientation();
    staggerAxis_ = mapInfo->getStaggerAxis();
    staggerIndex_ = mapInfo->getStaggerIndex();
    hexSideLength_ = mapInfo->getHexSideLength();

    // Needs the tile size, orientation, stagger and hex side copied just above, so it cannot move
    // earlier.
    const Vec2 offset = calculateLayerOffset(layerInfo->offset_);
    setPosition(offset.x / contentScaleFactor_, offset.y / contentScaleFactor_);
    // Room for one entry per cell, so appending tiles does not reallocate the array.
    atlasIndexArray_.reserve(static_cast<std::size_t>(tileLayerCells(size)));
    // Plain columns times rows whatever the orientation: 10 x 8 tiles of 32 x 32 pixels at scale
    // factor 2 give 160 x 128.
    setContentSize(Size(layerSize_.width * mapTileSize_.width / contentScaleFactor_,
                        layerSize_.height * mapTileSize_.height / contentScaleFactor_));
    useAutomaticVertexZ_ = false;
    vertexZValue_ = 0;
    return true;
}

// Turns a layer offset in tiles into pixels. Rows count downwards in the map while node y grows
// upwards, hence the negated y terms.
Vec2 TMXLayer::calculateLayerOffset(const Vec2& offset) const {
    const float w = mapTileSize_.width;
    const float h = mapTileSize_.height;
    const float s = static_cast<float>(hexSideLength_);
    switch (layerOrientation_) {
        case TmxOrientation::Orthogonal:
            return Vec2(offset.x * w, -offset.y * h);
        case TmxOrientation::Isometric:
            // One tile along x moves half a tile right and half a tile down: offset (1, 0) with 64
            // x 32 tiles gives (32, -16).
            return Vec2(w / 2 * (offset.x - offset.y), h / 2 * (-offset.x - offset.y));
        case TmxOrientation::Hexagonal:
            if (staggerAxis_ == TmxStaggerAxis::Y) {
                // With an even stagger index tilePosition moves odd rows left by half a tile; this
                // shift brings them back to start at x = 0. The x-axis case below does the same
                // for columns lowered by half a tile.
                const float shift = staggerIndex_ == TmxStaggerIndex::Even ? std::trunc(w / 2) : 0.0f;
                return Vec2(offset.x * w + shift, -offset.y * (h - (w - s) / 2));
            }
            if (staggerAxis_ == TmxStaggerAxis::X) {
                const float shift = staggerIndex_ == TmxStaggerIndex::Odd ? std::trunc(h / 2) : 0.0f;
                return Vec2(offset.x * (w - (w - s) / 2), -offset.y * h + shift);
            }
            return Vec2::ZERO;
        case TmxOrientation::Staggered: {
            // Rows lie half a tile height apart and odd ones sit half a width to the right: offset
            // (2, 3) with 64 x 32 tiles gives (160, -48).
            const bool oddRow = std::fmod(std::trunc(std::fabs(offset.y)), 2.0f) == 1.0f;
            return Vec2(offset.x * w + (oddRow ? w / 2 : 0.0f), -offset.y * h / 2);
        }
    }
    return Vec2::ZERO;
}

// Writes one quad per non-empty cell, row by row from the top. Call it once, after a successful
// init: the quads are appended, so a second call would add them again.
void TMXLayer::createTiles() {
    Texture2D* texture = textureAtlas_ != nullptr ? textureAtlas_->getTexture() : nullptr;
    if (texture == nullptr || tiles_ == nullptr)
        return;
    // The tileset learns its image size only here, from the loaded texture, before
    // appendTileForGID asks it for rectangles.
    tileSet_->imageSize_ = Size(float(texture->getPixelsWide()), float(texture->getPixelsHigh()));
    // Without smoothing, texels of neighbouring tiles in the image do not bleed in along tile
    // edges. The texture comes from the cache, so other users of the same image get this setting
    // too.
    texture->setAliasTexParameters();

    // "automatic" gives each cell its own depth through vertexZForCell; another value is read as
    // one integer depth for the whole layer. This must be settled before the loop, since the depth
    // goes into each quad.
    auto vertexZ = properties_.find("ge_vertexz");
    if (vertexZ != properties_.end()) {
        if (vertexZ->second.asString() == "automatic") {
            useAutomaticVertexZ_ = true;
            auto alpha = properties_.find("ge_alpha_func");
            const float alphaValue = alpha != properties_.end() ? alpha->second.asFloat() : 0.0f;
            // With depths per cell, transparent pixels would still write depth and hide tiles
            // behind them; the alpha test discards them instead. The threshold is 0 when the map
            // names none.
            GLProgramState* state = GLProgramState::getOrCreateWithProgramName(
                GLProgramCache::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
            if (state != nullptr) {
                setGLProgramState(state);
                state->setUniformFloat("GE_alpha_value", alphaValue);
            }
        } else {
            vertexZValue_ = vertexZ->second.asInt();
        }
    }

    const int width = static_cast<int>(layerSize_.width);
    const int height = static_cast<int>(layerSize_.height);
    const bool hexX = layerOrientation_ == TmxOrientation::Hexagonal && staggerAxis_ == TmxStaggerAxis::X;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            int nx = x;
            // Columns of a hexagonal map staggered along x are laid down one half first, so the
            // raised half draws behind the lowered one.
            if (hexX) {
                if (staggerIndex_ == TmxStaggerIndex::Odd)
                    nx = x < (width + 1) / 2 ? 2 * x : (x - (width + 1) / 2) * 2 + 1;
                else
                    nx = x < width / 2 ? 2 * x + 1 : (x - width / 2) * 2;
                if (nx >= width)
                    continue;
            }
            // The row offset uses nx, not x, so the GID and the position passed on belong to the
            // same cell.
            const uint32_t gid = tiles_[int64_t(y) * width + nx];
            if (gid != 0)
                appendTileForGID(gid, Vec2(float(nx), float(y)));
        }
    }
}

// Adds the quad of one cell at the end of the atlas. A tile number below the tileset's first GID
// belongs to an earlier tileset and gets no quad: with firstGid_ 101, GID 57 is skipped.
void TMXLayer::appendTileForGID(uint32_t gid, const Vec2& cell) {
    if ((gid & kTmxFlippedMask) < static_cast<uint32_t>(tileSet_->firstGid_))
        return;
    Rect rect = tileSet_->tileRect(gid);
    rect = Rect(rect.origin.x / contentScaleFactor_, rect.origin.y / contentScaleFactor_,
                rect.size.width / contentScaleFactor_, rect.size.height / contentScaleFactor_);
    // The cell number recorded for the quad: cell (3, 2) in a layer 10 wide is 23. removeChild
    // uses it as an index into tiles_.
    const int z = static_cast<int>(cell.x) + static_cast<int>(cell.y) * static_cast<int>(layerSize_.width);
    // The sprite is only a tool for filling quads, so one is made on the first tile and altered
    // for each later one. The retain is matched by the release in the destructor.
    if (reusedTile_ == nullptr) {
        reusedTile_ = Sprite::createFromTexture(textureAtlas_->getTexture(), rect, false);
        if (reusedTile_ == nullptr)
            return;
        reusedTile_->setBatchNode(this);
        reusedTile_->retain();
    } else {
        reusedTile_->setBatchNode(nullptr);
        reusedTile_->setTextureRect(rect, false, rect.size);
        reusedTile_->setBatchNode(this);
    }
    // Has to run before the quad is inserted, as the quad is filled from the sprite's position,
    // depth, flips and rotation.
    setupTileSprite(reusedTile_, cell, gid);
    const auto index = static_cast<long>(atlasIndexArray_.size());
    insertSpriteQuad(reusedTile_, index);
    // The atlas may have failed to grow: only a quad that went in gets a cell number.
    if (textureAtlas_->getTotalQuads() == index + 1)
        atlasIndexArray_.push_back(z);
}

// Sets position, depth, opacity and orientation for one cell. Flips, rotation and anchor are reset
// first because the sprite still carries those of the previous tile.
void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& cell, uint32_t gid) {
    sprite->setPosition(tilePosition(cell));
    sprite->setPositionZ(vertexZForCell(cell));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(opacity_);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if ((gid & kTmxTileDiagonalFlag) != 0) {
        // A diagonal flip is a turn about the tile's centre plus, at most, one mirror.
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Vec2 p = tilePosition(cell);
        const Size& size = sprite->getContentSize();
        // Anchored at its centre, the turned tile swaps width and height, so the half sizes are
        // swapped too. A 32 x 48 tile covers 48 x 32 once turned, and its centre lies at p + (24,
        // 16).
        sprite->setPosition(p.x + size.height / 2, p.y + size.width / 2);
        // With the diagonal bit set, the other two bits choose the turn: GID 0xA0000005 (diagonal
        // and horizontal) is tile 5 turned by 90 degrees, 0x60000005 (diagonal and vertical) by
        // 270, and 0x20000005 by 270 with a mirror.
        const uint32_t flips = gid & (kTmxTileHorizontalFlag | kTmxTileVerticalFlag);
        if (flips == kTmxTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flips == kTmxTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flips == (kTmxTileHorizontalFlag | kTmxTileVerticalFlag)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        sprite->setFlippedX((gid & kTmxTileHorizontalFlag) != 0);
        sprite->setFlippedY((gid & kTmxTileVerticalFlag) != 0);
    }
}

// Automatic depths are negative and grow towards the bottom of the map, so lower tiles come out in
// front of those above them.
float TMXLayer::vertexZForCell(const Vec2& cell) const {
    if (!useAutomaticVertexZ_)
        return static_cast<float>(vertexZValue_);
    switch (layerOrientation_) {
        case TmxOrientation::Isometric: {
            // Depth follows the diagonal x + y: in a 10 x 10 map cell (0, 0) gets -20 and cell (9,
            // 9) gets -2.
            const float maxVal = std::trunc(layerSize_.width + layerSize_.height);
            return std::trunc(-(maxVal - (cell.x + cell.y)));
        }
        case TmxOrientation::Orthogonal:
        case TmxOrientation::Hexagonal:
        case TmxOrientation::Staggered:
            // Depth follows the row alone: with 10 rows the top one gets -10 and the bottom one
            // -1.
            return -(layerSize_.height - cell.y);
    }
    return 0.0f;
}

// Works in pixels and converts to points at the end. Row 0 is the top row of the map but node y
// starts at the bottom, hence H - y - 1. Only the hexagonal cases add the tileset's tile offset.
Vec2 TMXLayer::tilePosition(const Vec2& cell) const {
    const float W = layerSize_.width;
    const float H = layerSize_.height;
    const float w = mapTileSize_.width;
    const float h = mapTileSize_.height;
    const float s = static_cast<float>(hexSideLength_);
    const Vec2 tileOffset = tileSet_ != nullptr ? tileSet_->tileOffset_ : Vec2::ZERO;
    const float x = cell.x;
    const float y = cell.y;
    auto isOdd = [](float v) { return std::fmod(std::trunc(v), 2.0f) == 1.0f; };
    Vec2 p;
    switch (layerOrientation_) {
        case TmxOrientation::Orthogonal:
            // In a map 10 rows high with 32 x 32 tiles, cell (2, 0) lands at (64, 288).
            p = Vec2(x * w, (H - y - 1) * h);
            break;
        case TmxOrientation::Isometric:
            // In a 10 x 10 map with 64 x 32 tiles, cell (0, 0) lands at (288, 288), the top corner
            // of the diamond, and cell (9, 9) straight below it at (288, 0).
            p = Vec2(w / 2 * (W + x - y - 1), h / 2 * (2 * H - x - y - 2));
            break;
        case TmxOrientation::Hexagonal:
            if (staggerAxis_ == TmxStaggerAxis::Y) {
                // Odd rows move half a tile right for an odd stagger index and left for an even
                // one. Rows interlock, so their distance is less than the tile height: 24 pixels
                // for a height of 32 and a side of 16.
                float d = isOdd(y) ? w / 2 : 0.0f;
                if (staggerIndex_ == TmxStaggerIndex::Even)
                    d = -d;
                p = Vec2(x * w + d + tileOffset.x, (H - y - 1) * (h - (h - s) / 2) - tileOffset.y);
            } else if (staggerAxis_ == TmxStaggerAxis::X) {
                // Here the columns interlock and odd ones move by half a tile height: up for an
                // even stagger index, down for an odd one.
                float d = isOdd(x) ? h / 2 : 0.0f;
                if (staggerIndex_ == TmxStaggerIndex::Odd)
                    d = -d;
                p = Vec2(x * (w - (w - s) / 2) + tileOffset.x, (H - y - 1) * h + d - tileOffset.y);
            }
            break;
        case TmxOrientation::Staggered:
            p = Vec2(x * w + (isOdd(y) ? w / 2 : 0.0f), (H - y - 1) * h / 2);
            break;
    }
    return Vec2(p.x / contentScaleFactor_, p.y / contentScaleFactor_);
}

std::string TMXLayer::getDescription() const {
    return formatString("<TMXLayer | tag = %d, size = %d,%d>", tag_, static_cast<int>(layerSize_.width),
                        static_cast<int>(layerSize_.height));
}

void TMXLayer::addChild(Node*, int, int) {}

// Removes a tile by its sprite: clears its cell in tiles_, drops its entry from atlasIndexArray_,
// then lets the batch node remove the sprite. A null child or one that is not a Sprite is ignored.
void TMXLayer::removeChild(Node* child, bool cleanup) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr)
        return;
    // Read before the base class call, while the sprite still has its place in the atlas.
    const long index = sprite->getAtlasIndex();
    if (index >= 0 && index < static_cast<long>(atlasIndexArray_.size())) {
        const int z = atlasIndexArray_[static_cast<std::size_t>(index)];
        if (tiles_ != nullptr && z >= 0 && z < tileLayerCells(layerSize_))
            tiles_[z] = 0;
        // Later entries move down by one, as their quads do. Removing quad 2 from cells 0, 3, 7, 8
        // clears cell 7 and leaves 0, 3, 8.
        atlasIndexArray_.erase(atlasIndexArray_.begin() + index);
    }
    SpriteBatchNode::removeChild(sprite, cleanup);
}

// ---- TMXTiledMap ----

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    auto* map = new TMXTiledMap();
    if (map->initWithTMXFile(tmxFile)) {
        map->autorelease();
        return map;
    }
    delete map;
    return nullptr;
}

TMXTiledMap* TMXTiledMap::createFromXmlString(const std::string& tmxString, const std::string& resourcePath) {
    auto* map = new TMXTiledMap();
    if (map->initWithXML(tmxString, resourcePath)) {
        map->autorelease();
        return map;
    }
    delete map;
    return nullptr;
}

TMXTiledMap::~TMXTiledMap() = default;

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    tmxFile_ = tmxFile;
    // Starts from zero because buildFromMapInfo only ever enlarges the size.
    setContentSize(Size::ZERO);
    // The info is autoreleased, so there is nothing to delete here; what the map needs is copied
    // out or taken over in buildFromMapInfo.
    TMXMapInfo* info = TMXMapInfo::create(tmxFile);
    if (info == nullptr)
        return false;
    buildFromMapInfo(info);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    tmxFile_ = tmxString;
    setContentSize(Size::ZERO);
    TMXMapInfo* info = TMXMapInfo::createFromXmlString(tmxString, resourcePath);
    if (info == nullptr)
        return false;
    buildFromMapInfo(info);
    return true;
}

// Copies the map's data and adds a child per visible layer, with its index as z-order and tag. A
// hidden layer uses no index, but a visible one that cannot be built does: for layers A, hidden B,
// failing C and D, A gets 0, D gets 2 and layerCount_ is 3.
void TMXTiledMap::buildFromMapInfo(TMXMapInfo* mapInfo) {
    mapSize_ = mapInfo->getMapSize();
    tileSize_ = mapInfo->getTileSize();
    mapOrientation_ = mapInfo->getOrientation();
    objectGroups_ = mapInfo->getObjectGroups();
    properties_ = mapInfo->getProperties();
    tileProperties_ = mapInfo->getTileProperties();
    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->visible_)
            continue;
        if (TMXLayer* layer = makeLayer(layerInfo, mapInfo)) {
            addChild(layer, index, index);
            const Size& mine = getContentSize();
            const Size& its = layer->getContentSize();
            // The map becomes as large as its widest and its tallest layer.
            setContentSize(Size(std::max(mine.width, its.width), std::max(mine.height, its.height)));
        }
        ++index;
    }
    layerCount_ = index;
}

// Picks the one tileset a layer is drawn with: going from the last to the first, the first whose
// firstGid_ is reached by some cell. With first GIDs 1 and 101, a layer holding tiles 5 and 120
// gets the second tileset, and appendTileForGID then skips tile 5. This relies on tilesets being
// listed by rising first GID. A layer of empty cells gives null and so no node.
TMXTilesetInfo* TMXTiledMap::findTilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    const int64_t cells = tileLayerCells(layerInfo->layerSize_);
    if (layerInfo->tiles_ == nullptr || cells <= 0)
        return nullptr;
    const int width = static_cast<int>(layerInfo->layerSize_.width);
    const int height = static_cast<int>(layerInfo->layerSize_.height);
    Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    for (auto it = tilesets.rbegin(); it != tilesets.rend(); ++it) {
        TMXTilesetInfo* tileset = *it;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t gid = layerInfo->tiles_[int64_t(y) * width + x];
                // The flip bits are masked off because they would make a flipped tile's number
                // larger than any first GID.
                if (gid != 0 && (gid & kTmxFlippedMask) >= static_cast<uint32_t>(tileset->firstGid_))
                    return tileset;
            }
        }
    }
    return nullptr;
}

// Null when no tileset fits or the layer fails to initialise. On success the GID array has moved
// out of layerInfo, so the same info cannot be used for a second layer.
TMXLayer* TMXTiledMap::makeLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    TMXTilesetInfo* tileset = findTilesetForLayer(layerInfo, mapInfo);
    if (tileset == nullptr)
        return nullptr;
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (layer != nullptr)
        layer->createTiles();
    return layer;
}

std::string TMXTiledMap::getDescription() const {
    // Counts child nodes, which can differ from layerCount_ when a visible layer could not be
    // built.
    return formatString("<TMXTiledMap | Tag = %d, Layers = %d", tag_, static_cast<int>(children_.size()));
}

}  // namespace engine
