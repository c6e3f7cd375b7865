// ImageView: one image from a file or a sprite-sheet frame, drawn by a nine-slice sprite as one
// stretched quad or, with nine-slice on, sliced by cap insets. The renderer is a protected child.
#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine::ui {

class Scale9Sprite;

class ImageView : public Widget {
  public:
    static ImageView* create();
    static ImageView* create(const std::string& file, TextureResType type = TextureResType::LOCAL);

    std::string getDescription() const override { return "ImageView"; }
    bool init() override;
    virtual bool initFromTexture(const std::string& file, TextureResType type);

    void loadTexture(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    const std::string& getTextureFile() const { return textureFile_; }

    void setGLProgram(GLProgram* program) override;
    void setGLProgramState(GLProgramState* state) override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return imageTextureSize_; }

  protected:
    ImageView() = default;
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void setupTexture();

    bool scale9Enabled_ = false;
    bool prevIgnoreSize_ = true;
    Rect capInsets_;
    Scale9Sprite* imageRenderer_ = nullptr;  // protected child
    TextureResType imageTexType_ = TextureResType::LOCAL;
    Size imageTextureSize_;
    bool imageRendererAdaptDirty_ = true;
    std::string textureFile_;
};

}  // namespace engine::ui
