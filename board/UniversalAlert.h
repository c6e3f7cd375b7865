// BlockAlertUniversal: one interface in front of either a block alert or an action sheet. Its
// constructors always wrap a BlockAlertView, so the sheet side is reached only by wrapping a sheet
// explicitly. Builds on BlockAlertView and BlockActionSheet. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "board/BlockActionSheet.h"
#include "board/BlockAlertView.h"

class BlockAlertUniversal {
  public:
    using Handler = std::function<void()>;
    using Wrapped = std::variant<std::shared_ptr<BlockAlertView>, std::shared_ptr<BlockActionSheet>>;

    static std::shared_ptr<BlockAlertUniversal> alertWithTitle(std::optional<std::string> title,
                                                               std::optional<std::string> message,
                                                               const platform::Image& image = {});
    explicit BlockAlertUniversal(Wrapped wrapped) : blockAlert_(std::move(wrapped)) {}

    // A sheet is shown with showInView, an alert with show.
    void showInView();
    void setCancelButtonWithTitle(const std::string& title, Handler block);
    void setDestructiveButtonWithTitle(const std::string& title, Handler block);
    void addButtonWithTitle(const std::string& title, Handler block);
    // The index places the button on a sheet; an alert has no positions, so it appends there.
    void setCancelButtonWithTitle(const std::string& title, int index, Handler block);
    void setDestructiveButtonWithTitle(const std::string& title, int index, Handler block);
    void addButtonWithTitle(const std::string& title, int index, Handler block);
    // A movie entry on an alert; a sheet has none.
    void addVideo(std::shared_ptr<MoviePlayer> player, Handler block);

    const Wrapped& alertView() const { return blockAlert_; }
    std::shared_ptr<BlockAlertView> blockAlertView() const;

  private:
    Wrapped blockAlert_;
};
