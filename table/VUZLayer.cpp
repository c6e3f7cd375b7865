/*
 * Gives table layers their copying, explicit animation and lookup of the owning game, and supplies
 * the drawing, image and layout helpers that work on them. An animation passes through one
 * application-wide holder, which keeps its layer alive until the stop handler lets go. Image
 * lookups share one process-wide cache that also remembers failures, and the fitting and rounding
 * helpers build new bitmaps from what they are given. Layout twins are matched by class and order,
 * so geometry can be carried from one layer tree to another without touching the rest of its
 * state.
 */
#include "table/VUZLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <typeinfo>

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/layers/Transaction.h"
#include "table/Game.h"
#include "table/TableServices.h"

namespace {
// One slot for the whole application, not one per layer: a second layer that starts an animation
// pushes the first out, even if the first is still moving.
std::shared_ptr<VUZLayer>& heldLayer() {
    static std::shared_ptr<VUZLayer> held;
    return held;
}
// Runs a completion kept for two callers once: the first empties it.
void runOnce(std::function<void(bool)>& completion, bool finished) {
    // The function is moved out and the slot cleared before the call, so a completion that leads
    // back here finds it empty and cannot run twice. The explicit null is needed because a
    // moved-from std::function is not guaranteed to be empty.
    if (!completion)
        return;
    auto run = std::move(completion);
    completion = nullptr;
    run(finished);
}
}  // namespace

// ---- VUZLayer ---------------------------------------------------------------------------------

VUZLayer::VUZLayer() {
    setContentsScale(platform::DeviceProfile::current().scale);
}

// A description longer than 255 characters is cut off by snprintf, not written past the buffer.
std::string VUZLayer::description() const {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s[(%g,%g)]", className(), position().x, position().y);
    return buffer;
}

// Starts the animation and returns at once. The layer must already be owned by a shared_ptr,
// because shared_from_this is used, so this cannot be called from a constructor.
void VUZLayer::animateAndBlock(const std::string& keyPath, const platform::AnimationValue& from,
                               const platform::AnimationValue& to, double duration,
                               std::function<void(bool)> completion) {
    platform::TransactionScope quiet(true);
    auto animation = platform::BasicAnimation::make(keyPath);
    animation->setDuration(duration);
    animation->setFromValue(from);
    animation->setToValue(to);
    animation->setTimingFunction(platform::TimingFunction::Linear);
    animation->setRemovedOnCompletion(true);
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(completion));
    // The layer holds the animation and the animation holds this handler; a strong pointer here
    // would close that circle and keep the layer alive.
    std::weak_ptr<VUZLayer> weakSelf = std::static_pointer_cast<VUZLayer>(shared_from_this());
    animation->setStopHandler([weakSelf, pending](const platform::Animation& stopped, bool finished) {
        if (auto self = weakSelf.lock()) {
            // Only the current animation may clear this state. A late stop of an earlier one must
            // not wipe the record of its successor.
            if (self->curAnimation_.get() == &stopped) {
                self->curAnimation_.reset();
                self->curCompletion_.reset();
                // Another layer may have taken the slot since, and its hold must stay.
                if (heldLayer() == self)
                    heldLayer().reset();
            }
        }
        // Outside the lock on purpose of order: the completion runs even when the layer is gone,
        // and after the state is cleared, so it may start the next animation on the same layer.
        runOnce(*pending, finished);
    });
    heldLayer() = std::static_pointer_cast<VUZLayer>(shared_from_this());
    addAnimation(*animation, "animateAndBlock:");
    // Read back from the layer rather than kept from the local variable, so that the pointer
    // compared in the stop handler is that of the animation the layer really runs.
    curAnimation_ = animationForKey("animateAndBlock:");
    curCompletion_ = std::move(pending);
    // The animation is removed when it ends and the layer then shows its model value, so without
    // this line it would jump back. The quiet transaction keeps the assignment from starting an
    // implicit animation of its own.
    setValueForKeyPath(keyPath, to);
}

