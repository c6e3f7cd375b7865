// Custom images: the user's picture fitted and stored as the custom card back
// ("customBackground.png", 200 x 290 with a white rounded border) or the custom wallpaper
// ("customWallpaper.jpg", fitted to the screen, JPEG 0.9). Builds on table (fitting helpers) and
// platform/layers (rendering). Main thread. No image saves nothing; a failed write is reported
// with its reason.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"

inline constexpr const char* kCustomCardBackFile = "customBackground.png";
inline constexpr const char* kCustomWallpaperFile = "customWallpaper.jpg";

// The card back as stored: fitted to 200 x 290 pixels, border width and corner radius
// (height / 150) x 8 in white. Null for a null image.
platform::Image RenderCustomCardBack(const platform::Image& picked);

// What a picture picked for the card back (cardBack) or the wallpaper is decoded for: the size
// it is fitted to (200 x 290 pixels; the screen's 1024 x 768 points at its scale), covered on
// both sides, and at most four times that many pixels (room for the decoders' reduction steps),
// or a megapixel when that is more (a picture of 64 megapixels, the largest read, reduced to an
// eighth a side). A larger picture would only be thrown away once fitted.
platform::DecodeTarget CustomImageTarget(bool cardBack);

// The file's bytes for the picture (the card back's PNG when cardBack, else the wallpaper's
// JPEG), fitted as stored; nothing, with the reason, for no image or one that cannot be fitted.
std::optional<std::string> EncodeCustomImage(const platform::Image& picked, bool cardBack,
                                             std::string* error);

// Why a picture's write failed, as the player reads it ("the disk is full").
std::string CustomImageWriteFault(int errorNumber);

// Writes the picture under its name in dir (card back when cardBack, else wallpaper), atomically,
// on the calling thread (tools and tests; a pick writes through the save thread). False with a
// reason for no image (nothing written, the stored file stays) or a failed write.
bool SaveCustomImage(const platform::Image& picked, bool cardBack, const std::filesystem::path& dir,
                     std::string* error);
