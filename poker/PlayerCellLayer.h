// PlayerCell: the card of one poker seat (avatar, name, money, status line, dealer or blind mark,
// result of the last hand, wood or circuit background), a table layer drawn by the panel artwork.
// The owner (the board's card list) sends it every change; the cell only stores and redraws.
// Depends on table/, artwork/ and the poker seat records. Main thread; money is 64-bit; the cell's
// turn countdown exists but, as on the original table, nothing starts its timer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "poker/PokerBank.h"
#include "table/VUZLayer.h"

class PlayerCell : public VUZLayer {
  public:
    // Seat marks of setDealerState.
    enum DealerState : int { kDealer = 0, kBigBlind = 1, kSmallBlind = 2 };

    PlayerCell();
    ~PlayerCell() override;
    const char* className() const override { return "PlayerCell"; }
    static std::shared_ptr<PlayerCell> make() { return std::make_shared<PlayerCell>(); }

    // How every cell formats money (the board installs its cashString); empty restores the
    // poker side's own, the same text (CashString).
    using CashFormatter = std::function<std::string(std::int64_t)>;
    static void setCashFormatter(CashFormatter formatter);
    static std::string cashString(std::int64_t amount);

    // The picture shown for a record without one: the seat records' default avatar. Tests may
    // install their own (null restores the default).
    static platform::Image defaultAvatar();
    static void setDefaultAvatar(std::optional<platform::Image> avatar);

    // Shows a seat record with its own picture (the default avatar when it has none).
    void setInfo(const UserInfo& info);
    // The record's info values; empty without a record.
    std::map<std::string, std::string> getInfo() const;
    const std::optional<UserInfo>& getUserInfo() const { return info_; }

    // Nothing when the status is already shown. "Fold" and "BROKE" dim the background to 0.5,
    // hide the result and, on a tablet, shrink the cell to 0.75; the money turns slot-coloured.
    void setStatusText(const std::string& text);
    void setAvatarCGImage(const platform::Image& image);
    void resetScaled();
    // kDealer, kBigBlind, kSmallBlind show their mark; any other value hides it.
    void setDealerState(int state);
    // The result of a hand: red picture for a loss, green otherwise, "+" before a gain.
    void showGameUpdateWith(std::int64_t amount);
    void hideGameUpdate(bool hide);
    void setTimerTo(int seconds);
    void hideTimer(bool ignored = true);
    // One countdown tick; the owner's timer-over handler hears 10, 5, 0 and 95 seconds left.
    void secondTimer();
    void setTimerOverHandler(std::function<void(int secondsLeft)> handler) {
        timerOver_ = std::move(handler);
    }
    void setFameProgress(float) {}
    void animateMyself() {}
    void startTimers() {}
    // Rewrites the record's "fame" as the decimal text of its integer value.
    void setFame();
    // Cancels delayed work aimed at the cell and drops the record.
    void invalidate();

    bool containsPoint(platform::Point) const override { return false; }
    void drawInContext(platform::GraphicsContext& context) override;

    // The fame a player needs to pass a level (the poker bank's curve).
    static int xpForLevel(int level);

    std::int32_t sortValue() const { return sortValue_; }
    void setSortValue(std::int32_t value) { sortValue_ = value; }

    // What the cell shows (the drawing reads these).
    const std::string& name() const { return name_; }
    const std::string& status() const { return status_; }
    const std::string& money() const { return money_; }
    const std::string& resultsMoney() const { return resultsMoney_; }
    double backBoardOpacity() const { return backBoardOpacity_; }
    double resultsOpacity() const { return resultsOpacity_; }
    double blindsOpacity() const { return blindsOpacity_; }
    const platform::Color& yellowMoney() const { return yellowMoney_; }
    bool scaled() const { return scaled_; }
    double scale() const { return scale_; }
    const std::string& backBoardName() const { return backBoardName_; }
    const std::string& resultImageName() const { return resultName_; }
    const std::string& blindsImageName() const { return blindsName_; }
    const platform::Image& playerAvatar() const { return playerAvatar_; }
    int seconds() const { return seconds_; }
    int borderPulse() const { return borderPulse_; }
    int pulseAtLeast() const { return pulseAtLeast_; }
    // Redraws so far (each change that shows marks the cell for display once).
    int redrawCount() const { return redraws_; }

  protected:
    std::shared_ptr<VUZLayer> newInstance() const override { return std::make_shared<PlayerCell>(); }
    void copyFieldsFrom(const VUZLayer& other) override;

  private:
    void redraw();
    void setBackBoard(const std::string& name);
    void setResultImage(const std::string& name);
    void setBlindsImage(const std::string& name);

    std::optional<UserInfo> info_;
    bool scaled_ = false;
    double scale_ = 1.0;
    std::string name_ = "Player";
    std::string status_ = "Ready!";
    std::string money_;
    std::string resultsMoney_;
    double backBoardOpacity_ = 1;
    double resultsOpacity_ = 0;
    double blindsOpacity_ = 0;
    platform::Color yellowMoney_;
    platform::Image playerAvatar_;
    platform::Image resultImage_;
    platform::Image backBoard_;
    platform::Image blindsImage_;
    std::string backBoardName_;
    std::string resultName_;
    std::string blindsName_;
    int seconds_ = 0;
    int borderPulse_ = 0;
    int pulseAtLeast_ = 0;
    int justSeconds_ = 0;
    bool timerHidden_ = false;
    std::int32_t sortValue_ = 0;
    std::function<void(int)> timerOver_;
    int redraws_ = 0;
};
