/*
 * Builds sprite frames from property-list sheets and keeps them by name. loadSheet finds the
 * sheet's texture, readPixelFormat loads it in the format the sheet asks for, and
 * readSheetDictionary turns the entries into frames. A frame keeps its measures in pixels and also
 * divided by the content scale, and holds either a texture or a file name to load one from on
 * demand. The cache owns one reference to each stored frame, remembers loaded sheets in
 * loadedSheets_, and getSpriteFrameByName falls back on aliases when no frame has the name.
 */
#include "engine/scene/SpriteFrame.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/core/GeometryParser.h"
#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/ResourcePath.h"

namespace engine {

namespace {

// Made on the first getInstance call and null again after destroyInstance, so a later getInstance
// starts with an empty cache.
SpriteFrameCache* g_frameCache = nullptr;

// Pixel measures are divided by this factor: at a scale of 2, a width of 64 pixels becomes 32.
float contentScale() {
    return Director::getInstance()->getContentScaleFactor();
}

// The result points into the map, so it may be used only while the map lives and the entry stays.
// Null means that the key is absent.
const Value* find(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// A missing key reads as empty text, so optional sheet entries need no check by the caller;
// floatOf does the same with 0.
std::string stringOf(const ValueMap& map, const char* key) {
    const Value* v = find(map, key);
    return v == nullptr ? std::string() : v->asString();
}

float floatOf(const ValueMap& map, const char* key) {
    const Value* v = find(map, key);
    return v == nullptr ? 0.0f : v->asFloat();
}

// Space-separated decimal integers; a piece that is no number (or empty) gives 0.
std::vector<long> integerList(const std::string& text) {
    std::vector<long> out;
    std::size_t begin = 0;
    while (true) {
        // Each single space ends a piece, so "3 x 7" gives 3, 0, 7, and two spaces in a row add a
        // 0. Empty text gives one 0, not an empty list.
        const std::size_t space = text.find(' ', begin);
        const std::string piece =
            text.substr(begin, space == std::string::npos ? std::string::npos : space - begin);
        // strtol sets errno only on failure, so an old value has to be cleared before the call.
        errno = 0;
        long value = std::strtol(piece.c_str(), nullptr, 10);
        // On overflow strtol returns the largest or smallest long; 0 is used in its place.
        if (errno == ERANGE)
            value = 0;
        out.push_back(value);
        if (space == std::string::npos)
            break;
        begin = space + 1;
    }
    return out;
}

// Polygon of a format-3 frame; false (no mesh) when the lists do not describe whole triangles
// over the vertices given.
bool buildPolygon(const ValueMap& frameDict, const Size& textureSize, const Size& spriteSize,
                  SpriteGeometry* out) {
    const std::vector<long> v = integerList(stringOf(frameDict, "vertices"));
    const std::vector<long> t = integerList(stringOf(frameDict, "verticesUV"));
    const std::vector<long> i = integerList(stringOf(frameDict, "triangles"));
    // A missing list arrives as a single 0, and its size of 1 fails the tests for pairs and for
    // triples, so an incomplete polygon is refused here too.
    if (v.size() % 2 != 0 || t.size() != v.size() || i.size() % 3 != 0)
        return false;
    const std::size_t vertexCount = v.size() / 2;
    // Indices are stored as unsigned short, whose highest value of 65535 addresses 65536 vertices.
    if (vertexCount > 65536)
        return false;
    // Checked before the narrowing to unsigned short below, where a negative or large index would
    // silently turn into another one.
    for (long index : i) {
        if (index < 0 || static_cast<std::size_t>(index) >= vertexCount)
            return false;
    }
    const float s = contentScale();
    const float h = spriteSize.height;
    // Without a texture size in the metadata the coordinates cannot be normalised; they stay 0.
    const float W = textureSize.width;
    const float H = textureSize.height;
    std::vector<QuadVertex> verts(vertexCount);
    for (std::size_t k = 0; k < vertexCount; ++k) {
        QuadVertex& q = verts[k];
        // The sheet measures y from the top and the mesh from the bottom, hence the subtraction:
        // with height 40, y 10 and scale 2 the vertex lies at 15.
        q.vertices = Vec3(v[2 * k] / s, (h - v[2 * k + 1]) / s, 0.0f);
        q.colors = Color4B::WHITE;
        // Texture coordinates are fractions of the texture size: pixel 64 of a width of 256 gives
        // 0.25.
        q.texCoords.u = W != 0.0f ? t[2 * k] / W : 0.0f;
        q.texCoords.v = H != 0.0f ? t[2 * k + 1] / H : 0.0f;
    }
    std::vector<unsigned short> indices(i.begin(), i.end());
    // Nothing is written to the output before this point, so a refused polygon leaves the caller's
    // geometry untouched.
    out->setOwnedTriangles(std::move(verts), std::move(indices));
    out->rect = Rect(0, 0, spriteSize.width, spriteSize.height);
    return true;
}

}  // namespace

TextureCache* sceneTextureCache() {
    return Director::getInstance()->getTextureCache();
}

// ---- SpriteFrame ----

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame == nullptr)
        return nullptr;
    frame->initFromTexture(texture, rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTextureFile(const std::string& textureFile, const Rect& rectInPixels,
                                                bool rotated, const Vec2& offsetInPixels,
                                                const Size& untrimmedSizeInPixels) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame == nullptr)
        return nullptr;
    // Only the file name is stored here; the texture is not loaded until getTexture is called.
    frame->initFromTextureFile(textureFile, rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() {
    if (texture_ != nullptr)
        texture_->release();
}

void SpriteFrame::setValues(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                            const Size& untrimmedSizeInPixels) {
    // The pixel values are stored unchanged beside the scaled ones, which lets clone pass them on
    // without dividing twice.
    const float s = contentScale();
    rectInPixels_ = rectInPixels;
    rect_ = Rect(rectInPixels.origin.x / s, rectInPixels.origin.y / s, rectInPixels.size.width / s,
                 rectInPixels.size.height / s);
    offsetInPixels_ = offsetInPixels;
    offset_ = Vec2(offsetInPixels.x / s, offsetInPixels.y / s);
    untrimmedSizeInPixels_ = untrimmedSizeInPixels;
    untrimmedSize_ = Size(untrimmedSizeInPixels.width / s, untrimmedSizeInPixels.height / s);
    rotated_ = rotated;
    // NaN marks a frame without an anchor of its own, since any ordinary number could be a real
    // anchor. An anchor therefore has to be set after this call, which would erase it.
    anchorPoint_ = Vec2(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN());
}

bool SpriteFrame::initFromTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    setTexture(texture);
    setValues(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

bool SpriteFrame::initFromTextureFile(const std::string& textureFile, const Rect& rectInPixels, bool rotated,
                                      const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    // An earlier texture has to go, because getTexture prefers texture_ and would not look at the
    // file name.
    setTexture(nullptr);
    textureFileName_ = textureFile;
    setValues(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

// A texture found through the file name is not stored in texture_, so each later call asks the
// texture cache again. The result is null without a texture, a file name or a cache.
Texture2D* SpriteFrame::getTexture() const {
    if (texture_ != nullptr)
        return texture_;
    if (!textureFileName_.empty() && sceneTextureCache() != nullptr)
        return sceneTextureCache()->addImage(textureFileName_);
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == texture_)
        return;
    // The new texture is retained before the old one is released, in case the old one holds the
    // last other reference to it.
    if (texture != nullptr)
        texture->retain();
    if (texture_ != nullptr)
        texture_->release();
    texture_ = texture;
}

// Testing x is enough, because setValues sets both parts to NaN together.
bool SpriteFrame::hasAnchorPoint() const {
    return !std::isnan(anchorPoint_.x);
}

// Starts from the file name, so the copy of a frame that has no texture yet can still load one on
// demand. A texture already held is then shared, with a reference of its own for the copy.
SpriteFrame* SpriteFrame::clone() const {
    SpriteFrame* copy = createWithTextureFile(textureFileName_, rectInPixels_, rotated_, offsetInPixels_,
                                              untrimmedSizeInPixels_);
    if (copy == nullptr)
        return nullptr;
    copy->setTexture(texture_);
    copy->setGeometry(geometry_);
    return copy;
}

// ---- SpriteFrameCache ----

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (g_frameCache == nullptr)
        g_frameCache = new SpriteFrameCache();
    return g_frameCache;
}

void SpriteFrameCache::destroyInstance() {
    if (g_frameCache != nullptr)
        g_frameCache->release();
    g_frameCache = nullptr;
}

SpriteFrameCache::SpriteFrameCache() {
    frames_.reserve(20);
    aliases_.reserve(20);
}

// Gives back the references that addSpriteFrame took; frames retained elsewhere live on.
SpriteFrameCache::~SpriteFrameCache() {
    for (auto& entry : frames_)
        entry.second->release();
}

// Some formats have two names, such as A8 and ALPHA. An unknown or empty name gives NONE, which
// the callers take as leaving the default format alone.
PixelFormat SpriteFrameCache::pixelFormatFromName(const std::string& name) {
    static const std::unordered_map<std::string, PixelFormat> names = {
        {"RGBA8888", PixelFormat::RGBA8888}, {"RGBA4444", PixelFormat::RGBA4444},
        {"RGB5A1", PixelFormat::RGB5A1},     {"RGBA5551", PixelFormat::RGB5A1},
        {"RGB565", PixelFormat::RGB565},     {"A8", PixelFormat::A8},
        {"ALPHA", PixelFormat::A8},          {"I8", PixelFormat::I8},
        {"AI88", PixelFormat::AI88},         {"ALPHA_INTENSITY", PixelFormat::AI88},
        {"RGB888", PixelFormat::RGB888},
    };
    auto it = names.find(name);
    return it == names.end() ? PixelFormat::NONE : it->second;
}

// Fills dict for the caller as well as returning the path, so the sheet is read once. Both callers
// have already checked that FileUtils exists. An empty result means that no texture is to be
// loaded.
std::string SpriteFrameCache::sheetTexturePath(const std::string& plist, ValueMap& dict) const {
    FileUtils* files = FileUtils::getInstance();
    dict = files->getValueMapFromFile(files->fullPathForFilename(plist));
    std::string textureName;
    if (const Value* metadata = find(dict, "metadata");
        metadata != nullptr && metadata->getType() == Value::Type::MAP)
        textureName = stringOf(metadata->asValueMap(), "textureFileName");
    if (!textureName.empty()) {
        // The name comes from the sheet's own data, so it is used only when it stays inside the
        // sheet's folder.
        if (isContainedRelativePath(textureName))
            return files->fullPathFromRelativeFile(textureName, plist);
        engineLog("SpriteFrameCache: texture path \"%s\" leaves the sheet's folder; sheet %s skipped",
                  printableName(textureName).c_str(), printableName(plist).c_str());
        return {};
    }
    // Without a texture name the sheet's own name is used: "ui/icons.plist" gives "ui/icons.png".
    // A dot before the last slash belongs to a folder, so "v1.2/icons" becomes "v1.2/icons.png".
    const std::size_t dot = plist.rfind('.');
    const std::size_t slash = plist.rfind('/');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? plist.substr(0, dot) : plist) + ".png";
}

void SpriteFrameCache::loadSheet(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    // A sheet that cannot be found returns before it is recorded, so it can be loaded once the
    // file exists.
    if (files == nullptr || files->fullPathForFilename(plist).empty())
        return;
    if (isSheetLoaded(plist))
        return;
    ValueMap dict;
    const std::string texturePath = sheetTexturePath(plist, dict);
    if (!texturePath.empty())
        readPixelFormat(dict, texturePath);
    loadedSheets_.insert(plist);
}

// Only requests the texture ahead of time. No frames are read and the sheet is not recorded as
// loaded, so loadSheet still has to be called.
void SpriteFrameCache::preloadSheet(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    TextureCache* cache = sceneTextureCache();
    if (files == nullptr || cache == nullptr || files->fullPathForFilename(plist).empty() ||
        isSheetLoaded(plist))
        return;
    ValueMap dict;
    const std::string texturePath = sheetTexturePath(plist, dict);
    if (texturePath.empty())
        return;
    // The request keeps the sheet's pixel format, as loadSheet's own load would use.
    PixelFormat format = PixelFormat::NONE;
    if (const Value* metadata = find(dict, "metadata");
        metadata != nullptr && metadata->getType() == Value::Type::MAP)
        format = pixelFormatFromName(stringOf(metadata->asValueMap(), "pixelFormat"));
    // The default format is shared by all texture loads, so it is changed just around the request
    // and then put back.
    const PixelFormat previous = Texture2D::getDefaultAlphaPixelFormat();
    if (format != PixelFormat::NONE)
        Texture2D::setDefaultAlphaPixelFormat(format);
    cache->addImageAsync(texturePath, nullptr);
    Texture2D::setDefaultAlphaPixelFormat(previous);
}

// The caller names the texture, so the texture name in the sheet's metadata is not looked at; its
// pixel format still is.
void SpriteFrameCache::loadSheet(const std::string& plist, const std::string& textureFile) {
    if (isSheetLoaded(plist))
        return;
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr)
        return;
    const ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plist));
    readPixelFormat(dict, textureFile);
    loadedSheets_.insert(plist);
}