// Works from the virtual hooks: newInstance picks the class, copyFieldsFrom fills it, and
// didCopySublayers comes last because it may search the copied sublayers. A subclass that does not
// override newInstance is copied as its base class. The game link is not copied; the twin finds a
// game through the tree it is added to.
std::shared_ptr<VUZLayer> VUZLayer::copy() const {
    auto twin = newInstance();
    twin->copyPropertiesFrom(*this);
    twin->copyFieldsFrom(*this);
    for (const auto& sub : sublayers()) {
        if (auto vuz = std::dynamic_pointer_cast<VUZLayer>(sub)) {
            twin->addSublayer(vuz->copy());
        } else {
            // A plain layer has none of those hooks, so it gets a new platform layer with the same
            // properties.
            auto plain = platform::Layer::make();
            plain->copyPropertiesFrom(*sub);
            twin->addSublayer(plain);
        }
    }
    twin->didCopySublayers(*this);
    return twin;
}

// Starts at this layer itself and climbs. A layer whose game has already been destroyed counts as
// holding none, and the search goes on above it.
std::shared_ptr<Game> VUZLayer::gameIfAny() const {
    for (const platform::Layer* layer = this; layer; layer = layer->superlayer()) {
        if (auto vuz = dynamic_cast<const VUZLayer*>(layer)) {
            if (auto game = vuz->game_.lock())
                return game;
        }
    }
    return nullptr;
}

// For callers that cannot do without a game. If the assertion handler returns, the answer is still
// null; use gameIfAny where a missing game is normal.
std::shared_ptr<Game> VUZLayer::game() const {
    auto game = gameIfAny();
    VELMORA_ASSERT(game != nullptr, "Couldn't look up Game from %s", description().c_str());
    return game;
}

// Compares the exact runtime classes, so a subclass is no twin of its base class.
bool VUZLayer::isLayoutTwinOf(const platform::Layer& other) const {
    return typeid(*this) == typeid(other);
}

std::shared_ptr<VUZLayer> HeldAnimatingLayer() {
    return heldLayer();
}

// ---- VUZTextLayer -------------------------------------------------------------------------

std::string VUZTextLayer::alignmentModeFor(int mask) {
    // A margin bit marks the side that may stretch, so the text is pushed to the opposite side.
    // Mask 1 gives "right", 4 gives "left", and 5, with both margins, gives "center". Width sizing
    // wins over a single margin, so 3 is also "center".
    if ((mask & kMinXMargin) && (mask & kMaxXMargin))
        return "center";
    if (mask & kWidthSizable)
        return "center";
    if (mask & kMinXMargin)
        return "right";
    return "left";
}

std::shared_ptr<VUZTextLayer> VUZTextLayer::textLayerInSuperlayer(
    const std::shared_ptr<platform::Layer>& superlayer, const std::string& text, const platform::Font& font,
    int alignment) {
    auto layer = std::make_shared<VUZTextLayer>();
    layer->setString(text);
    layer->setNeedsDisplayOnBoundsChange(true);
    layer->setFont(font);
    layer->setForegroundColor(SharedBlackColor());
    std::string mode = alignmentModeFor(alignment);
    layer->setAlignmentMode(mode);
    // Text stays inside the border, and text set to one side also gets a third of the point size
    // as padding. With a border of 2 and a 12 point font, dx is 2 + 4 = 6, so a 100 x 40
    // superlayer leaves an area of 88 x 36 at (6, 2).
    double dy = superlayer ? superlayer->borderWidth() : 0;
    double dx = mode == "center" ? 0 : dy + RoundHalfAway(font.pointSize() / 3);
    platform::Rect area = superlayer ? superlayer->bounds() : platform::Rect{};
    area = platform::Rect(area.x() + dx, area.y() + dy, area.width() - 2 * dx, area.height() - 2 * dy);
    double lineHeight = font.ascender() - font.descender();
    // The bounds begin at the descender, a negative number, and are one line high, so they reach
    // exactly to the ascender. With the anchor at (0, 0), the position below places their origin
    // corner.
    layer->setBounds(platform::Rect(0, font.descender(), area.width(), lineHeight));
    layer->setAnchorPoint({0, 0});
    // The spare height may go half below the offset, wholly, or not at all. In an area 36 high
    // starting at 2, a line of 15 leaves 21: centred gives 12.5, kMinYMargin gives 23, and
    // otherwise it stays 2. The floor then turns 12.5 into 12, a whole point.
    double free = area.height() - lineHeight;
    double offset = area.y();
    if (alignment & kHeightSizable)
        offset = area.y() + free / 2;
    else if (alignment & kMinYMargin)
        offset = area.y() + free;
    layer->setPosition({area.x(), std::floor(offset)});
    if (superlayer)
        superlayer->addSublayer(layer);
    return layer;
}

