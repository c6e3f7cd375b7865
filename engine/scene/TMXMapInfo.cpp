/*
 * Reads a tile map's XML in one streaming pass and builds tilesets, layers, object groups and
 * properties from it. The parser calls startElement, textHandler and endElement in document order;
 * parentElement_ remembers what a property belongs to, and the last entry of a list is the one
 * being filled. Layer cells come from nested tile elements as they arrive, or from text gathered
 * until the data element closes. An external tileset file is parsed through the same handlers
 * while the outer parse waits. Reading runs under a document budget, and exhausting it fails the
 * whole load.
 */
#include "engine/scene/TMXMapInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

#include "engine/core/Base64.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/ZipUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/ResourcePath.h"

namespace engine {

namespace {

// A missing attribute and an empty one both read as empty text; callers that must tell them apart
// use hasTmxAttribute.
std::string tmxAttribute(const ValueMap& attributes, const char* name) {
    auto it = attributes.find(name);
    return it == attributes.end() ? std::string() : it->second.asString();
}
bool hasTmxAttribute(const ValueMap& attributes, const char* name) {
    return attributes.count(name) != 0;
}
float tmxFloat(const ValueMap& attributes, const char* name) {
    return Value(tmxAttribute(attributes, name)).asFloat();
}
int tmxInt(const ValueMap& attributes, const char* name) {
    return Value(tmxAttribute(attributes, name)).asInt();
}

// A GID in base 10 as unsigned 32 bits, so the flip bits in the top three survive. Leading
// blanks are skipped; no digits, a sign or a value beyond 32 bits give 0 (an empty cell).
uint32_t parseGid(const char* text, const char* end) {
    while (text < end && (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n'))
        ++text;
    // The value is at most 0xFFFFFFFF before each step, so times ten plus a digit cannot wrap 64
    // bits. Reading stops at the first character that is no digit. The text 2147483649 gives
    // 0x80000001, which a signed 32-bit number could not hold.
    uint64_t value = 0;
    bool any = false;
    for (; text < end && *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + uint64_t(*text - '0');
        if (value > 0xFFFFFFFFull)
            return 0;
        any = true;
    }
    return any ? static_cast<uint32_t>(value) : 0;
}
uint32_t parseGid(const std::string& text) {
    return parseGid(text.data(), text.data() + text.size());
}

// Cells of a layer, or -1 when its size is not something we decode.
int64_t layerCells(const Size& size) {
    const double w = size.width;
    const double h = size.height;
    // The negated comparisons also catch NaN, for which w >= 0.0 is false.
    if (!(w >= 0.0) || !(h >= 0.0) || !std::isfinite(w) || !std::isfinite(h))
        return -1;
    // The product is compared as a double before the cast, so a huge size is refused instead of
    // overflowing the integer.
    const double cells = std::floor(w * h);
    if (cells > double(TMXMapInfo::kMaxLayerCells))
        return -1;
    return static_cast<int64_t>(cells);
}

// Charges the current map's budget; true when there is none (a map read outside TMXMapInfo's
// own scopes is not one of ours).
bool chargeMap(std::size_t nodes, std::size_t bytes) {
    DocumentBudget* budget = DocumentBudget::current();
    return budget == nullptr || (budget->chargeNodes(nodes) && budget->chargeBytes(bytes));
}

// A zero-filled GID array for the layer, replacing any it had; null when the size is refused or
// its cells are over the map's budget.
uint32_t* allocateTiles(TMXLayerInfo* layer) {
    // A second data element for the same layer frees the first array here; an array the layer does
    // not own is only dropped.
    if (layer->ownTiles_)
        std::free(layer->tiles_);
    layer->tiles_ = nullptr;
    layer->ownTiles_ = true;
    const int64_t cells = layerCells(layer->layerSize_);
    // The charge comes before the allocation, so an oversized layer is refused without taking the
    // memory. A layer of zero cells still gets one element, since calloc of zero bytes may return
    // null and would look like a refusal.
    if (cells < 0 || !chargeMap(0, std::size_t(std::max<int64_t>(cells, 1)) * sizeof(uint32_t)))
        return nullptr;
    layer->tiles_ =
        static_cast<uint32_t*>(std::calloc(std::size_t(std::max<int64_t>(cells, 1)), sizeof(uint32_t)));
    return layer->tiles_;
}

// The base64 and inflate buffers are released with free, so unique_ptr needs this in place of its
// default delete.
struct FreeBytes {
    void operator()(unsigned char* p) const { std::free(p); }
};

}  // namespace

// ---- Tilesets and layers ----

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    // The mask leaves the tile number without its flip bits, and subtracting the first GID makes
    // it a zero-based index. With an image 100 wide, tiles of 32 by 32, margin 2 and spacing 2,
    // across is 100 / 34 = 2.9, so there are 2 columns; index 5 lands in column 1, row 2, at x 36
    // and y 70.
    const uint32_t index = (gid & kTmxFlippedMask) - static_cast<uint32_t>(firstGid_);
    const double step = double(tileSize_.width) + spacing_;
    // One spacing is added back because the last column needs none after it.
    const double across = step > 0.0 ? (double(imageSize_.width) - margin_ + spacing_) / step : 0.0;
    // A tile width (with spacing) of 0 or less has no columns: everything lies in row 0.
    const uint32_t columns = across >= 1.0 && across < 4294967296.0 ? static_cast<uint32_t>(across) : 0;
    const uint32_t column = columns != 0 ? index % columns : index;
    const uint32_t row = columns != 0 ? index / columns : 0;
    Rect rect;
    rect.origin.x = float(double(column) * (double(tileSize_.width) + spacing_) + margin_);
    rect.origin.y = float(double(row) * (double(tileSize_.height) + spacing_) + margin_);
    rect.size = tileSize_;
    return rect;
}

TMXLayerInfo::~TMXLayerInfo() {
    // A cleared flag means the array is not the layer's to free. A null array, as after a failed
    // decode, is fine: free accepts it.
    if (ownTiles_)
        std::free(tiles_);
}

// ---- Map info ----

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    // Until autorelease nothing else holds the object, so a failed load deletes it directly.
    auto* info = new TMXMapInfo();
    if (info->initWithTMXFile(tmxFile)) {
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

TMXMapInfo* TMXMapInfo::createFromXmlString(const std::string& tmxString, const std::string& resourcePath) {
    auto* info = new TMXMapInfo();
    if (info->initWithXML(tmxString, resourcePath)) {
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

TMXMapInfo::TMXMapInfo() = default;
TMXMapInfo::~TMXMapInfo() = default;

// Puts the parse state back to its start; both init methods call it before parsing. The full path
// resolved here decides mapFolder, and so where images and external tilesets are looked up. An
// empty argument leaves its field alone.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
    FileUtils* files = FileUtils::getInstance();
    if (!tmxFileName.empty() && files != nullptr)
        tmxFileName_ = files->fullPathForFilename(tmxFileName);
    if (!resourcePath.empty())
        resources_ = resourcePath;
    objectGroups_.reserve(4);
    currentString_.clear();
    storingCharacters_ = false;
    layerAttribs_ = TmxDataFlagsXml;
    parentElement_ = TmxParentElement::None;
    currentFirstGid_ = -1;
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    internalInit("", resourcePath);
    if (tmxString.empty())
        return false;
    documentName_ = "(text)";
    // The scope must exist before parsing, because chargeMap finds the budget through
    // DocumentBudget::current() and charges nothing without one. It also has to outlive the parse,
    // as the result is read from its budget.
    DocumentScope scope("TMX", documentName_, kLimits);
    // Ill-formed text is not an error: whatever was read stands.
    parseXML(tmxString.data(), tmxString.size());
    return !scope.budget().exhausted();  // the budget logged a refusal
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    internalInit(tmxFile, "");
    documentName_ = tmxFile;
    DocumentScope scope("TMX", tmxFile, kLimits);
    // Only an unreadable file or a spent budget fails the load; parseXMLFile drops the parser's
    // own verdict, so an ill-formed map keeps what was read.
    return parseXMLFile(tmxFileName_) && !scope.budget().exhausted();
}

bool TMXMapInfo::parseXMLFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    if (path.empty() || files == nullptr)
        return false;
    const Data data = files->getDataFromFile(path);
    if (data.isNull())
        return false;
    parseXML(reinterpret_cast<const char*>(data.getBytes()), static_cast<std::size_t>(data.getSize()));
    return true;
}

bool TMXMapInfo::parseXML(const char* text, std::size_t length) {
    // Counts the text of the map and of each external tileset read for it. Returning true keeps
    // startTileset from also reporting the file as malformed.
    if (!chargeMap(0, length))
        return true;  // the budget logged its refusal
    // Each call has its own parser, because startTileset comes back here from inside a callback of
    // the outer one.
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    return parser.parse(text, length);
}

void TMXMapInfo::refuse(const std::string& what, const std::string& name, const std::string& why) {
    // A file naming the same refused file many times (or itself, past the nesting limit) is said
    // once per map, not once per entry.
    std::string line =
        "TMX: " + what + " \"" + printableName(name) + "\" in " + printableName(documentName_) + " " + why;
    if (refusalsLogged_.insert(line).second)
        engineLog("%s", line.c_str());
}

std::string TMXMapInfo::mapFolder() const {
    // The slash is kept, so "maps/a.tmx" gives "maps/" and callers append a name directly. Without
    // a slash, as for a map read from text, the resource path stands in; if that is empty too,
    // names are used as they are.
    const std::size_t slash = tmxFileName_.rfind('/');
    if (slash != std::string::npos)
        return tmxFileName_.substr(0, slash + 1);
    return resources_.empty() ? std::string() : resources_ + "/";
}

void TMXMapInfo::startElement(void*, const char* rawName, const char** atts) {
    ValueMap attributes;
    if (atts != nullptr) {
        // The list alternates names and values and ends with null. Of two equal names, emplace
        // keeps the first.
        for (int i = 0; atts[i] != nullptr && atts[i + 1] != nullptr; i += 2)
            attributes.emplace(atts[i], Value(atts[i + 1]));
    }
    const std::string name = rawName != nullptr ? rawName : "";

    if (name == "map") {
        const std::string orientation = tmxAttribute(attributes, "orientation");
        // An unknown or missing name leaves the field's earlier value; the same holds for the
        // stagger settings below.
        if (orientation == "orthogonal")
            orientation_ = TmxOrientation::Orthogonal;
        else if (orientation == "isometric")
            orientation_ = TmxOrientation::Isometric;
        else if (orientation == "hexagonal")
            orientation_ = TmxOrientation::Hexagonal;
        else if (orientation == "staggered")
            orientation_ = TmxOrientation::Staggered;
        const std::string axis = tmxAttribute(attributes, "staggeraxis");
        if (axis == "x")
            staggerAxis_ = TmxStaggerAxis::X;
        else if (axis == "y")
            staggerAxis_ = TmxStaggerAxis::Y;
        const std::string index = tmxAttribute(attributes, "staggerindex");
        if (index == "odd")
            staggerIndex_ = TmxStaggerIndex::Odd;
        else if (index == "even")
            staggerIndex_ = TmxStaggerIndex::Even;
        hexSideLength_ = tmxInt(attributes, "hexsidelength");
        mapSize_ = Size(tmxFloat(attributes, "width"), tmxFloat(attributes, "height"));
        // Object groups and objects read later compute their positions from these sizes, so the
        // map element has to come before them.
        tileSize_ = Size(tmxFloat(attributes, "tilewidth"), tmxFloat(attributes, "tileheight"));
        parentElement_ = TmxParentElement::Map;
    } else if (name == "tileset") {
        startTileset(attributes);
    } else if (name == "tile") {
        // The same element name has two meanings: a cell while a layer is open, a tileset entry
        // otherwise.
        if (parentElement_ == TmxParentElement::Layer) {
            // Cells of an XML-encoded layer; under base64 or CSV data a <tile> means nothing.
            TMXLayerInfo* layer = layers_.back();
            // The comparison with dataLayer_ holds only inside a data element whose array could be
            // allocated, so a tile outside one writes nothing.
            if (layerAttribs_ != TmxDataFlagsXml || layer == nullptr || layer != dataLayer_ ||
                layer->tiles_ == nullptr)
                return;
            const int64_t cells = layerCells(layer->layerSize_);
            // Surplus tile elements are dropped; without this test they would write past the
            // array.
            if (xmlTileIndex_ < cells)
                layer->tiles_[xmlTileIndex_++] = parseGid(tmxAttribute(attributes, "gid"));
        } else {
            TMXTilesetInfo* tileset = tilesets_.back();
            if (tileset == nullptr)
                return;
            // GIDs are 32-bit values: a huge id wraps instead of overflowing.
            parentGid_ = static_cast<int>(static_cast<uint32_t>(tileset->firstGid_) +
                                          static_cast<uint32_t>(tmxInt(attributes, "id")));
            // The key is the map-wide GID: with a first GID of 101, id 7 gives 108. The new map
            // replaces properties left by an earlier entry for this tile, and startProperty then
            // fills it.
            tileProperties_[parentGid_] = Value(ValueMap());
            parentElement_ = TmxParentElement::Tile;
        }
    } else if (name == "layer") {
        if (!chargeMap(1, 0))
            return;
        auto* layer = new TMXLayerInfo();
        layer->name_ = tmxAttribute(attributes, "name");
        layer->layerSize_ = Size(tmxFloat(attributes, "width"), tmxFloat(attributes, "height"));
        layer->visible_ =
            !hasTmxAttribute(attributes, "visible") || Value(tmxAttribute(attributes, "visible")).asBool();
        if (hasTmxAttribute(attributes, "opacity")) {
            // The fraction times 255, truncated and kept in 8 bits; out-of-range text saturates
            // before the conversion instead of overflowing it.
            const double scaled = double(tmxFloat(attributes, "opacity")) * 255.0;
            const double clamped = std::isnan(scaled) ? 0.0 : std::clamp(scaled, -2147483648.0, 2147483647.0);
            // An opacity of 0.5 gives 127.5, stored as 127. Without the attribute the member keeps
            // its default.
            layer->opacity_ = static_cast<uint8_t>(static_cast<int64_t>(clamped) & 0xFF);
        }
        layer->offset_ = Vec2(tmxFloat(attributes, "x"), tmxFloat(attributes, "y"));
        // The list takes its own reference, so the one from new is given up right after.
        layers_.pushBack(layer);
        layer->release();
        parentElement_ = TmxParentElement::Layer;
    } else if (name == "objectgroup") {
        auto* group = new TMXObjectGroup();
        group->groupName_ = tmxAttribute(attributes, "name");
        // The group's offset is written in tiles: x 2 with tiles 32 wide becomes 64 pixels.
        group->positionOffset_ =
            Vec2(tmxFloat(attributes, "x") * tileSize_.width, tmxFloat(attributes, "y") * tileSize_.height);
        objectGroups_.pushBack(group);
        group->release();
        parentElement_ = TmxParentElement::ObjectGroup;
    } else if (name == "tileoffset") {
        if (TMXTilesetInfo* tileset = tilesets_.back())
            tileset->tileOffset_ = Vec2(float(Value(tmxAttribute(attributes, "x")).asDouble()),
                                        float(Value(tmxAttribute(attributes, "y")).asDouble()));
    } else if (name == "image") {
        TMXTilesetInfo* tileset = tilesets_.back();
        if (tileset == nullptr)
            return;
        const std::string source = tmxAttribute(attributes, "source");
        // The name as written is kept even when the path is refused below.
        tileset->originSourceImage_ = source;
        // Images stay inside the map's folder: an absolute path or a ".." step loads nothing.
        if (isContainedRelativePath(source)) {
            tileset->sourceImage_ = mapFolder() + source;
        } else {
            tileset->sourceImage_.clear();
            refuse("tileset image", source, "is not a file inside the map's folder; not loaded");
        }
    } else if (name == "data") {
        startData(attributes);
    } else if (name == "object") {
        startObject(attributes);
    } else if (name == "property") {
        startProperty(attributes);
    } else if (name == "polygon") {
        startPoints(attributes, "points");
    } else if (name == "polyline") {
        startPoints(attributes, "polylinePoints");
    }
}

void TMXMapInfo::startTileset(const ValueMap& attributes) {
    // Each entry counts, and each reading of a file: a file naming itself several times is read
    // that many times again at each level.
    if (!chargeMap(1, 0))
        return;
    const std::string source = tmxAttribute(attributes, "source");
    if (!source.empty()) {
        externalTilesetFilename_ = source;
        // The first GID stands in the referring entry, so it is parked here for the tileset the
        // nested parse will create. The cleared flag tells that nested call to take the parked
        // value instead of its own attribute, until a closing tileset tag sets the flag again.
        int firstGid = tmxInt(attributes, "firstgid");
        currentFirstGid_ = firstGid < 0 ? 0 : firstGid;
        recordFirstGid_ = false;
        // External tileset files stay inside the map's folder, and a file naming further files
        // is followed only so deep (a file naming itself would never end).
        if (!isContainedRelativePath(source)) {
            refuse("tileset file", source, "is not a file inside the map's folder; not read");
            return;
        }
        if (externalDepth_ >= kMaxExternalTilesetDepth) {
            refuse("tileset file", source,
                   "nests tileset files more than " + std::to_string(kMaxExternalTilesetDepth) +
                       " deep; not read");
            return;
        }
        FileUtils* files = FileUtils::getInstance();
        if (files == nullptr)
            return;
        const Data data = files->getDataFromFile(files->fullPathForFilename(mapFolder() + source));
        if (data.isNull()) {
            refuse("tileset file", source, "cannot be read");
            return;
        }
        // The nested parse feeds this same object, so the tileset it creates joins the map's list.
        // The depth goes back down afterwards: it counts files currently open, not files read in
        // all.
        ++externalDepth_;
        const bool wellFormed = parseXML(reinterpret_cast<const char*>(data.getBytes()),
                                         static_cast<std::size_t>(data.getSize()));
        --externalDepth_;
        if (!wellFormed)
            refuse("tileset file", source, "is malformed; not read");
        // This entry only refers to a file and adds no tileset of its own.
        return;
    }
    auto* tileset = new TMXTilesetInfo();
    tileset->name_ = tmxAttribute(attributes, "name");
    if (recordFirstGid_) {
        const int firstGid = tmxInt(attributes, "firstgid");
        tileset->firstGid_ = firstGid < 0 ? 0 : firstGid;
    } else {
        tileset->firstGid_ = currentFirstGid_;
        currentFirstGid_ = 0;
    }
    tileset->spacing_ = tmxInt(attributes, "spacing");
    tileset->margin_ = tmxInt(attributes, "margin");
    tileset->tileSize_ = Size(tmxFloat(attributes, "tilewidth"), tmxFloat(attributes, "tileheight"));
    tilesets_.pushBack(tileset);
    tileset->release();
}

void TMXMapInfo::startData(const ValueMap& attributes) {
    TMXLayerInfo* layer = layers_.back();
    const std::string encoding = tmxAttribute(attributes, "encoding");
    const std::string compression = tmxAttribute(attributes, "compression");
    // Each <data> says its own encoding: flags left from an earlier layer would decode this
    // one the wrong way.
    dataLayer_ = nullptr;
    storingCharacters_ = false;
    currentString_.clear();
    xmlTileIndex_ = 0;
    // Without an encoding the cells come as tile elements, so no text is gathered.
    if (encoding.empty()) {
        layerAttribs_ = TmxDataFlagsXml;
    } else if (encoding == "base64") {
        layerAttribs_ = TmxDataFlagsBase64;
        if (compression == "gzip")
            layerAttribs_ |= TmxDataFlagsGzip;
        else if (compression == "zlib")
            layerAttribs_ |= TmxDataFlagsZlib;
        storingCharacters_ = true;
    } else if (encoding == "csv") {
        layerAttribs_ = TmxDataFlagsCsv;
        storingCharacters_ = true;
    } else {
        layerAttribs_ = TmxDataFlagsNone;
        return;
    }
    // Every encoding fills a zeroed array of exactly width x height GIDs, so data shorter than
    // the map leaves empty cells instead of reading past its end.
    if (layer != nullptr && allocateTiles(layer) != nullptr)
        dataLayer_ = layer;
}

void TMXMapInfo::startObject(const ValueMap& attributes) {
    TMXObjectGroup* group = objectGroups_.back();
    if (group == nullptr)
        return;
    const float scale = Director::getInstance()->getContentScaleFactor();
    ValueMap object;
    // Absent attributes become empty values, so each of these keys is present. Width and height
    // are overwritten with scaled numbers below; the others keep their text.
    for (const char* key : {"name", "type", "width", "height", "gid", "id"}) {
        auto it = attributes.find(key);
        object[key] = it != attributes.end() ? it->second : Value();
    }
    const Vec2& offset = group->positionOffset_;
    const int x = tmxInt(attributes, "x");
    const int y = tmxInt(attributes, "y");
    const int width = tmxInt(attributes, "width");
    const int height = tmxInt(attributes, "height");
    object["x"] = Value((offset.x + float(x)) / scale);
    // Flips y from the file's top-down axis to a bottom-up one and gives the object's lower edge.
    // Ten rows of 32 with y 64, height 32 and no offset give 320 - 64 - 32 = 224, or 112 at a
    // content scale of 2.
    object["y"] = Value((mapSize_.height * tileSize_.height - float(y) - offset.y - float(height)) / scale);
    object["width"] = Value(float(width) / scale);
    object["height"] = Value(float(height) / scale);
    group->objects_.push_back(Value(std::move(object)));
    parentElement_ = TmxParentElement::Object;
}

void TMXMapInfo::startProperty(const ValueMap& attributes) {
    const std::string name = tmxAttribute(attributes, "name");
    const Value value(tmxAttribute(attributes, "value"));
    // For maps, layers and groups emplace keeps the first of two properties with one name; for
    // objects and tiles the last one wins. An object's properties share one map with its own x, y,
    // width and height.
    switch (parentElement_) {
        case TmxParentElement::Map:
            properties_.emplace(name, value);
            break;
        case TmxParentElement::Layer:
            if (TMXLayerInfo* layer = layers_.back())
                layer->properties_.emplace(name, value);
            break;
        case TmxParentElement::ObjectGroup:
            if (TMXObjectGroup* group = objectGroups_.back())
                group->properties_.emplace(name, value);
            break;
        case TmxParentElement::Object: {
            TMXObjectGroup* group = objectGroups_.back();
            if (group != nullptr && !group->objects_.empty() &&
                group->objects_.back().getType() == Value::Type::MAP)
                group->objects_.back().asValueMap()[name] = value;
            break;
        }
        case TmxParentElement::Tile: {
            // The lookup makes an empty entry if the GID has none, and the check turns that into a
            // map before asValueMap is used.
            Value& tile = tileProperties_[parentGid_];
            if (tile.getType() != Value::Type::MAP)
                tile = Value(ValueMap());
            tile.asValueMap()[name] = value;
            break;
        }
        // Outside the tracked elements a property has no owner and is dropped.
        case TmxParentElement::None:
            break;
    }
}

// Splits the text at blanks into pairs and each pair at its comma, then stores the list on the
// last object. Polygons and polylines share the source attribute but not the key. Points get the
// group's offset but neither the y flip nor the content scale of startObject: with an x offset of
// 64, the pair 10,5 gives x 74.
void TMXMapInfo::startPoints(const ValueMap& attributes, const char* key) {
    TMXObjectGroup* group = objectGroups_.back();
    if (group == nullptr || group->objects_.empty() || group->objects_.back().getType() != Value::Type::MAP)
        return;
    const std::string text = tmxAttribute(attributes, "points");
    if (text.empty())
        return;
    // Clamping first keeps the conversion to int in range; the sums below run in 64 bits so that
    // adding the offset cannot overflow an int.
    const int offsetX = static_cast<int>(std::clamp(group->positionOffset_.x, -2.0e9f, 2.0e9f));
    const int offsetY = static_cast<int>(std::clamp(group->positionOffset_.y, -2.0e9f, 2.0e9f));
    ValueVector points;
    points.reserve(10);
    std::stringstream pairs(text);
    std::string pair;
    while (std::getline(pairs, pair, ' ')) {
        ValueMap point;
        std::stringstream parts(pair);
        std::string part;
        if (std::getline(parts, part, ','))
            point["x"] = Value(int(int64_t(Value(part).asInt()) + offsetX));
        if (std::getline(parts, part, ','))
            point["y"] = Value(int(int64_t(Value(part).asInt()) + offsetY));
        points.push_back(Value(std::move(point)));
    }
    group->objects_.back().asValueMap()[key] = Value(std::move(points));
}

void TMXMapInfo::endElement(void*, const char* rawName) {
    const std::string name = rawName != nullptr ? rawName : "";
    if (name == "data") {
        endData();
    } else if (name == "map" || name == "layer" || name == "objectgroup" || name == "object") {
        // The parent becomes None, not the enclosing element: once an object closes, a later
        // property is not credited to its group.
        parentElement_ = TmxParentElement::None;
    } else if (name == "tileset") {
        // This also ends the parked first GID when the external file was refused, so the next
        // inline tileset reads its own attribute.
        recordFirstGid_ = true;
    }
}

void TMXMapInfo::endData() {
    // The layer and flags are copied and the shared state closed first, so each return below
    // leaves no layer open for stray text or tiles.
    TMXLayerInfo* layer = dataLayer_;
    const int flags = layerAttribs_;
    storingCharacters_ = false;
    dataLayer_ = nullptr;
    if ((flags & TmxDataFlagsXml) != 0) {
        xmlTileIndex_ = 0;
        return;
    }
    if (layer == nullptr || layer->tiles_ == nullptr) {
        currentString_.clear();
        return;
    }
    // This repeats the computation allocateTiles used. It cannot be -1 here, since a refused size
    // leaves no array.
    const auto cells = static_cast<std::size_t>(layerCells(layer->layerSize_));
    if ((flags & TmxDataFlagsBase64) != 0) {
        unsigned char* decodedRaw = nullptr;
        const std::size_t decodedLength =
            base64DecodeAlloc(reinterpret_cast<const unsigned char*>(currentString_.data()),
                              currentString_.size(), &decodedRaw);
        std::unique_ptr<unsigned char, FreeBytes> decoded(decodedRaw);
        std::unique_ptr<unsigned char, FreeBytes> inflated;
        const unsigned char* bytes = decoded.get();
        std::size_t length = decodedLength;
        if (bytes != nullptr && (flags & (TmxDataFlagsGzip | TmxDataFlagsZlib)) != 0) {
            unsigned char* inflatedRaw = nullptr;
            // A layer never needs more than its own cells: anything beyond is refused.
            const std::size_t limit = std::max<std::size_t>(cells * 4, 4);
            length = ZipUtils::inflateMemoryWithHint(bytes, decodedLength, &inflatedRaw, limit, limit);
            inflated.reset(inflatedRaw);
            bytes = inflated.get();
        }
        // Covers text that decodes to nothing as well as a failed inflate.
        if (bytes == nullptr || length == 0) {
            // A failed decode leaves the layer without tiles and the text in place.
            std::free(layer->tiles_);
            layer->tiles_ = nullptr;
            return;
        }
        // Surplus GIDs and trailing bytes short of a full one are ignored; cells without data stay
        // 0.
        const std::size_t count = std::min(cells, length / 4);
        for (std::size_t i = 0; i < count; ++i) {
            // GIDs are stored low byte first and are put together by hand, whatever the host's
            // byte order: the bytes 01 00 00 80 give 0x80000001, tile 1 with the top flip bit set.
            const unsigned char* b = bytes + i * 4;
            layer->tiles_[i] =
                uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        }
        currentString_.clear();
    } else if ((flags & TmxDataFlagsCsv) != 0) {
        std::size_t index = 0;
        std::stringstream lines(currentString_);
        std::string line;
        // Splitting into rows first ends a GID at the line break even without a comma: a row 1,2
        // followed by a row 3,4 fills four cells, where a split at commas alone would join the 2
        // and the 3. Values past the last cell are not read.
        while (index < cells && std::getline(lines, line, '\n')) {
            std::stringstream pieces(line);
            std::string piece;
            while (index < cells && std::getline(pieces, piece, ','))
                layer->tiles_[index++] = parseGid(piece);
        }
        currentString_.clear();
    }
}

void TMXMapInfo::textHandler(void*, const char* s, std::size_t len) {
    // One text may arrive in several pieces, so they are appended. Text outside base64 or CSV
    // data, such as indentation between elements, is skipped.
    if (storingCharacters_ && s != nullptr)
        currentString_.append(s, len);
}

}  // namespace engine
