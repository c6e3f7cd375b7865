/*
 * Builds a card as a layer with two single-sided faces, and turns its serial number into rank,
 * suit, colour, face picture and text. A card is made in two steps: the object first, then setUp,
 * which sizes it and adds a back and a front turned opposite ways, so a flip only swaps their
 * transforms. Card size and style are shared by the whole class and read when a face is made or
 * reloaded, so changing them leaves the cards already built as they are. Copying restores the
 * plain fields first and the face pointers afterwards, from the copied sublayers. Keyed faces come
 * from a small shared store of drawn pictures.
 */
#include "table/Card.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/foundation/Assert.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"
#include "table/TableServices.h"

namespace {
platform::Size& classCardSize() {
    static platform::Size size{100, 150};
    return size;
}
int& classCardStyle() {
    static int style = 0;
    return style;
}
CardClass playingCardRange(int location, int length) {
    return {location, length, [](int serial, platform::Point p) -> std::shared_ptr<Card> {
                return PlayingCard::make(serial, p);
            }};
}
}  // namespace

// Serials run suit by suit, 13 to each: 1 gives (1-1)%13+1 = 1, an ace, 13 a king, and 14 an ace
// again. From kWildSerial up, the rank is kWildSerial itself.
int RankOfSerial(int serial) {
    return serial < Card::kWildSerial ? (serial - 1) % 13 + 1 : Card::kWildSerial;
}
// 0 clubs (1 to 13), 1 diamonds (14 to 26), 2 hearts (27 to 39), 3 spades (40 to 52); 4 is the
// wild card's and has no entry in the suit tables below.
int SuitOfSerial(int serial) {
    return serial < Card::kWildSerial ? (serial - 1) / 13 : 4;
}
// 0 is red and 1 is black; a wild card, with suit 4, counts as 1.
int ColorOfSerial(int serial) {
    int suit = SuitOfSerial(serial);
    return suit == 1 || suit == 2 ? 0 : 1;
}

// ---- Card ------------------------------------------------------------------------------------

platform::Size Card::cardSize() {
    return classCardSize();
}

// Both sides go through evenSide, so cardSize() may differ from what was passed in. Set it before
// dealing: setUp reads it once for each card.
void Card::setCardSize(platform::Size size) {
    classCardSize() = {evenSide(size.width), evenSide(size.height)};
}

// Scales with the card: at 100 x 150 the corner is 23 wide and about 22.8 high.
platform::Size Card::rankCornerSize(platform::Size card) {
    // The faces are drawn 200 x 290: the rank index ("10" the widest) ends 46 in from the left
    // and 44 down from the top (the other styles' within a few pixels of it).
    return {card.width * 46 / 200, card.height * 44 / 290};
}

const platform::Transform3D& Card::faceUpTransform() {
    static const platform::Transform3D up = platform::Transform3D::identity();
    return up;
}

// Negating x and z together is a half turn about the vertical axis, not a mirror image. The face
// then points away from the viewer, and being single-sided it is not drawn.
const platform::Transform3D& Card::faceDownTransform() {
    static const platform::Transform3D down = [] {
        auto t = platform::Transform3D::identity();
        t.m11 = -1;
        t.m33 = -1;
        return t;
    }();
    return down;
}

CardClass Card::cardClass() {
    VELMORA_ASSERT(false, "%s forgot to override +serialNumberRange", "Card");
    return {0, 0, [](int serial, platform::Point p) { return Card::make(serial, p); }};
}

std::shared_ptr<Card> Card::make(int serial, platform::Point position) {
    auto card = std::make_shared<Card>();
    card->setUp(serial, position);
    return card;
}

// The order matters: PlayingCard's createFront picks its picture by the serial, and createBack
// takes its size from the bounds set here. The front starts turned away, so a new card shows its
// back.
void Card::setUp(int serial, platform::Point position) {
    serialNumber_ = serial;
    auto size = cardSize();
    setBounds({0, 0, size.width, size.height});
    setPosition(position);
    back_ = createBack();
    addSublayer(back_);
    front_ = createFront();
    front_->setTransform(faceDownTransform());
    addSublayer(front_);
}

