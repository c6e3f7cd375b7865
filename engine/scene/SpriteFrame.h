// SpriteFrame: one picture inside a texture (rect in pixels, rotation, trim offset, untrimmed
// size, optional polygon mesh and anchor). SpriteFrameCache: the process-wide registry of frames by
// name, filled from sprite-sheet property lists (formats 0 to 3). Frames retain their texture;
// the cache retains its frames. Textures load through the director's cache. Main thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/renderer/PixelFormat.h"
#include "engine/scene/SpriteGeometry.h"

namespace engine {

class Texture2D;
class TextureCache;

// The texture cache scene nodes load images through: the director's.
TextureCache* sceneTextureCache();

class SpriteFrame : public Ref, public Clonable {
  public:
    // Autoreleased; values in pixels. The texture (may be null) is retained.
    static SpriteFrame* create(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                               const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);
    static SpriteFrame* createWithTextureFile(const std::string& textureFile, const Rect& rectInPixels,
                                              bool rotated, const Vec2& offsetInPixels,
                                              const Size& untrimmedSizeInPixels);
    ~SpriteFrame() override;

    bool initFromTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                         const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);
    bool initFromTextureFile(const std::string& textureFile, const Rect& rectInPixels, bool rotated,
                             const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);

    // The texture, else the one the texture file loads (not stored), else null.
    Texture2D* getTexture() const;
    void setTexture(Texture2D* texture);

    const Rect& getRect() const { return rect_; }
    const Rect& getRectInPixels() const { return rectInPixels_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    const Vec2& getOffsetInPixels() const { return offsetInPixels_; }
    const Size& getOriginalSize() const { return untrimmedSize_; }
    const Size& getOriginalSizeInPixels() const { return untrimmedSizeInPixels_; }
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(const Vec2& anchor) { anchorPoint_ = anchor; }
    bool hasAnchorPoint() const;
    const SpriteGeometry& getGeometry() const { return geometry_; }
    void setGeometry(const SpriteGeometry& geometry) { geometry_ = geometry; }
    bool hasGeometry() const { return geometry_.getTriangles().vertCount != 0; }

    // Autoreleased copy without the anchor point.
    SpriteFrame* clone() const override;

  private:
    SpriteFrame() = default;
    void setValues(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                   const Size& untrimmedSizeInPixels);

    Vec2 offset_;
    Vec2 anchorPoint_;
    Size untrimmedSize_;
    Rect rectInPixels_;
    bool rotated_ = false;
    Rect rect_;
    Vec2 offsetInPixels_;
    Size untrimmedSizeInPixels_;
    Texture2D* texture_ = nullptr;  // retained
    std::string textureFileName_;
    SpriteGeometry geometry_;
};

class SpriteFrameCache : public Ref {
  public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    // Loads a sheet once (by the name as given). The texture is "textureFileName" of the metadata
    // beside the sheet, else the sheet's name with ".png".
    void loadSheet(const std::string& plist);
    // Starts decoding the sheet's picture on the texture cache's loader thread; a later loadSheet
    // finishes that load (or waits for it) instead of decoding the picture again.
    void preloadSheet(const std::string& plist);
    void loadSheet(const std::string& plist, const std::string& textureFile);
    // The sheet's picture (empty when the sheet names one outside its folder); fills `dict`.
    std::string sheetTexturePath(const std::string& plist, ValueMap& dict) const;
    void readPixelFormat(const ValueMap& dict, const std::string& texturePath);
    void readSheetDictionary(const ValueMap& dict, Texture2D* texture);
    void unloadSheet(const std::string& plist);
    void unloadSheetDictionary(const ValueMap& dict);
    bool isSheetLoaded(const std::string& plist) const { return loadedSheets_.count(plist) != 0; }

    // The frame under the name or under the frame name an alias gives; null otherwise.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    size_t getFrameCount() const { return frames_.size(); }

    // The pixel format a "pixelFormat" name stands for; NONE for unknown names.
    static PixelFormat pixelFormatFromName(const std::string& name);

  private:
    SpriteFrameCache();
    ~SpriteFrameCache() override;

    std::unordered_map<std::string, SpriteFrame*> frames_;  // each retained
    ValueMap aliases_;
    std::unordered_set<std::string> loadedSheets_;
};

}  // namespace engine
