// AbstractCheckButton: a two-state widget drawn from up to five sprites (box, pressed box, check
// mark, disabled box, disabled check mark), fitted to the content size before drawing. CheckBox
// flips its state at the end of a touch released on it and reports the new state. The sprites are
// protected children.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/ui/Widget.h"

namespace engine {
class Sprite;
}

namespace engine::ui {

// Holds the drawing and the state but cannot be created by itself; a subclass decides when a touch
// changes the state and whom to tell.
class AbstractCheckButton : public Widget {
  public:
    bool init() override;
    virtual bool initWithTextures(const std::string& backGround, const std::string& backGroundSelected,
                                  const std::string& cross, const std::string& backGroundDisabled,
                                  const std::string& frontCrossDisabled, TextureResType type);
    // Nothing in the base calls this, not even setSelected. The subclass must call it after a
    // change that listeners should hear about.
    virtual void notifySelectionChanged(bool selected) = 0;

    void loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGround(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void setSelected(bool selected);
    bool isSelected() const { return isSelected_; }
    float getZoomScale() const { return zoomScale_; }

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    // The accessors lend the sprites: the widget owns them as protected children, and it
    // overwrites their scale, visibility and position as its state changes.
    Sprite* getRendererBackground() const { return renderers_[kBackground]; }
    Sprite* getRendererBackgroundSelected() const { return renderers_[kBackgroundSelected]; }
    Sprite* getRendererFrontCross() const { return renderers_[kFrontCross]; }
    Sprite* getRendererBackgroundDisabled() const { return renderers_[kBackgroundDisabled]; }
    Sprite* getRendererFrontCrossDisabled() const { return renderers_[kFrontCrossDisabled]; }

  protected:
    // These values index the parallel arrays below. A new role must go before kRendererCount and
    // raise it, or the arrays will have no slot for it.
    enum Renderer : int {
        kBackground = 0,
        kBackgroundSelected = 1,
        kFrontCross = 2,
        kBackgroundDisabled = 3,
        kFrontCrossDisabled = 4,
        kRendererCount = 5
    };

    AbstractCheckButton();
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    void copySpecialProperties(Widget* model) override;
    void loadRendererTexture(int index, const std::string& name, TextureResType type);
    void fitRenderer(int index);

    // Null until initRenderer fills the slots; the other methods use them without a null test.
    std::array<Sprite*, kRendererCount> renderers_{};  // protected children
    bool isSelected_ = true;
    bool isBackgroundSelectedTextureLoaded_ = false;
    bool isBackgroundDisabledTextureLoaded_ = false;
    bool isFrontCrossDisabledTextureLoaded_ = false;
    std::array<TextureResType, kRendererCount> texTypes_{};
    // An amount added to the scale, not a factor, so its visible effect depends on the fit: 0.5
    // becomes 0.6, a growth of 20 percent, while 2.0 becomes 2.1, only 5 percent.
    float zoomScale_ = 0.1f;
    // The scale from the background's last fit, without zoom. The press-state hooks apply it to
    // the check mark too.
    float backgroundTextureScaleX_ = 1.0f;
    float backgroundTextureScaleY_ = 1.0f;
    // Starts set so that the first adaptRenderers fits every sprite. Each value is written out
    // because an omitted one would be false, and that sprite would wait for a load or resize.
    std::array<bool, kRendererCount> adaptDirty_{true, true, true, true, true};
    std::array<std::string, kRendererCount> fileNames_;
};

class CheckBox : public AbstractCheckButton {
  public:
    // The numbers are part of the interface: the general callback receives them as int, so
    // changing them would mislead its listeners.
    enum class EventType : int { SELECTED = 0, UNSELECTED = 1 };
    using ccCheckBoxCallback = std::function<void(Ref*, EventType)>;

    static CheckBox* create();
    static CheckBox* create(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled,
                            TextureResType type = TextureResType::LOCAL);

    std::string getDescription() const override { return "CheckBox"; }
    // Holds a single listener: a second call replaces the first, and an empty function removes it.
    void addEventListener(const ccCheckBoxCallback& callback) { checkBoxEventCallback_ = callback; }
    void onTouchEnded(Touch* touch, Event* event) override;
    // Public, so code that has called setSelected can announce the change itself. The argument
    // only picks the event; the stored state is neither read nor changed.
    void notifySelectionChanged(bool selected) override;

  protected:
    CheckBox() = default;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    // Runs before the general widget callback. Its Ref argument is the box itself.
    ccCheckBoxCallback checkBoxEventCallback_;
};

}  // namespace engine::ui
