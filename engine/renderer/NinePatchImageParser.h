// NinePatchImageParser: reads the one-pixel stretch marks of a ".9.png" picture into a cap-inset
// rectangle in points (pixels divided by Texture2D's content scale factor). Here beside the
// texture cache, which records the insets of every nine-patch file it loads; sprite frames of
// sheets use it too.
#pragma once

#include <string>
#include <utility>

#include "engine/core/Rect.h"

namespace engine {

class Image;

class NinePatchImageParser {
  public:
    NinePatchImageParser() = default;
    // The image is not owned and must outlive the parser's use.
    NinePatchImageParser(Image* image, const Rect& frameRect, bool rotated) {
        setFrameInfo(image, frameRect, rotated);
    }
    virtual ~NinePatchImageParser() = default;

    static bool isNinePatchPath(const std::string& path);
    void setFrameInfo(Image* image, const Rect& frameRect, bool rotated);

    // Cap insets in points; the zero rect when the image is not RGBA8888 or the frame does not lie
    // inside it (such frames are refused rather than read out of bounds).
    Rect readCapInsets() const;
    // The run of opaque marks along the top row / left column as (start, end) indices in the span.
    // A run reaching the last pixel ends at the span's length.
    std::pair<int, int> scanHorizontalMarks() const;
    std::pair<int, int> scanVerticalMarks() const;
    bool frameFitsImage() const;

  private:
    std::pair<int, int> scan(long origin, long step, int span) const;

    Image* image_ = nullptr;
    Rect frameRect_;
    bool rotated_ = false;
};

}  // namespace engine