std::shared_ptr<VUZTextLayer> VUZTextLayer::textLayerInSuperlayer(
    const std::shared_ptr<platform::Layer>& superlayer, const std::string& text, double fontSize,
    int alignment) {
    return textLayerInSuperlayer(superlayer, text, platform::Font::system(fontSize), alignment);
}

// A source of another class leaves the fields at their defaults.
void VUZTextLayer::copyFieldsFrom(const VUZLayer& other) {
    if (auto text = dynamic_cast<const VUZTextLayer*>(&other)) {
        string_ = text->string_;
        font_ = text->font_;
        foregroundColor_ = text->foregroundColor_;
        alignmentMode_ = text->alignmentMode_;
    }
}

void VUZTextLayer::drawInContext(platform::GraphicsContext& context) {
    VUZLayer::drawInContext(context);
    if (string_.empty())
        return;
    context.save();
    platform::TextAttributes attributes;
    attributes.font = font_;
    attributes.color = foregroundColor_;
    attributes.lineBreak = platform::LineBreakMode::Clip;
    // Any mode other than "center" or "right" is drawn as left.
    attributes.alignment = alignmentMode_ == "center"  ? platform::TextAlignment::Center
                           : alignmentMode_ == "right" ? platform::TextAlignment::Right
                                                       : platform::TextAlignment::Left;
    context.drawText(string_, bounds(), attributes);
    context.restore();
}

// ---- Colours --------------------------------------------------------------------------------

using platform::Color;
Color SharedBlackColor() {
    return Color::gray(0, 1);
}
Color SharedWhiteColor() {
    return Color::gray(1, 1);
}
Color SharedPanelColor() {
    return Color::rgba(0.05, 0.1, 0.1, 0.95);
}
Color SharedHalfBlackColor() {
    return Color::gray(0, 0.5);
}
Color SharedQuarterBlackColor() {
    return Color::gray(0, 0.25);
}
Color SharedSlotColor() {
    return Color::gray(1, 0.1);
}
// Equal in value to SharedSelectionColor but separate from it; changing one leaves the other as it
// is.
Color SharedSlotBorderColor() {
    return Color::rgba(1, 1, 0, 0.5);
}
Color SharedSelectionColor() {
    return Color::rgba(1, 1, 0, 0.5);
}
Color SharedRedColor() {
    return Color::rgba(1, 0, 0, 1);
}
Color SharedBlueColor() {
    return Color::rgba(0.1, 0.1, 0.8, 1);
}
Color SharedGreenColor() {
    return Color::rgba(0.1, 0.8, 0.1, 1);
}
Color SharedYellowColor() {
    return Color::rgba(1, 1, 0, 1);
}
Color MakeGrayColor(double white, double alpha) {
    return Color::gray(white, alpha);
}
Color MakeRGBAColor(double red, double green, double blue, double alpha) {
    return Color::rgba(red, green, blue, alpha);
}

// ---- Images ---------------------------------------------------------------------------------

namespace {
// A file's size and last change, to tell whether a picture that could not be read has changed.
struct FileState {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const FileState&) const = default;
};
// The error_code overloads do not throw. A failed query yields fixed values, so two failures in a
// row compare equal and count as an unchanged file.
FileState fileState(const std::filesystem::path& path) {
    std::error_code ec;
    FileState state;
    state.size = std::filesystem::file_size(path, ec);
    state.written = std::filesystem::last_write_time(path, ec);
    return state;
}

