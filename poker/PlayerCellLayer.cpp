/*
 * Keeps what one seat card shows as plain fields and hands them to the panel artwork when the
 * layer is drawn. A seat record fills the fields in one go, and later calls change single parts
 * such as the status, the seat mark or the hand's result. Setters that change the picture end in
 * redraw(), which counts the change and marks the layer, so nothing is painted until drawInContext
 * copies the fields out. Background, result and mark images are loaded by name and kept until
 * another name is asked for. The money formatter is shared by all cells.
 */
#include "poker/PlayerCellLayer.h"

#include "artwork/StyleKitMenu.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "table/VUZAudioController.h"

namespace {

constexpr const char* kWoodBack = "ip_woodback.png";
constexpr const char* kCircuitBack = "ip_circuit.png";
constexpr const char* kGreenGame = "ip_greengame.png";
constexpr const char* kRedGame = "ip_redgame.png";
constexpr const char* kDealerMark = "ip_d.png";
constexpr const char* kBigBlindMark = "ip_b.png";
constexpr const char* kSmallBlindMark = "ip_s.png";

// Built at the first call, so it can be used whatever order static objects start in. The reference
// lets setCashFormatter replace the one formatter in place.
PlayerCell::CashFormatter& cashFormatter() {
    static PlayerCell::CashFormatter formatter;
    return formatter;
}

}  // namespace

// The dealer mark is loaded here but stays unseen, as blindsOpacity_ starts at 0 until
// setDealerState raises it.
PlayerCell::PlayerCell() : yellowMoney_(SharedYellowColor()) {
    playerAvatar_ = defaultAvatar();
    setBackBoard(kWoodBack);
    setResultImage(kGreenGame);
    setBlindsImage(kDealerMark);
}

PlayerCell::~PlayerCell() = default;

void PlayerCell::setCashFormatter(CashFormatter formatter) {
    cashFormatter() = std::move(formatter);
}

std::string PlayerCell::cashString(std::int64_t amount) {
    // An empty std::function throws when called, hence the test before it.
    return cashFormatter() ? cashFormatter()(amount) : CashString(amount);
}

platform::Image PlayerCell::defaultAvatar() {
    return UserInfo::defaultAvatar();
}

void PlayerCell::setDefaultAvatar(std::optional<platform::Image> avatar) {
    UserInfo::setDefaultAvatar(std::move(avatar));
}

int PlayerCell::xpForLevel(int level) {
    return PokerBank::xpForLevel(level);
}

void PlayerCell::redraw() {
    ++redraws_;
    setNeedsDisplay();
}

// Reloads only when the name differs from the last one asked for. It doesn't mark the cell for
// display, so the caller must redraw; the two setters below work the same way.
void PlayerCell::setBackBoard(const std::string& name) {
    if (name != backBoardName_) {
        backBoardName_ = name;
        backBoard_ = GetCGImageNamed(name);
    }
}

void PlayerCell::setResultImage(const std::string& name) {
    if (name != resultName_) {
        resultName_ = name;
        resultImage_ = GetCGImageNamed(name);
    }
}

void PlayerCell::setBlindsImage(const std::string& name) {
    if (name != blindsName_) {
        blindsName_ = name;
        blindsImage_ = GetCGImageNamed(name);
    }
}

