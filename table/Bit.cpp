/*
 * Gives table pieces their scaling, turning, lifting, selection, hit testing and removal, and
 * supplies the random draws and even rounding used around them. A piece is a layer, so its holder
 * is not stored but found by climbing the layers above it. Lifting saves the resting depth and
 * transform, and putting down restores them, so the two calls must alternate. The integer and
 * float draws scale one shared source through unitDraw, and the no-repeat draw also remembers its
 * last value for the whole program.
 */
#include "table/Bit.h"

#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "table/BitHolder.h"
#include "table/BoardUIView.h"
#include "table/Game.h"
#include "table/TableServices.h"

double Bit::scale() const {
    return transform().scaleValue();
}

void Bit::setScale(double scale) {
    // The value is rounded to single precision first, so reading back 0.1 needn't give exactly the
    // same double.
    setValueForKeyPath("transform.scale", static_cast<double>(static_cast<float>(scale)));
}

int Bit::rotation() const {
    // Rounds to the nearest degree, as the trip through radians can turn 90 into 89.9999, which a
    // plain cast would cut to 89.
    return static_cast<int>(std::lround(transform().rotationValue() * 180 / M_PI));
}

void Bit::setRotation(int degrees) {
    setValueForKeyPath("transform.rotation", degrees * M_PI / 180);
}

void Bit::setPickedUp(bool up) {
    // A second lift would otherwise save the enlarged transform as the resting one, and the piece
    // would never shrink back.
    if (up == pickedUp_)
        return;
    double z;
    platform::Transform3D t;
    if (up) {
        restingZ_ = static_cast<int>(zPosition());
        restingTransform_ = transform();
        float s = 1.4f;
        if (platform::DeviceProfile::current().isTablet()) {
            // On a tablet a narrow piece grows to 120 wide: a width of 60 gives 2.0, while a width
            // of 100 gives 1.2 and keeps the usual 1.4.
            float grown = 120.0f / static_cast<float>(bounds().width());
            if (grown > s)
                s = grown;
        }
        t = restingTransform_.scaled(s, s, s);
        z = 20;
    } else {
        // Any change made to the transform while the piece is in hand is lost here, as the saved
        // one replaces it.
        t = restingTransform_;
        z = restingZ_;
    }
    setZPosition(z);
    // Opacity is not saved, so lifting and putting down both leave the piece fully opaque.
    setOpacity(1);
    setTransform(t);
    pickedUp_ = up;
}

void Bit::setSelected(bool selected) {
    // Drops any delayed selection change still waiting, which would otherwise undo this one later.
    platform::RunLoop::main().cancelPerforms(this, "setSelected:", nullptr);
    if (selected) {
        setBorderWidth(6);
        setBorderColor(SharedSelectionColor());
    } else {
        setBorderColor(std::nullopt);
        setBorderWidth(0);
    }
    selected_ = selected;
}

bool Bit::containsPoint(platform::Point p) const {
    // A lifted piece doesn't count as hit, so a search at the same point can find what lies
    // beneath it.
    if (pickedUp_ || !takesTouches_)
        return false;
    return VUZLayer::containsPoint(p);
}

std::shared_ptr<BitHolder> Bit::holder() const {
    // The nearest holder above wins, but meeting another piece first ends the search: a piece
    // carried inside another has no holder of its own.
    for (platform::Layer* layer = superlayer(); layer; layer = layer->superlayer()) {
        if (auto holder = dynamic_cast<BitHolder*>(layer))
            return std::static_pointer_cast<BitHolder>(holder->shared_from_this());
        if (dynamic_cast<Bit*>(layer))
            return nullptr;
    }
    return nullptr;
}

void Bit::destroy() {
    // The board view forgets a piece that disappears while in hand.
    if (auto* view = TableServices::get().contentView())
        view->checkForDragBit(this);
    // The piece is enlarged and made transparent now but leaves its layer only when the delayed
    // call runs; until then holder() can still find its holder.
    setScale(5);
    setOpacity(0);
    auto self = shared_from_this();
    platform::RunLoop::main().perform(self, "removeFromSuperlayer", nullptr, 1.0,
                                      [raw = this] { raw->removeFromSuperlayer(); });
}