// Keyed by bare file name. Entries in images and missing hold until ClearImageCache, while one in
// unreadable holds only as long as the file's state is the same.
struct ImageCache {
    std::map<std::string, platform::Image> images;
    std::set<std::string> missing;
    // Present but unreadable when last looked up: looked up again once the file changes.
    std::map<std::string, FileState> unreadable;
};
ImageCache& imageCache() {
    static ImageCache cache;
    return cache;
}
}  // namespace

// Folders in the name are dropped, so "a/x.png" and "x.png" share one cache entry.
platform::Image GetCGImageNamed(const std::string& name) {
    std::string file = name;
    if (auto slash = file.find_last_of('/'); slash != std::string::npos)
        file = file.substr(slash + 1);
    auto& cache = imageCache();
    if (auto it = cache.images.find(file); it != cache.images.end())
        return it->second;
    if (cache.missing.count(file))
        return {};
    auto path = platform::Paths::shared().existingResource(file);
    if (!path) {
        // Resources are generated at build time; a missing one draws nothing rather than stop.
        platform::logLine("table", "Couldn't find bundle image resource '%s'", file.c_str());
        cache.missing.insert(file);
        return {};
    }
    // Taken before the load, so a file rewritten during a failed attempt looks changed at the next
    // lookup and is tried again.
    const FileState state = fileState(*path);
    if (auto it = cache.unreadable.find(file); it != cache.unreadable.end() && it->second == state)
        return {};
    // Only the size is read now; the file is read and decoded when first drawn (most of the
    // bundle's pictures, a deck's faces among them, a launch never shows), and a picture shown
    // before at the same size comes from the scaled copies kept on disk without either. A picture
    // that fails then draws transparent and tries again when its file changes.
    std::optional<platform::Image> image =
        platform::Image::loadDeferred(path->string(), 1, platform::Image::ReadBytes::AtFirstUse);
    if (!image) {
        platform::logLine("table", "bundle image '%s' could not be read from %s", file.c_str(),
                          path->c_str());
        cache.unreadable[file] = state;
        return {};
    }
    cache.unreadable.erase(file);
    cache.images[file] = *image;
    return *image;
}

void ClearImageCache() {
    imageCache().images.clear();
    imageCache().missing.clear();
    imageCache().unreadable.clear();
}

// A factor of zero or less keeps the size, one below 4 multiplies it, and from 4 up it is the
// length of the longer side. For 256 x 128, a factor of 0.5 gives 128 x 64, while 64 becomes 64 /
// 256 = 0.25 and gives 64 x 32. Fractions round up, so a thin picture does not shrink to nothing.
platform::Size ScaledImageSize(int width, int height, double factor) {
    double w = width;
    double h = height;
    if (factor > 0) {
        if (factor >= 4)
            factor = factor / std::max(w, h);
        w = std::ceil(factor * w);
        h = std::ceil(factor * h);
    }
    return {w, h};
}

platform::Image ScaleImageBy(const platform::Image& image, double factor) {
    if (image.isNull())
        return {};
    auto size = ScaledImageSize(image.pixelWidth(), image.pixelHeight(), factor);
    return image.scaledTo(static_cast<int>(size.width), static_cast<int>(size.height));
}

// ---- Transactions ---------------------------------------------------------------------------

void SuspendImplicitAnimations() {
    platform::Transaction::begin();
    platform::Transaction::setDisableActions(true);
}

void ResumeImplicitAnimations() {
    platform::Transaction::commit();
}