void PlayerCell::setInfo(const UserInfo& info) {
    info_ = info;
    name_ = info.value("fbname");
    if (const platform::Image& avatar = info.avatar())
        playerAvatar_ = platform::DeviceProfile::current().isTablet() ? avatar : ScaleImageBy(avatar, 0.4);
    else
        playerAvatar_ = defaultAvatar();
    status_ = "Ready!";
    backBoardOpacity_ = 1;
    yellowMoney_ = SharedGreenColor();

    const std::int64_t money = info.money();
    // With a buy-in the card shows the stake at the table in green; otherwise it shows the whole
    // money in yellow, and only there can 0 turn the status to "BUST!!".
    if (info.useBuyIn) {
        const std::string buyIn = cashString(info.buyIn);
        if (buyIn != money_) {
            money_ = buyIn;
            yellowMoney_ = SharedGreenColor();
        }
    } else {
        money_ = cashString(money);
        yellowMoney_ = SharedYellowColor();
        if (money == 0)
            status_ = "BUST!!";
    }
    // A saturating difference: a stored money text near the 64-bit ends must not overflow.
    std::int64_t result = money;
    // With a buy-in the result is money less buy-in: 1500 with a buy-in of 1000 gives 500.
    // Overflow needs opposite signs, so the buy-in's sign tells which end was passed.
    if (info.useBuyIn && __builtin_sub_overflow(money, info.buyIn, &result))
        result = info.buyIn > 0 ? INT64_MIN : INT64_MAX;
    resultsMoney_ = cashString(result);
    // The result text is ready but hidden until showGameUpdateWith or hideGameUpdate(false) shows
    // it.
    resultsOpacity_ = 0;
    setBackBoard(info.isAI ? kCircuitBack : kWoodBack);
    redraw();
}

std::map<std::string, std::string> PlayerCell::getInfo() const {
    return info_ ? info_->info : std::map<std::string, std::string>{};
}

void PlayerCell::setStatusText(const std::string& text) {
    if (text == status_)
        return;
    status_ = text;
    if (text == "Fold" || text == "BROKE") {
        backBoardOpacity_ = 0.5;
        resultsOpacity_ = 0;
        if (platform::DeviceProfile::current().isTablet()) {
            scale_ = 0.75;
            scaled_ = true;
        } else {
            scale_ = 1.0;
        }
        yellowMoney_ = SharedSlotColor();
    } else {
        // Only the background comes back here. A shrunk cell keeps its scale until resetScaled,
        // and the money its colour until setInfo.
        backBoardOpacity_ = 1;
    }
    redraw();
}

void PlayerCell::setAvatarCGImage(const platform::Image& image) {
    playerAvatar_ = platform::DeviceProfile::current().isTablet() ? image : ScaleImageBy(image, 0.5);
    // resetScaled redraws too, so a shrunk cell counts two redraws for one new picture.
    if (scaled_)
        resetScaled();
    redraw();
}

void PlayerCell::resetScaled() {
    if (!scaled_)
        return;
    scale_ = 1.0;
    scaled_ = false;
    redraw();
}

void PlayerCell::setDealerState(int state) {
    switch (state) {
        case kDealer:
            setBlindsImage(kDealerMark);
            blindsOpacity_ = 1;
            break;
        case kBigBlind:
            setBlindsImage(kBigBlindMark);
            blindsOpacity_ = 1;
            break;
        case kSmallBlind:
            setBlindsImage(kSmallBlindMark);
            blindsOpacity_ = 1;
            break;
        default:
            // Hides by opacity alone; the last mark's image and name stay loaded.
            blindsOpacity_ = 0;
            break;
    }
    redraw();
}

void PlayerCell::showGameUpdateWith(std::int64_t amount) {
    setResultImage(amount < 0 ? kRedGame : kGreenGame);
    resultsOpacity_ = 1;
    const std::string cash = cashString(amount);
    // Zero gets the green picture but no "+".
    resultsMoney_ = amount > 0 ? "+" + cash : cash;
    redraw();
}

void PlayerCell::hideGameUpdate(bool hide) {
    resultsOpacity_ = hide ? 0 : 1;
    redraw();
}

void PlayerCell::setTimerTo(int seconds) {
    seconds_ = seconds;
    borderPulse_ = 8;
    pulseAtLeast_ = 2;
    VUZAudioController::sharedInstance().playTitle("Heartbeat");
}

void PlayerCell::hideTimer(bool) {
    borderPulse_ = 0;
    pulseAtLeast_ = 0;
}

