/*
 * Builds and draws the table's text layers: chat bubbles, banners and the pot. Each factory sizes
 * and places a layer, stores its text, then attaches it and marks it for display. When drawn, a
 * layer paints its inherited menu-bit content first and its own artwork, with the text, over that.
 * The text also travels along when fields are copied from another layer of the same class.
 */
#include "poker/TableLayers.h"

#include "artwork/PanelArtwork.h"
#include "artwork/StyleKitMenu.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/GraphicsContext.h"

namespace {

// Every table text layer carries the menu-bit tag of non-button pieces.
constexpr int kTextLayerTag = 11;

// Frame first, then position: the layer keeps the rectangle's size, centred on the point.
template <class LayerType>
std::shared_ptr<LayerType> placeTextLayer(platform::Rect bounds, platform::Point position) {
    auto layer = std::make_shared<LayerType>();
    layer->setFrame(bounds);
    // The rectangle's origin has no lasting effect: 100 by 40 bounds at position (200, 300) cover
    // x 150 to 250 and y 280 to 320.
    layer->setPosition(position);
    layer->setContentsScale(platform::DeviceProfile::current().scale);
    layer->setTag(kTextLayerTag);
    return layer;
}

void addAndMark(const std::shared_ptr<platform::Layer>& superlayer,
                const std::shared_ptr<platform::Layer>& layer) {
    // With no superlayer the layer is still marked and returned, and the caller can attach it
    // later.
    if (superlayer)
        superlayer->addSublayer(layer);
    layer->setNeedsDisplay();
}

// Runs the artwork with the layer's context as the current drawing context.
template <class Draw>
void drawArtwork(platform::GraphicsContext& context, Draw&& draw) {
    // The artwork calls take no context argument, so they rely on the pushed one. The pop and
    // restore undo the push and save in reverse order, so state set by the artwork doesn't leak
    // into later drawing.
    context.save();
    platform::pushCurrentContext(&context);
    draw();
    platform::popCurrentContext();
    context.restore();
}

}  // namespace

// ---- SpeechBubble ------------------------------------------------------------------------------

std::shared_ptr<SpeechBubble> SpeechBubble::speechBubbleInSuperLayer(
    const std::shared_ptr<platform::Layer>& superlayer, const std::string& text, platform::Rect bounds,
    platform::Point position) {
    auto bubble = placeTextLayer<SpeechBubble>(bounds, position);
    bubble->str_ = text;
    addAndMark(superlayer, bubble);
    return bubble;
}

// Marks the layer for redrawing even if the text is unchanged. Setting the placeholder text makes
// the bubble vanish at the next draw, while the layer itself stays in place.
void SpeechBubble::setChat(const std::string& text) {
    str_ = text;
    setNeedsDisplay();
}

void SpeechBubble::drawInContext(platform::GraphicsContext& context) {
    // The placeholder shows nothing at all, not even the inherited drawing.
    if (!speechBubbleShows(str_))
        return;
    MenuBit::drawInContext(context);
    drawArtwork(context, [&] {
        StyleKitMenu::drawSpeechbubbleWithFrame(bounds(), StyleKitResizingBehavior::AspectFit, str_);
    });
}

void SpeechBubble::copyFieldsFrom(const VUZLayer& other) {
    MenuBit::copyFieldsFrom(other);
    // The argument may be another kind of layer; the cast then gives null and the present text is
    // kept.
    if (auto* bubble = dynamic_cast<const SpeechBubble*>(&other))
        str_ = bubble->str_;
}

// ---- BannerCode --------------------------------------------------------------------------------

std::shared_ptr<BannerCode> BannerCode::bannerCodeInSuperLayer(
    const std::shared_ptr<platform::Layer>& superlayer, const std::string& text, platform::Rect bounds,
    platform::Point position) {
    auto banner = placeTextLayer<BannerCode>(bounds, position);
    banner->str_ = text;
    addAndMark(superlayer, banner);
    return banner;
}

// Unlike the speech bubble, this has no test of the text, so the banner artwork is drawn whatever
// str_ holds.
void BannerCode::drawInContext(platform::GraphicsContext& context) {
    MenuBit::drawInContext(context);
    drawArtwork(context, [&] {
        StyleKitMenu::drawGameBannerWithFrame(bounds(), StyleKitResizingBehavior::AspectFit, str_);
    });
}

void BannerCode::copyFieldsFrom(const VUZLayer& other) {
    MenuBit::copyFieldsFrom(other);
    if (auto* banner = dynamic_cast<const BannerCode*>(&other))
        str_ = banner->str_;
}

// ---- PotCode -----------------------------------------------------------------------------------

std::shared_ptr<PotCode> PotCode::bannerCodeInSuperLayer(const std::shared_ptr<platform::Layer>& superlayer,
                                                         const std::string& text, platform::Rect bounds,
                                                         platform::Point position) {
    // The factory shares its name with BannerCode's, so the class named at the call decides which
    // artwork appears.
    auto pot = placeTextLayer<PotCode>(bounds, position);
    pot->str_ = text;
    addAndMark(superlayer, pot);
    return pot;
}

void PotCode::drawInContext(platform::GraphicsContext& context) {
    MenuBit::drawInContext(context);
    drawArtwork(context, [&] {
        StyleKitMenu::drawPotBannerWithFrame(bounds(), StyleKitResizingBehavior::AspectFit, str_);
    });
}

// The base fields are copied first, then the text, which is taken only from another PotCode; a
// BannerCode's text is not carried over.
void PotCode::copyFieldsFrom(const VUZLayer& other) {
    MenuBit::copyFieldsFrom(other);
    if (auto* pot = dynamic_cast<const PotCode*>(&other))
        str_ = pot->str_;
}