void ReparentLayerInPlace(const std::shared_ptr<platform::Layer>& layer,
                          const std::shared_ptr<platform::Layer>& newSuperlayer, int index) {
    if (!layer || !newSuperlayer)
        return;
    // Removal may drop the last other owner, so this reference keeps the layer alive until it is
    // inserted again.
    std::shared_ptr<platform::Layer> keep = layer;
    platform::Transaction::flush();
    platform::TransactionScope quiet(true);
    platform::Point p = layer->position();
    // A position is measured in the superlayer's coordinates, so it is converted while the old
    // superlayer is still known; after the removal it would be null. A layer without a superlayer
    // keeps its position as it stands.
    if (platform::Layer* old = layer->superlayer())
        p = newSuperlayer->convertPointFromLayer(p, old);
    layer->removeFromSuperlayer();
    layer->setPosition(p);
    // The index counts the sublayers after the removal, which matters when the layer moves within
    // the same superlayer.
    if (index < 0)
        newSuperlayer->addSublayer(keep);
    else
        newSuperlayer->insertSublayer(keep, index);
}

void DetachLayerInstantly(const std::shared_ptr<platform::Layer>& layer) {
    if (!layer)
        return;
    platform::TransactionScope quiet(true);
    layer->removeFromSuperlayer();
}

// Blocks the caller, but timers and handlers on the main loop run meanwhile, so table state may
// have changed on return.
void PumpRunLoopFor(double seconds) {
    platform::RunLoop::main().runFor(seconds);
}

bool IsBoardPortrait() {
    return TableServices::get().isPortrait();
}

// ---- Laying a table out again -----------------------------------------------------------------

void CopyLayerGeometry(platform::Layer& to, const platform::Layer& from) {
    to.setBounds(from.bounds());
    to.setAnchorPoint(from.anchorPoint());
    to.setPosition(from.position());
    to.setCornerRadius(from.cornerRadius());
    // A mask is not among the sublayers, so it needs its own step, taken only when both sides have
    // one.
    if (to.mask() && from.mask())
        CopyLayerGeometry(*to.mask(), *from.mask());
    // Recurses through the paired sublayers; one without a twin keeps its geometry, as does
    // everything beneath it.
    PairLayoutTwins(to.sublayers(), from.sublayers(), CopyLayerGeometry);
}

// Walks both lists forward once. With layers A, B, C and twins A, C, A pairs with A, B finds
// nothing and leaves the place unmoved, and C pairs with C. Twins passed over by a match are not
// offered again: layers B, A against twins A, B pair only B. The callback must not add to or
// remove from the lists.
void PairLayoutTwins(const std::vector<std::shared_ptr<platform::Layer>>& layers,
                     const std::vector<std::shared_ptr<platform::Layer>>& twins,
                     const std::function<void(platform::Layer& layer, const platform::Layer& twin)>& pair) {
    // The layer being paired decides, through its virtual isLayoutTwinOf, and not the twin.
    auto isTwin = [](const platform::Layer& layer, const platform::Layer& twin) {
        if (auto* vuz = dynamic_cast<const VUZLayer*>(&layer))
            return vuz->isLayoutTwinOf(twin);
        return typeid(layer) == typeid(twin);
    };
    size_t next = 0;
    for (const auto& layer : layers) {
        for (size_t j = next; j < twins.size(); ++j) {
            if (layer && twins[j] && isTwin(*layer, *twins[j])) {
                pair(*layer, *twins[j]);
                next = j + 1;
                break;
            }
        }
    }
}

// 2.5 becomes 3 and -2.5 becomes -3.
double RoundHalfAway(double x) {
    return std::round(x);
}

// ---- Cover fitting and rounded images ----------------------------------------------------------

// A cover fit scales by the factor itself. (Read as ScaleImageBy reads it, a factor of 4 or
// more would be a length, and a small picture would shrink to a few pixels instead of
// covering the target.)
platform::PixelRect CoverFitRect(int width, int height, int targetWidth, int targetHeight) {
    if (width <= 0 || height <= 0)
        return {};
    // The larger ratio makes both sides reach the target. A 400 x 290 image for 200 x 290 has
    // ratios 1 and 0.5, stays 400 x 290 and is cropped from x = 100; a 100 x 580 image doubles to
    // 200 x 1160 and is cropped from y = 435. An odd surplus loses its extra pixel on the far
    // side.
    float factor = std::max(static_cast<float>(targetHeight) / static_cast<float>(height),
                            static_cast<float>(targetWidth) / static_cast<float>(width));
    int w = static_cast<int>(std::ceil(factor * width));
    int h = static_cast<int>(std::ceil(factor * height));
    int x = w > targetWidth ? (w - targetWidth) / 2 : 0;
    int y = h > targetHeight ? (h - targetHeight) / 2 : 0;
    return {x, y, targetWidth, targetHeight};
}