// Counts down and wraps: after 0 the next tick gives -1, which becomes 99, so the handler hears 95
// five ticks after it heard 0. The handler runs before the wrap and the pulse checks, so those see
// any seconds_ it sets through setTimerTo.
void PlayerCell::secondTimer() {
    ++justSeconds_;
    if (!timerHidden_) {
        --seconds_;
        if ((seconds_ == 10 || seconds_ == 5 || seconds_ == 0 || seconds_ == 95) && timerOver_)
            timerOver_(seconds_);
    }
    if (seconds_ < 0)
        seconds_ = 99;
    if (seconds_ == 10) {
        borderPulse_ = 8;
        pulseAtLeast_ = 20;
    } else if (seconds_ == 20) {
        borderPulse_ = 8;
        pulseAtLeast_ = 5;
    }
    redraw();
}

void PlayerCell::setFame() {
    if (!info_)
        return;
    // Text that doesn't parse counts as 0. The clamp comes before the narrowing cast, so a parsed
    // 3000000000 is stored as 2147483647 instead of a changed number.
    const auto fame = ParseMoneyText(info_->value("fame")).value_or(0);
    info_->info["fame"] =
        std::to_string(static_cast<int>(std::clamp<std::int64_t>(fame, INT32_MIN, INT32_MAX)));
}

// Afterwards getInfo answers an empty map and setFame does nothing, while the name, money and
// pictures already copied into the cell stay.
void PlayerCell::invalidate() {
    platform::RunLoop::main().cancelAllPerforms(this);
    info_.reset();
}

void PlayerCell::drawInContext(platform::GraphicsContext& context) {
    VUZLayer::drawInContext(context);
    StyleKitMenu::PlayerCell cell;
    cell.yellowMoneyColor = yellowMoney_;
    cell.avatar = playerAvatar_;
    cell.backboard = backBoard_;
    cell.result = resultImage_;
    cell.blinds = blindsImage_;
    cell.blindsOpacity = blindsOpacity_;
    cell.name = name_;
    cell.status = status_;
    cell.yellowMoney = money_;
    cell.resultsMoney = resultsMoney_;
    cell.resultsOpacity = resultsOpacity_;
    cell.boardOpacity = backBoardOpacity_;
    cell.frameScale = scale_;

    context.save();
    // The artwork calls are passed no context, so this one is made current around them; the pop
    // and restore below must stay paired with the push and save.
    platform::pushCurrentContext(&context);
    if (platform::DeviceProfile::current().isTablet())
        StyleKitMenu::drawPlayerCellWithFrame(bounds(), StyleKitResizingBehavior::AspectFit, cell);
    else
        StyleKitMenu::drawPlayerCellPhoneWithFrame(bounds(), StyleKitResizingBehavior::AspectFit, cell);
    platform::popCurrentContext();
    context.restore();
}

void PlayerCell::copyFieldsFrom(const VUZLayer& other) {
    VUZLayer::copyFieldsFrom(other);
    // A source of another layer type gives only the base fields. The countdown, its handler and
    // the redraw count are not copied, so the copy keeps its own.
    auto* cell = dynamic_cast<const PlayerCell*>(&other);
    if (!cell)
        return;
    info_ = cell->info_;
    scaled_ = cell->scaled_;
    scale_ = cell->scale_;
    name_ = cell->name_;
    status_ = cell->status_;
    money_ = cell->money_;
    resultsMoney_ = cell->resultsMoney_;
    backBoardOpacity_ = cell->backBoardOpacity_;
    resultsOpacity_ = cell->resultsOpacity_;
    blindsOpacity_ = cell->blindsOpacity_;
    yellowMoney_ = cell->yellowMoney_;
    playerAvatar_ = cell->playerAvatar_;
    resultImage_ = cell->resultImage_;
    backBoard_ = cell->backBoard_;
    blindsImage_ = cell->blindsImage_;
    // The names go along with their images, or the setters' name check would skip a needed load or
    // repeat one.
    backBoardName_ = cell->backBoardName_;
    resultName_ = cell->resultName_;
    blindsName_ = cell->blindsName_;
    sortValue_ = cell->sortValue_;
}