void Card::setFaceUp(bool up) {
    if (up == faceUp_)
        return;
    // Keeps the 0.1 second duration to this flip; both faces turn inside the one scope, so they
    // move together.
    platform::TransactionScope flip;
    platform::Transaction::setAnimationDuration(0.1);
    if (front_)
        front_->setTransform(up ? faceUpTransform() : faceDownTransform());
    if (back_)
        back_->setTransform(up ? faceDownTransform() : faceUpTransform());
    faceUp_ = up;
}

// Unlike setFaceUp, this does not stop when the card is already face down: a flip may still be
// running, so its animations are removed and both transforms are set again.
void Card::resetCard() {
    if (front_) {
        front_->removeAllAnimations();
        front_->setTransform(faceDownTransform());
    }
    if (back_) {
        back_->removeAllAnimations();
        back_->setTransform(faceUpTransform());
    }
    faceUp_ = false;
}

std::shared_ptr<VUZLayer> Card::createFront() {
    auto front = VUZLayer::make();
    auto size = cardSize();
    front->setBounds({0, 0, size.width, size.height});
    front->setPosition({size.width / 2, size.height / 2});
    front->setEdgeAntialiasingMask(0);
    front->setBackgroundColor(SharedWhiteColor());
    // The corner radius is 8 at a height of 150 and grows with the card: 16 at 300.
    front->setCornerRadius(size.height / 150 * 8);
    front->setBorderWidth(1);
    front->setBorderColor(SharedWhiteColor());
    front->setDoubleSided(false);
    return front;
}

namespace {
// Choice 1 without a custom picture falls through to the clean back, as does any choice other than
// 2.
platform::Image backImage() {
    auto& services = TableServices::get();
    int choice = services.cardBackChoice();
    if (choice == 1) {
        if (auto custom = services.customImage())
            return *custom;
    }
    return GetCGImageNamed(choice == 2 ? "newcardback.png" : "clean_back.png");
}
}  // namespace

std::shared_ptr<VUZLayer> Card::createBack() {
    auto back = VUZLayer::make();
    auto b = bounds();
    back->setBounds({0, 0, b.width(), b.height()});
    back->setPosition({b.width() / 2, b.height() / 2});
    back->setDoubleSided(false);
    back->setContents(backImage());
    return back;
}

void Card::resetBackImage() {
    if (back_)
        back_->setContents(backImage());
}

// Scales the two faces but not the card's own bounds, which the caller must change to match. A
// face 100 wide centred at 50 becomes, with xMul 1.5, 150 wide centred at 75. The factors apply to
// the present size, so repeated calls multiply.
void Card::xMulYMul(double xMul, double yMul) {
    for (auto& face : {front_, back_}) {
        if (!face)
            continue;
        auto b = face->bounds();
        face->setBounds({b.x() * xMul, b.y(), b.width() * xMul, b.height() * yMul});
        auto p = face->position();
        face->setPosition({p.x * xMul, p.y * yMul});
    }
}

