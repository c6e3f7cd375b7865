/*
 * Turns the edge marks of a nine-patch picture, which may be a region inside a larger sheet, into
 * cap insets. The two mark readers and readCapInsets first ask frameFitsImage, so pixel bytes are
 * indexed only when the region lies inside the image's data. Each reader reduces its edge to a
 * start byte, a byte step and a length for scan, which knows nothing of rows or rotation.
 * readCapInsets joins the two runs, turns them back for a rotated frame and divides by the content
 * scale.
 */
#include "engine/renderer/NinePatchImageParser.h"

#include "engine/renderer/Image.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

// ---- Nine-patch marks ----

bool NinePatchImageParser::isNinePatchPath(const std::string& path) {
    static const std::string suffix = ".9.png";
    // The strict comparison keeps the subtraction from wrapping and also refuses a name that is
    // nothing but the suffix.
    return path.size() > suffix.size() &&
           path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void NinePatchImageParser::setFrameInfo(Image* image, const Rect& frameRect, bool rotated) {
    image_ = image;
    frameRect_ = frameRect;
    rotated_ = rotated;
}

bool NinePatchImageParser::frameFitsImage() const {
    if (image_ == nullptr || image_->getData() == nullptr ||
        image_->getRenderFormat() != PixelFormat::RGBA8888)
        return false;
    const long x = static_cast<long>(frameRect_.origin.x);
    const long y = static_cast<long>(frameRect_.origin.y);
    long w = static_cast<long>(frameRect_.size.width);
    long h = static_cast<long>(frameRect_.size.height);
    if (rotated_)
        std::swap(w, h);  // the stored region is the frame turned a quarter
    if (x < 0 || y < 0 || w < 1 || h < 1)
        return false;
    const long imageW = image_->getWidth();
    const long imageH = image_->getHeight();
    if (x + w > imageW || y + h > imageH)
        return false;
    // The length is checked for the whole image at 4 bytes a pixel, so a short buffer is refused
    // even if the frame lies in its first rows.
    return image_->getDataLen() >= imageW * imageH * 4;
}

// Looks at alpha alone, and the end is exclusive: alphas 0, 0, 255, 255, 0 give (2, 4). A run that
// is opaque from the first pixel keeps start 0, and a span without marks gives (0, 0).
std::pair<int, int> NinePatchImageParser::scan(long origin, long step, int span) const {
    const unsigned char* data = image_->getData();
    int start = 0;
    int end = 0;
    bool started = false;
    unsigned char previous = data[origin + 3];
    for (int i = 0; i < span; ++i) {
        const unsigned char alpha = data[origin + i * step + 3];
        if (alpha != previous) {
            if (alpha != 0) {
                start = i;
                started = true;
            } else {
                end = i;
                return {start, end};
            }
        }
        previous = alpha;
    }
    // Marks that run up to the last pixel end at the span's end rather than at 0.
    if (started || previous != 0)
        end = span;
    return {start, end};
}

std::pair<int, int> NinePatchImageParser::scanHorizontalMarks() const {
    if (!frameFitsImage())
        return {0, 0};
    const long x = static_cast<long>(frameRect_.origin.x);
    const long y = static_cast<long>(frameRect_.origin.y);
    const int span = static_cast<int>(rotated_ ? frameRect_.size.height : frameRect_.size.width);
    return scan((x + image_->getWidth() * y) * 4, 4, span);
}

std::pair<int, int> NinePatchImageParser::scanVerticalMarks() const {
    if (!frameFitsImage())
        return {0, 0};
    const long x = static_cast<long>(frameRect_.origin.x);
    const long y = static_cast<long>(frameRect_.origin.y);
    long origin = (x + image_->getWidth() * y) * 4;
    // The marks of a rotated frame run down the last stored column, and the stored region is
    // size.height pixels wide.
    if (rotated_)
        origin += (static_cast<long>(frameRect_.size.height) - 1) * 4;
    const int span = static_cast<int>(rotated_ ? frameRect_.size.width : frameRect_.size.height);
    return scan(origin, static_cast<long>(image_->getWidth()) * 4, span);
}

Rect NinePatchImageParser::readCapInsets() const {
    if (!frameFitsImage())
        return Rect::ZERO;
    const auto h = scanHorizontalMarks();
    const auto v = scanVerticalMarks();
    Rect insets;
    if (!rotated_) {
        insets = Rect(h.first, v.first, h.second - h.first, v.second - v.first);
    } else {
        // The vertical run of a rotated frame lies along the picture's x axis; the inset starts
        // where that run starts.
        insets = Rect(v.first, frameRect_.size.height - h.second, v.second - v.first, h.second - h.first);
    }
    const float scale = Texture2D::getContentScaleFactor();
    return Rect(insets.origin.x / scale, insets.origin.y / scale, insets.size.width / scale,
                insets.size.height / scale);
}

}  // namespace engine
