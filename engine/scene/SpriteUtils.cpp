/*
 * Turns base64 text into sprites by decoding it to an image, making a texture of that and wrapping
 * the texture in a sprite. One entry point shares textures through the scene's texture cache, the
 * other builds a new texture on each call. The image is only a step on the way and is released
 * before either returns.
 */
#include "engine/scene/SpriteUtils.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Base64.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace engine {

namespace {

// The decoded image, or null; the caller releases it.
Image* decodeBase64Image(const char* text) {
    if (text == nullptr)
        return nullptr;
    unsigned char* bytes = nullptr;
    const std::size_t length =
        base64DecodeAlloc(reinterpret_cast<const unsigned char*>(text), std::strlen(text), &bytes);
    auto* image = new (std::nothrow) Image();
    const bool ok = image != nullptr && bytes != nullptr && length > 0 &&
                    image->initWithImageData(bytes, static_cast<std::int64_t>(length));
    // The decoded bytes are freed on success and failure alike, which leaves only the image to
    // settle below.
    std::free(bytes);
    if (!ok) {
        if (image != nullptr)
            image->release();
        return nullptr;
    }
    return image;
}

}  // namespace

Sprite* createSpriteFromBase64Cached(const char* base64Text, const char* key) {
    TextureCache* cache = sceneTextureCache();
    if (cache == nullptr || key == nullptr)
        return nullptr;
    // A hit returns before any decoding, so the text is ignored once the key is known, even if it
    // differs.
    if (Texture2D* texture = cache->getTextureForKey(key))
        return Sprite::createFromTexture(texture);
    Image* image = decodeBase64Image(base64Text);
    if (image == nullptr)
        return nullptr;
    Texture2D* texture = cache->addImageWithKey(image, key);
    image->release();
    return texture != nullptr ? Sprite::createFromTexture(texture) : nullptr;
}

Sprite* createSpriteFromBase64(const char* base64Text) {
    Image* image = decodeBase64Image(base64Text);
    if (image == nullptr)
        return nullptr;
    auto* texture = new (std::nothrow) Texture2D();
    // One branch serves both failures, so a texture that exists but did not initialise is released
    // too.
    if (texture == nullptr || !texture->initWithImage(image)) {
        if (texture != nullptr)
            texture->release();
        image->release();
        return nullptr;
    }
    texture->setAliasTexParameters();
    image->release();
    Sprite* sprite = Sprite::createFromTexture(texture);
    texture->release();  // the sprite keeps it
    return sprite;
}

}  // namespace engine