std::string Card::description() const {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s[#%i]", className(), serialNumber_);
    return buffer;
}

bool Card::isLayoutTwinOf(const platform::Layer& other) const {
    // The cast is reached only once Bit's test has passed, and relies on that test to let through
    // nothing but cards.
    return Bit::isLayoutTwinOf(other) && static_cast<const Card&>(other).serialNumber_ == serialNumber_;
}

// The face pointers are left out on purpose: they would point at the other card's layers.
// didCopySublayers sets them once the copies exist.
void Card::copyFieldsFrom(const VUZLayer& other) {
    Bit::copyFieldsFrom(other);
    if (auto card = dynamic_cast<const Card*>(&other)) {
        serialNumber_ = card->serialNumber_;
        faceUp_ = card->faceUp_;
    }
}

void Card::didCopySublayers(const VUZLayer& other) {
    auto card = dynamic_cast<const Card*>(&other);
    if (!card)
        return;
    // Finds a face's copy by its index, so the copied sublayers must stand in the same order as
    // the originals. A missing face, or an index past the end, gives null.
    auto twinOf = [&](const std::shared_ptr<VUZLayer>& face) -> std::shared_ptr<VUZLayer> {
        int i = face ? card->indexOfSublayer(face.get()) : -1;
        if (i < 0 || static_cast<size_t>(i) >= sublayers().size())
            return nullptr;
        return std::dynamic_pointer_cast<VUZLayer>(sublayers()[static_cast<size_t>(i)]);
    };
    front_ = twinOf(card->front_);
    back_ = twinOf(card->back_);
}

void PlayingCard::copyFieldsFrom(const VUZLayer& other) {
    Card::copyFieldsFrom(other);
    if (auto card = dynamic_cast<const PlayingCard*>(&other))
        keyCard_ = card->keyCard_;
}

void Card::destroy() {
    // Delayed calls still waiting for this card are dropped before it is torn down.
    platform::RunLoop::main().cancelAllPerforms(this);
    Bit::destroy();
}

// ---- PlayingCard -----------------------------------------------------------------------------

std::shared_ptr<PlayingCard> PlayingCard::make(int serial, platform::Point position) {
    auto card = std::make_shared<PlayingCard>();
    card->setUp(serial, position);
    return card;
}

CardClass PlayingCard::cardClass() {
    return playingCardRange(1, 52);
}
// Serials 40 to 52, all spades.
CardClass PlayingCardOneSuit::cardClass() {
    return playingCardRange(40, 13);
}
// Serials 27 to 52, hearts and spades.
CardClass PlayingCardTwoSuit::cardClass() {
    return playingCardRange(27, 26);
}
// Serials 14 to 52, everything but clubs.
CardClass PlayingCardThreeSuit::cardClass() {
    return playingCardRange(14, 39);
}

// The style picks only the prefix: serial 12 is "i12.png" in style 3 and "12.png" in any style not
// listed. The wild card has one picture for all styles.
std::string PlayingCard::cardPngForSerialNumber(int serial) {
    if (serial == kWildSerial)
        return "wild.png";
    const char* format = "%d.png";
    switch (classCardStyle()) {
        case 1:
            format = "c%d.png";
            break;
        case 3:
            format = "i%d.png";
            break;
        case 4:
            format = "ii%d.png";
            break;
        case 5:
            format = "e%d.png";
            break;
        default:
            break;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, serial);
    return buffer;
}

// The style must be set before the faces are loaded, since their names depend on it. Cards already
// built change only when resetFrontImage is called on them.
void PlayingCard::setCardChoice(int style) {
    setCardStyle(style);
    loadFaces();
}

void PlayingCard::setCardStyle(int style) {
    classCardStyle() = style;
}

void PlayingCard::loadFaces() {
    for (int serial = 1; serial <= 52; ++serial)
        (void)GetCGImageNamed(cardPngForSerialNumber(serial));
}

int PlayingCard::cardChoice() {
    return classCardStyle();
}

std::shared_ptr<VUZLayer> PlayingCard::createFront() {
    auto front = VUZLayer::make();
    auto size = cardSize();
    front->setBounds({0, 0, size.width, size.height});
    front->setPosition({size.width / 2, size.height / 2});
    front->setContents(GetCGImageNamed(cardPngForSerialNumber(serialNumber())));
    front->setEdgeAntialiasingMask(platform::kEdgeAll);
    front->setDoubleSided(false);
    keyCard_ = false;
    return front;
}

// Loads the plain face in the current style, which also takes off the key badge; a card that
// should stay keyed needs makeKeyCard afterwards.
void PlayingCard::resetFrontImage() {
    if (front_)
        front_->setContents(GetCGImageNamed(cardPngForSerialNumber(serialNumber())));
    keyCard_ = false;
}

int PlayingCard::rank() const {
    return RankOfSerial(serialNumber());
}
int PlayingCard::suit() const {
    return SuitOfSerial(serialNumber());
}
int PlayingCard::color() const {
    return ColorOfSerial(serialNumber());
}
// The ace counts above the king: 14 against 13.
int PlayingCard::pokerRank() const {
    return rank() == 1 ? 14 : rank();
}

std::string PlayingCard::pokerEvalDescription() const {
    static const char* ranks = "A23456789TJQK";
    static const char* suits = "cdhs";
    int r = rank();
    int s = suit();
    if (r < 1 || r > 13 || s < 0 || s > 3)
        return "??";
    return {ranks[r - 1], suits[s]};
}

std::string PlayingCard::suitString() const {
    static const char* suits[] = {"\u2663", "\u2666", "\u2665", "\u2660"};
    int s = suit();
    return s >= 0 && s < 4 ? suits[s] : "?";
}

std::string PlayingCard::rankString() const {
    // The 0 only holds the place of the ten, which is returned earlier as two characters, so that
    // J, Q and K stay at indexes 10 to 12.
    static const char* ranks = "A234567890JQK";
    int r = rank();
    if (r == 10)
        return "10";
    if (r < 1 || r > 13)
        return "?";
    return std::string(1, ranks[r - 1]);
}

std::string PlayingCard::description() const {
    return std::string(className()) + "[" + rankString() + suitString() + "]";
}

// Shares the twin's finished picture instead of drawing one. Serials are not compared, so the
// caller must pass a card with the same face. On false nothing has changed.
bool PlayingCard::takeKeyFaceFrom(const PlayingCard& twin) {
    if (!twin.keyCard_ || !front_ || !twin.front_ || twin.front_->contents().isNull() ||
        front_->bounds().size != twin.front_->bounds().size)
        return false;
    front_->setContents(twin.front_->contents());
    keyCard_ = true;
    return true;
}

namespace {
// The key faces drawn, by what each shows: the plain face, the badge and the pixel size. A card
// keyed again (an undo, a restart or a restore lays it again) or a twin keyed at a size shown
// before takes the same picture without drawing it. A few sizes of a game's two or three keys.
struct KeyFace {
    platform::Image face, badge, keyed;
    int width = 0, height = 0;
};
constexpr std::size_t kKeptKeyFaces = 16;
// Counts pictures really drawn; one found in the store does not add to it.
std::uint64_t gKeyFacesDrawn = 0;
std::vector<KeyFace>& keptKeyFaces() {
    static std::vector<KeyFace> faces;
    return faces;
}

// Width and height are in pixels, hence the context scale of 1. The badge is drawn second, over
// the face and stretched to the same rectangle.
platform::Image keyFaceOf(const platform::Image& face, const platform::Image& badge, int w, int h) {
    auto& kept = keptKeyFaces();
    for (const auto& k : kept)
        if (k.face.impl() == face.impl() && k.badge.impl() == badge.impl() && k.width == w && k.height == h)
            return k.keyed;
    ++gKeyFacesDrawn;
    auto context = platform::GraphicsContext::createBitmap(w, h, 1);
    platform::Rect whole(0, 0, w, h);
    context->drawImage(face, whole);
    context->drawImage(badge, whole);
    auto keyed = context->takeImage();
    // Drops the picture drawn longest ago. Being found again does not move an entry back, so this
    // goes by age, not by last use.
    if (kept.size() >= kKeptKeyFaces)
        kept.erase(kept.begin());
    kept.push_back({face, badge, keyed, w, h});
    return keyed;
}
}  // namespace

std::uint64_t PlayingCard::keyFacesDrawn() {
    return gKeyFacesDrawn;
}

void PlayingCard::makeKeyCard() {
    if (front_) {
        // The badge goes over the plain face, never over what the front shows now: a face keyed
        // twice is the face keyed once.
        int s = static_cast<int>(platform::DeviceProfile::current().scale);
        // The front's own size is used, not cardSize(), so a rescaled card gets a picture that
        // fits it: 100 x 150 at scale 2 is drawn at 200 x 300.
        auto size = front_->bounds().size;
        front_->setContents(keyFaceOf(GetCGImageNamed(cardPngForSerialNumber(serialNumber())),
                                      GetCGImageNamed("key.png"), static_cast<int>(size.width * s),
                                      static_cast<int>(size.height * s)));
    }
    keyCard_ = true;
}
