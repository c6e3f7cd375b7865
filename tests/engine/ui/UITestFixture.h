// Shared set-up of the widget tests: a fresh director per test, and a bare container that hands
// its children to a layout manager the way a layout does.
#pragma once

#include "engine/ui/LayoutManager.h"
#include "engine/ui/Widget.h"
#include "tests/engine/scene/SceneTestFixture.h"

namespace engine::testing {

class ManagedBox : public ui::Widget, public ui::LayoutProtocol {
  public:
    static ManagedBox* create(const Size& size) {
        auto* box = new ManagedBox();
        box->init();
        box->ignoreContentAdaptWithSize(false);
        box->setContentSize(size);
        box->autorelease();
        return box;
    }
    Size getLayoutContentSize() const override { return getContentSize(); }
    Vector<Node*> getLayoutElements() const override { return getChildren(); }
};

// A widget whose renderer has a fixed natural size, and which counts its size changes.
class SizedWidget : public ui::Widget {
  public:
    static SizedWidget* create(const Size& rendererSize) {
        auto* widget = new SizedWidget();
        widget->rendererSize_ = rendererSize;
        widget->init();
        widget->autorelease();
        return widget;
    }
    Size getVirtualRendererSize() const override { return rendererSize_; }
    int sizeChanges = 0;
    int adaptCalls = 0;
    std::vector<std::string> hooks;

  protected:
    void onSizeChanged() override {
        ++sizeChanges;
        Widget::onSizeChanged();
    }
    void adaptRenderers() override { ++adaptCalls; }
    void onPressStateChangedToNormal() override { hooks.push_back("normal"); }
    void onPressStateChangedToPressed() override { hooks.push_back("pressed"); }
    void onPressStateChangedToDisabled() override { hooks.push_back("disabled"); }

  private:
    Size rendererSize_;
};

}  // namespace engine::testing