// Does more than read the format: it loads the texture and passes it on to readSheetDictionary.
// When the texture cannot be loaded, no frames are made.
void SpriteFrameCache::readPixelFormat(const ValueMap& dict, const std::string& texturePath) {
    TextureCache* cache = sceneTextureCache();
    if (cache == nullptr)
        return;
    PixelFormat format = PixelFormat::NONE;
    if (const Value* metadata = find(dict, "metadata");
        metadata != nullptr && metadata->getType() == Value::Type::MAP)
        format = pixelFormatFromName(stringOf(metadata->asValueMap(), "pixelFormat"));
    Texture2D* texture = nullptr;
    if (format != PixelFormat::NONE) {
        // Restored straight after the load, so that textures loaded later do not take on this
        // sheet's format.
        const PixelFormat previous = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(format);
        texture = cache->addImage(texturePath);
        Texture2D::setDefaultAlphaPixelFormat(previous);
    } else {
        texture = cache->addImage(texturePath);
    }
    if (texture != nullptr)
        readSheetDictionary(dict, texture);
}

void SpriteFrameCache::readSheetDictionary(const ValueMap& dict, Texture2D* texture) {
    const Value* framesValue = find(dict, "frames");
    if (framesValue == nullptr || framesValue->getType() != Value::Type::MAP)
        return;
    // Without metadata the sheet counts as format 0.
    int format = 0;
    Size textureSize;
    if (const Value* metadata = find(dict, "metadata");
        metadata != nullptr && metadata->getType() == Value::Type::MAP) {
        const ValueMap& meta = metadata->asValueMap();
        if (const Value* f = find(meta, "format"))
            format = f->asInt();
        if (const Value* size = find(meta, "size"))
            textureSize = sizeFromString(size->asString());
    }
    if (format < 0 || format > 3) {
        engineLog("SpriteFrameCache: sheet format %d is not supported", format);
        return;
    }
    const std::string texturePath =
        sceneTextureCache() != nullptr ? sceneTextureCache()->getTextureFilePath(texture) : std::string();
    Image* ninePatchImage = nullptr;

    for (const auto& [name, frameValue] : framesValue->asValueMap()) {
        // A name already in the cache keeps its frame, so between two sheets with the same name
        // the first one loaded wins. Entries that are not maps are passed over.
        if (frames_.count(name) != 0 || frameValue.getType() != Value::Type::MAP)
            continue;
        const ValueMap& f = frameValue.asValueMap();
        SpriteFrame* frame = nullptr;
        if (format == 0) {
            const Value* ow = find(f, "originalWidth");
            const Value* oh = find(f, "originalHeight");
            // A missing original size counts as 0, and a negative one is used without its sign, so
            // -64 becomes 64.
            const int originalWidth = ow == nullptr ? 0 : ow->asInt();
            const int originalHeight = oh == nullptr ? 0 : oh->asInt();
            frame = SpriteFrame::create(
                texture, Rect(floatOf(f, "x"), floatOf(f, "y"), floatOf(f, "width"), floatOf(f, "height")),
                false, Vec2(floatOf(f, "offsetX"), floatOf(f, "offsetY")),
                Size(static_cast<float>(std::abs(static_cast<long>(originalWidth))),
                     static_cast<float>(std::abs(static_cast<long>(originalHeight)))));
        } else if (format == 1 || format == 2) {
            // Only format 2 has the rotation entry; in format 1 it is not read and the frame
            // counts as unrotated.
            const Value* rotated = format == 2 ? find(f, "rotated") : nullptr;
            frame = SpriteFrame::create(
                texture, rectFromString(stringOf(f, "frame")), rotated != nullptr && rotated->asBool(),
                pointFromString(stringOf(f, "offset")), sizeFromString(stringOf(f, "sourceSize")));
        } else {
            const Size spriteSize = sizeFromString(stringOf(f, "spriteSize"));
            const Rect textureRect = rectFromString(stringOf(f, "textureRect"));
            const Value* rotated = find(f, "textureRotated");
            // The position comes from the texture rectangle but the size from spriteSize, so a
            // size given in textureRect has no effect.
            frame = SpriteFrame::create(texture, Rect(textureRect.origin, spriteSize),
                                        rotated != nullptr && rotated->asBool(),
                                        pointFromString(stringOf(f, "spriteOffset")),
                                        sizeFromString(stringOf(f, "spriteSourceSize")));
            if (frame == nullptr)
                continue;
            if (const Value* aliases = find(f, "aliases");
                aliases != nullptr && aliases->getType() == Value::Type::VECTOR) {
                // An alias stores the frame's name and not a pointer, so it needs no reference and
                // cannot outlive its frame as a dangling pointer. A later alias of the same name
                // replaces the earlier one.
                for (const Value& alias : aliases->asValueVector()) {
                    const std::string aliasName = alias.asString();
                    if (!aliasName.empty())
                        aliases_[aliasName] = Value(name);
                }
            }
            if (find(f, "vertices") != nullptr) {
                SpriteGeometry polygon;
                if (buildPolygon(f, textureSize, spriteSize, &polygon))
                    frame->setGeometry(polygon);
                else
                    engineLog(
                        "SpriteFrameCache: polygon of frame %s does not match its vertices; drawn as a quad",
                        printableName(name).c_str());
            }
            // Set after creation, because setValues has just marked the anchor as absent.
            if (const Value* anchor = find(f, "anchor"))
                frame->setAnchorPoint(pointFromString(anchor->asString()));
        }
        if (frame == nullptr)
            continue;
        if (NinePatchImageParser::isNinePatchPath(name) && !texturePath.empty()) {
            // The image is read from the file only when the first nine-patch name turns up, and is
            // then shared by the other frames of this sheet. If reading fails, the pointer goes
            // back to null and those frames simply get no cap insets.
            if (ninePatchImage == nullptr) {
                ninePatchImage = new (std::nothrow) Image();
                if (ninePatchImage != nullptr && !ninePatchImage->initWithImageFile(texturePath)) {
                    ninePatchImage->release();
                    ninePatchImage = nullptr;
                }
            }
            if (ninePatchImage != nullptr) {
                NinePatchImageParser parser(ninePatchImage, frame->getRectInPixels(), frame->isRotated());
                // The fit is tested before the insets are read, because the rectangle comes from
                // the sheet and may not lie within the image.
                if (parser.frameFitsImage())
                    texture->addSpriteFrameCapInset(frame, parser.readCapInsets());
            }
        }
        // The frame came autoreleased from create; the reference taken here is what keeps it in
        // the cache.
        addSpriteFrame(frame, name);
    }
    if (ninePatchImage != nullptr)
        ninePatchImage->release();
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (frame == nullptr)
        return;
    // Retained before the old entry is released, so adding the same frame again under its own name
    // does not destroy it: its count goes from 1 to 2 and back to 1.
    frame->retain();
    auto [it, inserted] = frames_.emplace(name, frame);
    if (!inserted) {
        it->second->release();
        it->second = frame;
    }
}

