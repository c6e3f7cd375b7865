// Sprites made from images embedded as base64 text (the UI widgets' built-in pictures). Both
// return an autoreleased sprite, or null when the text does not decode to an image.
#pragma once

#include <string>

namespace engine {

class Sprite;

// Decodes once per key: later calls with the same key reuse the texture the director's texture
// cache keeps under it.
Sprite* createSpriteFromBase64Cached(const char* base64Text, const char* key);
// Decodes every call into an uncached texture with nearest-neighbour filtering.
Sprite* createSpriteFromBase64(const char* base64Text);

}  // namespace engine
