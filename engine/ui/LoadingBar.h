// LoadingBar: one image showing a percentage of its length, filling from the left or the right.
// Takes no touches and has no press looks. The image is a nine-slice sprite (a protected child),
// cut by its texture rectangle when nine-slice is off and resized when it is on.
#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine::ui {

class Scale9Sprite;

class LoadingBar : public Widget {
  public:
    enum class Direction : int { LEFT = 0, RIGHT = 1 };

    static LoadingBar* create();
    static LoadingBar* create(const std::string& texture, float percent = 0);

    std::string getDescription() const override { return "LoadingBar"; }

    void loadTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void setDirection(Direction direction);
    Direction getDirection() const { return direction_; }
    void setPercent(float percent);
    float getPercent() const { return percent_; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    float getTotalLength() const { return totalLength_; }
    Scale9Sprite* getBarRenderer() const { return barRenderer_; }

    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return barRendererTextureSize_; }

  protected:
    LoadingBar() = default;
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void setupTexture();
    void handleSpriteFlipX();
    void barRendererScaleChangedWithSize();
    void updateProgressBar();

    Direction direction_ = Direction::LEFT;
    float percent_ = 100.0f;
    float totalLength_ = 0;
    Scale9Sprite* barRenderer_ = nullptr;  // protected child
    TextureResType renderBarTexType_ = TextureResType::LOCAL;
    Size barRendererTextureSize_;
    bool scale9Enabled_ = false;
    bool prevIgnoreSize_ = true;
    Rect capInsets_;
    bool barRendererAdaptDirty_ = true;
    std::string textureFile_;
};

}  // namespace engine::ui