// The file is read again to learn which names belong to the sheet. If it yields nothing, the
// frames stay and the sheet remains recorded as loaded.
void SpriteFrameCache::unloadSheet(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr)
        return;
    const ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plist));
    if (dict.empty())
        return;
    unloadSheetDictionary(dict);
    loadedSheets_.erase(plist);
}

void SpriteFrameCache::unloadSheetDictionary(const ValueMap& dict) {
    const Value* framesValue = find(dict, "frames");
    if (framesValue == nullptr || framesValue->getType() != Value::Type::MAP)
        return;
    for (const auto& entry : framesValue->asValueMap()) {
        auto it = frames_.find(entry.first);
        if (it != frames_.end()) {
            // Drops only the cache's own reference, so a frame still retained by others stays
            // alive.
            it->second->release();
            frames_.erase(it);
        }
    }
}

// A real frame takes precedence over an alias of the same name. The caller gets a plain pointer
// and has to retain the frame to keep it beyond an unload.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = frames_.find(name);
    if (it != frames_.end())
        return it->second;
    auto alias = aliases_.find(name);
    if (alias == aliases_.end())
        return nullptr;
    const std::string target = alias->second.asString();
    if (target.empty())
        return nullptr;
    // The target is looked up among the frames only, so an alias of an alias is not followed. An
    // alias whose frame has been unloaded gives null until that frame is loaded again.
    it = frames_.find(target);
    return it == frames_.end() ? nullptr : it->second;
}

}  // namespace engine
