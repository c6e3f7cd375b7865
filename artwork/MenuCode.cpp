/*
 * Builds table buttons and paints each one from its tag and gameTag, looked up again at every
 * draw, so a changed state shows at the next display.
 */
#include "artwork/MenuCode.h"

#include "artwork/ButtonArtwork.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/GraphicsContext.h"

std::shared_ptr<MenuCode> MenuCode::menuCodeInSuperLayer(const std::shared_ptr<platform::Layer>& superlayer,
                                                         std::int64_t tag, platform::Rect bounds,
                                                         platform::Point position) {
    auto button = std::make_shared<MenuCode>();
    // Frame first, then position: the button keeps the rectangle's size, centred on the point.
    button->setFrame(bounds);
    button->setPosition(position);
    button->setContentsScale(platform::DeviceProfile::current().scale);
    button->setTag(tag);
    if (superlayer) {
        superlayer->addSublayer(button);
    }
    button->setNeedsDisplay();
    return button;
}

bool MenuCode::containsPoint(platform::Point p) const {
    return opacity() > 0 && MenuBit::containsPoint(p);
}

void MenuCode::drawInContext(platform::GraphicsContext& context) {
    // The base layer paints first, so the artwork lies on top of it; a tag and state with no row
    // leave just the base drawing.
    MenuBit::drawInContext(context);
    context.save();
    // drawButtonArtwork takes no context and draws into the current one, so this context must be
    // pushed first and popped afterwards.
    platform::pushCurrentContext(&context);
    if (auto artwork = buttonArtworkFor(tag(), gameTag())) {
        drawButtonArtwork(*artwork, bounds());
    }
    platform::popCurrentContext();
    context.restore();
}