void Bit::copyFieldsFrom(const VUZLayer& other) {
    // Only ownership and tags are copied; the lifted and selected states stay with the original. A
    // layer that isn't a piece changes nothing.
    if (auto bit = dynamic_cast<const Bit*>(&other)) {
        owner_ = bit->owner_;
        tag_ = bit->tag_;
        gameTag_ = bit->gameTag_;
    }
}

// A piece without an owner is neither friendly nor unfriendly, so one answer can't be had by
// negating the other.
bool Bit::isFriendly() const {
    return owner_ && owner_->isFriendly();
}
bool Bit::isUnfriendly() const {
    return owner_ && owner_->isUnfriendly();
}

bool MenuBit::isLayoutTwinOf(const platform::Layer& other) const {
    // The base comparison must stay first, as the cast relies on other being a MenuBit by then.
    return Bit::isLayoutTwinOf(other) && static_cast<const MenuBit&>(other).tag() == tag();
}

std::shared_ptr<MenuBit> MenuBit::menuBitInSuperlayer(const std::shared_ptr<platform::Layer>& superlayer,
                                                      const std::string& imageName, int tag,
                                                      platform::Rect bounds, platform::Point position) {
    auto bit = std::make_shared<MenuBit>();
    bit->setBounds(bounds);
    bit->setPosition(position);
    if (!imageName.empty())
        bit->setContents(GetCGImageNamed(imageName));
    bit->setEdgeAntialiasingMask(0);
    bit->setCornerRadius(0);
    bit->setBackgroundColor(std::nullopt);
    bit->setTag(tag);
    // Without a superlayer the piece is returned unattached, and the caller must place it and keep
    // it alive.
    if (superlayer)
        superlayer->addSublayer(bit);
    return bit;
}

// ---- Random functions -----------------------------------------------------------------------

namespace {
// One value serves every range, so a draw from 1 to 6 also affects the next one from 1 to 52.
int& lastNoRepeat() {
    static int last = 0;
    return last;
}

// random() scaled into 0..1 in single precision, so the largest draws become 1.0.
float unitDraw() {
    float r = static_cast<float>(platform::RandomSource::shared().next());
    return r * 4.656612873077392578125e-10f;  // 2^-31
}
}  // namespace

int RandomIntBetween(int low, int high) {
    // Computed in double so that a very wide range can't overflow an int.
    double n = static_cast<double>(high) - low + 1;
    double r = unitDraw();
    long long value = low + static_cast<long long>(n * r);
    // For 1 to 6 a draw of 0.5 gives 1 + 3 = 4, but a draw of 1.0 gives 7 and is cut to 6. If high
    // is below low, the result is high.
    return value > high ? high : static_cast<int>(value);
}

float RandomFloatBetween(float low, float high) {
    float span = high - low;
    double r = unitDraw();
    return static_cast<float>(low + span * r);
}

int RandomIntBetweenNoRepeat(int low, int high) {
    // With only one or two values to choose from, repeats are allowed and the draw is not
    // remembered.
    if (high - low < 2)
        return RandomIntBetween(low, high);
    int value = RandomIntBetween(low, high);
    // At most ten draws are made, so the loop ends even if the source keeps giving the same value;
    // a repeat is then returned.
    for (int draws = 1; draws < 10 && value == lastNoRepeat(); ++draws)
        value = RandomIntBetween(low, high);
    lastNoRepeat() = value;
    return value;
}

long RandomLongBetween(long low, long high) {
    double n = static_cast<double>(high) - low + 1;
    // The fraction stays below 1, so no cut is needed: for 0 to 9 the largest draw gives 9.9997,
    // which becomes 9.
    double r = (platform::RandomSource::shared().next() % 32768) / 32768.0;
    return low + static_cast<long>(r * n);
}

double EvenFloor(double x) {
    // The cast drops the fraction towards zero, then the lowest bit is cleared downwards: 7.9
    // gives 6 and -3.5 gives -4. The input must fit 32 bits.
    auto v = static_cast<std::int32_t>(x);
    return static_cast<double>(v & ~1);
}

void ResetRandomNoRepeat() {
    // Zero is also the starting value, so a 0 drawn right after a reset counts as a repeat and is
    // drawn again.
    lastNoRepeat() = 0;
}
