// Button: the push-button widget. Three images (normal, pressed, disabled), each drawn by its own
// nine-slice sprite as one stretched quad or nine-sliced; the widget's press-state hooks switch
// between them, zooming the normal image by 0.1 while pressed when there is no pressed image.
// The renderers are protected children.
#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {
class Label;
}

namespace engine::ui {

// Forward declarations are enough here because the header handles labels and nine-slice sprites
// through pointers alone; code that calls into one of them needs its full header.
class Scale9Sprite;

class Button : public Widget {
  public:
    static Button* create();
    // One type covers the three names. To mix an image file with a frame from a sheet, use the
    // per-image loaders, which take a type each.
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "", TextureResType type = TextureResType::LOCAL);

    std::string getDescription() const override { return "Button"; }
    // Adds no step of its own to the base and takes no image names; initFromTextures is the
    // variant that receives them.
    bool init() override { return Widget::init(); }

    virtual void setScale9Enabled(bool enabled);
    virtual bool initFromTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType type);
    virtual Size getNormalTextureSize() const { return normalTextureSize_; }
    virtual Size getNormalSize() const;

    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                      TextureResType type = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    // Returns a reference to the member, so it is valid only while the button lives and shows
    // later changes; copy it to keep a value.
    const Rect& getCapInsetsNormalRenderer() const { return capInsetsNormal_; }
    bool isScale9Enabled() const { return scale9Enabled_; }
    float getZoomScale() const { return zoomScale_; }

    // The title: a label centred on the button, created by the first title operation.
    enum class TitleFontKind : int { SYSTEM = 0, TTF = 1, BMFONT = 2 };
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleFontSize(float size);
    // The size is stored as an int and widened here, so the result is a whole number: a new button
    // reports 10.0.
    float getTitleFontSize() const { return static_cast<float>(fontSize_); }
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    void setTitleFontName(const std::string& name);
    std::string getTitleFontName() const;
    // Null until a title operation has created the label, so check the pointer before using it.
    Label* getTitleRenderer() const { return titleRenderer_; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    Scale9Sprite* getRendererNormal() const { return buttonNormalRenderer_; }
    Scale9Sprite* getRendererClicked() const { return buttonClickedRenderer_; }
    Scale9Sprite* getRendererDisabled() const { return buttonDisabledRenderer_; }

  protected:
    // Construction and destruction are protected: outside code gets a button from create and lets
    // it go through its reference count, never with delete or as a local variable.
    Button();
    ~Button() override;

    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void refreshContentSize();
    // The sprite is a parameter, so the method is not tied to one of the three images; the setup
    // methods below take the loaded result for one image each.
    void loadTexture(Scale9Sprite* renderer, const std::string& name, TextureResType type);
    void setupNormalTexture(bool loaded);
    void setupPressedTexture(bool loaded);
    void setupDisabledTexture(bool loaded);
    void adaptRenderer(Scale9Sprite* renderer);
    void createTitleRendererIfNeeded();

    Scale9Sprite* buttonNormalRenderer_ = nullptr;    // protected child
    Scale9Sprite* buttonClickedRenderer_ = nullptr;   // protected child
    Scale9Sprite* buttonDisabledRenderer_ = nullptr;  // protected child
    Label* titleRenderer_ = nullptr;                  // protected child, made by the first title operation
    float zoomScale_ = 0.1f;
    bool prevIgnoreSize_ = true;
    bool scale9Enabled_ = false;
    // Insets are kept per image, since the three pictures may differ in size and border. Only the
    // normal one has a getter.
    Rect capInsetsNormal_;
    Rect capInsetsPressed_;
    Rect capInsetsDisabled_;
    Size normalTextureSize_;
    Size pressedTextureSize_;
    Size disabledTextureSize_;
    // Loaded flags start false and the dirty flags below start true: a new button has no image
    // yet, and its renderers count as not yet fitted.
    bool normalTextureLoaded_ = false;
    bool pressedTextureLoaded_ = false;
    bool disabledTextureLoaded_ = false;
    bool normalTextureAdaptDirty_ = true;
    bool pressedTextureAdaptDirty_ = true;
    bool disabledTextureAdaptDirty_ = true;
    // Name and type are stored side by side per image, because a name alone does not tell whether
    // it means a file or a sprite frame.
    std::string normalFileName_;
    std::string clickedFileName_;
    std::string disabledFileName_;
    TextureResType normalTexType_ = TextureResType::LOCAL;
    TextureResType pressedTexType_ = TextureResType::LOCAL;
    TextureResType disabledTexType_ = TextureResType::LOCAL;
    // Whole units only; the float passed to setTitleFontSize has to be converted before it can be
    // kept here.
    int fontSize_ = 10;
    TitleFontKind titleFontKind_ = TitleFontKind::SYSTEM;
    std::string fontName_;
};

}  // namespace engine::ui
