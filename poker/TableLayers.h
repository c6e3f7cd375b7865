// The small text layers of the hold'em table: the speech bubble beside a seat's card, the banner
// in the middle of the table and the pot amount. Each is a menu bit that keeps one text and draws
// it with the table's vector artwork on display. Depends on table/ and artwork/. Main thread;
// owned by their superlayer like every table layer. None of them takes touches.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "table/Bit.h"

// What a seat just did, next to its card. Made with the placeholder "Hello", which draws nothing
// at all, and given a real text when the action has one.
class SpeechBubble : public MenuBit {
  public:
    static constexpr const char* kPlaceholder = "Hello";
    const char* className() const override { return "SpeechBubble"; }

    // Frame = bounds, then centred on position; contents scale of the screen; tag 11; added on top
    // of the superlayer (none: not added) and marked for display.
    static std::shared_ptr<SpeechBubble> speechBubbleInSuperLayer(
        const std::shared_ptr<platform::Layer>& superlayer, const std::string& text, platform::Rect bounds,
        platform::Point position);
    const std::string& text() const { return str_; }
    // Copies the text and redraws.
    void setChat(const std::string& text);

    bool containsPoint(platform::Point) const override { return false; }
    void drawInContext(platform::GraphicsContext& context) override;

  protected:
    std::shared_ptr<VUZLayer> newInstance() const override { return std::make_shared<SpeechBubble>(); }
    void copyFieldsFrom(const VUZLayer& other) override;

  private:
    std::string str_;
};

// The banner in the middle of the table (table buy-in, the winning hand).
class BannerCode : public MenuBit {
  public:
    const char* className() const override { return "BannerCode"; }
    static std::shared_ptr<BannerCode> bannerCodeInSuperLayer(
        const std::shared_ptr<platform::Layer>& superlayer, const std::string& text, platform::Rect bounds,
        platform::Point position);
    const std::string& text() const { return str_; }

    bool containsPoint(platform::Point) const override { return false; }
    void drawInContext(platform::GraphicsContext& context) override;

  protected:
    std::shared_ptr<VUZLayer> newInstance() const override { return std::make_shared<BannerCode>(); }
    void copyFieldsFrom(const VUZLayer& other) override;

  private:
    std::string str_;
};

// The pot amount.
class PotCode : public MenuBit {
  public:
    const char* className() const override { return "PotCode"; }
    // Same placement rules as the banner's factory (and the same name, as the table calls it).
    static std::shared_ptr<PotCode> bannerCodeInSuperLayer(const std::shared_ptr<platform::Layer>& superlayer,
                                                           const std::string& text, platform::Rect bounds,
                                                           platform::Point position);
    static std::shared_ptr<PotCode> potCodeInSuperLayer(const std::shared_ptr<platform::Layer>& superlayer,
                                                        const std::string& text, platform::Rect bounds,
                                                        platform::Point position) {
        return bannerCodeInSuperLayer(superlayer, text, bounds, position);
    }
    const std::string& text() const { return str_; }
    // Copies the text only: the table sends the redraw (setNeedsDisplay) itself.
    void setPot(const std::string& text) { str_ = text; }

    bool containsPoint(platform::Point) const override { return false; }
    void drawInContext(platform::GraphicsContext& context) override;

  protected:
    std::shared_ptr<VUZLayer> newInstance() const override { return std::make_shared<PotCode>(); }
    void copyFieldsFrom(const VUZLayer& other) override;

  private:
    std::string str_;
};
