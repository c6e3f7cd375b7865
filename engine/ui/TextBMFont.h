// TextBMFont and TextAtlas: text widgets drawing with pre-rendered glyphs through a label (a
// protected child): a bitmap font (.fnt and its pages), or a character map of fixed-size cells.
// With a custom size the glyphs are stretched to the box, never re-wrapped.
#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {
class Label;
}

namespace engine::ui {

// The fitting both glyph texts share: scale the label into the widget's box and centre it.
class GlyphText : public Widget {
  public:
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    Label* getLabel() const { return labelRenderer_; }

  protected:
    void onSizeChanged() override;
    void adaptRenderers() override;
    void refit();

    Label* labelRenderer_ = nullptr;  // protected child
    bool labelRendererAdaptDirty_ = true;
};

class TextBMFont : public GlyphText {
  public:
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fntFile);

    std::string getDescription() const override { return "TextBMFont"; }
    void setFntFile(const std::string& fileName);
    void setString(const std::string& text);
    const std::string& getString() const { return stringValue_; }
    const std::string& getFntFile() const { return fntFileName_; }

  protected:
    TextBMFont() = default;
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    std::string fntFileName_;
    std::string stringValue_;
};

class TextAtlas : public GlyphText {
  public:
    static TextAtlas* create();

    std::string getDescription() const override { return "TextAtlas"; }
    // The only setter: all five values at once. The first byte of startCharMap (as a signed
    // 8-bit value, 0 when empty) is the code of the map's first cell.
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                     int itemHeight, const std::string& startCharMap);
    const std::string& getString() const { return stringValue_; }

  protected:
    TextAtlas() = default;
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    std::string stringValue_;
    std::string charMapFileName_;
    int itemWidth_ = 0;
    int itemHeight_ = 0;
    std::string startCharMap_;
};

}  // namespace engine::ui