namespace {
platform::Image coverFit(const platform::Image& image, int targetWidth, int targetHeight) {
    if (image.isNull())
        return {};
    auto crop = CoverFitRect(image.pixelWidth(), image.pixelHeight(), targetWidth, targetHeight);
    // The same float arithmetic as in CoverFitRect, which does not return the scaled size. Change
    // both together, or the crop no longer fits the scaled image.
    float factor = std::max(static_cast<float>(targetHeight) / static_cast<float>(image.pixelHeight()),
                            static_cast<float>(targetWidth) / static_cast<float>(image.pixelWidth()));
    int w = static_cast<int>(std::ceil(factor * image.pixelWidth()));
    int h = static_cast<int>(std::ceil(factor * image.pixelHeight()));
    return image.scaledTo(w, h).cropped(crop);
}
}  // namespace

// Landscape whichever way the board is turned; at scale 2 it is 2048 x 1536.
platform::PixelRect ScreenFitSize() {
    double s = platform::DeviceProfile::current().scale;
    return {0, 0, static_cast<int>(1024 * s), static_cast<int>(768 * s)};
}

// Fixed pixels, independent of the screen scale.
platform::PixelRect CardFaceFitSize() {
    return {0, 0, 200, 290};
}

platform::Image FitImageToScreen(const platform::Image& image) {
    const platform::PixelRect size = ScreenFitSize();
    return coverFit(image, size.width, size.height);
}

platform::Image FitImageToCardFace(const platform::Image& image) {
    const platform::PixelRect size = CardFaceFitSize();
    return coverFit(image, size.width, size.height);
}

platform::Image MakeRoundedImage(const platform::Image& image, bool rays, double radius, double width,
                                 double height) {
    // Beyond half the shorter side the corner arcs would overlap: for 200 x 290, a radius of 150
    // becomes 100.
    double r = std::min(radius, std::min(width, height) / 2);
    auto context =
        platform::GraphicsContext::createBitmap(static_cast<int>(width), static_cast<int>(height), 1);
    platform::Path clip;
    double minX = r, minY = r, maxX = width - r, maxY = height - r;
    // Only the corners are given, in order around the shape; the straight sides come from joining
    // each arc to the next. With r = 10 on 200 x 290, the first arc ends at (190, 290) and the
    // second starts at (10, 290).
    clip.addArc({maxX, maxY}, r, 0, M_PI / 2, false);
    clip.addArc({minX, maxY}, r, M_PI / 2, M_PI, false);
    clip.addArc({minX, minY}, r, M_PI, 3 * M_PI / 2, false);
    clip.addArc({maxX, minY}, r, 3 * M_PI / 2, 2 * M_PI, false);
    clip.close();
    // Must precede the drawing, since a clip affects only what is drawn after it.
    context->clipToPath(clip);
    platform::Rect whole(0, 0, width, height);
    if (rays) {
        char name[32];
        // Two bits of the content hash choose the background, so the same picture gets the same
        // one each time. A hash of 224 gives 224 >> 5 = 7, 7 & 3 = 3, plus 1 is 4: "ip_rays4.png".
        std::snprintf(name, sizeof name, "ip_rays%d.png",
                      static_cast<int>(((image.contentHash() >> 5) & 3) + 1));
        context->drawImage(GetCGImageNamed(name), whole);
    }
    // Drawn over the rays, which show only where the image is transparent. It is stretched to the
    // whole area, so a caller that cares about proportions must fit it first.
    context->drawImage(image, whole);
    return context->takeImage();
}
