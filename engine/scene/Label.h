// Label: the engine's text node. It draws a UTF-8 text in one of four font kinds: TrueType (glyphs
// rendered on demand into a shared glyph atlas), bitmap font (.fnt), character map (equal cells of
// an image), or system font (the whole text rendered by the platform text renderer into one
// texture shown by a sprite). For the three atlas kinds the label lays its letters out (lines,
// alignment, overflow; LabelLayout.cpp) and writes one quad per visible letter into one sprite
// batch node per atlas page, drawn with one command; letters can be asked for as sprites.
// Setters only mark the content dirty: the layout runs on the next visit or size query.
// Holds one reference to its atlas (given back to GlyphAtlasCache), retains its batch nodes, its
// template letter and its system-font sprites. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/platform/Device.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/scene/Font.h"
#include "engine/scene/LabelProtocol.h"
#include "engine/scene/Node.h"
#include "engine/scene/Protocols.h"
#include "engine/scene/Sprite.h"

namespace engine {

class DrawNode;
class EventListenerCustom;
class FontAtlas;
class SpriteBatchNode;
class Texture2D;

enum class TextEffect { NORMAL = 0, OUTLINE, SHADOW, GLOW, ITALICS, BOLD, UNDERLINE, STRIKETHROUGH, ALL };

// One requested letter of a label: a sprite sharing the quad of its batch node's atlas. It draws
// nothing itself; moving or recolouring it rewrites that quad.
class LabelLetter : public Sprite {
  public:
    static LabelLetter* create();
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    ~LabelLetter() override;

    void setVisible(bool visible) override;
    bool isVisible() const override { return letterVisible_; }
    void draw(Renderer*, const Mat4&, uint32_t) override {}
    void updateTransform() override;
    void updateColor() override;
    // Keeps the batch node (and so the atlas its quad is written to) alive while set: a letter
    // handed out by getLetter may outlive the label's pages.
    void setBatchNode(SpriteBatchNode* batchNode) override;

  private:
    bool letterVisible_ = true;
    RefPtr<SpriteBatchNode> batchHold_;
};

class Label : public Node, public LabelProtocol, public BlendProtocol {
  public:
    enum class FontKind { TTF = 0, BMFONT = 1, CHARMAP = 2, SYSTEM = 3 };
    enum class Overflow { NONE = 0, CLAMP = 1, SHRINK = 2, RESIZE_HEIGHT = 3 };

    struct PlacedLetter {
        char16_t code = 0;
        bool valid = false;
        float x = 0, y = 0;  // top-left of the letter from the line origin, points
        int atlasIndex = -1;
        int lineIndex = 0;
    };

    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null when the font cannot be loaded.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO,
                                TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const TrueTypeConfig& config, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithBMFont(const std::string& fntFile, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& plistFile);
    static Label* createWithCharMap(const std::string& imageFile, int itemWidth, int itemHeight,
                                    int startChar);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar);

    explicit Label(TextHAlignment hAlignment = TextHAlignment::LEFT,
                   TextVAlignment vAlignment = TextVAlignment::TOP);
    ~Label() override;

    // ---- Fonts ----
    virtual bool setTTFConfig(const TrueTypeConfig& config) { return setTrueTypeConfig(config); }
    virtual bool setTrueTypeConfig(const TrueTypeConfig& config);
    virtual const TrueTypeConfig& getTrueTypeConfig() const { return ttfConfig_; }
    virtual bool setBitmapFontFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO,
                                   float fontSize = 0);
    virtual bool setCharMap(const std::string& imageFile, int itemWidth, int itemHeight, int startChar);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startChar);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& name);
    virtual const std::string& getSystemFontName() const { return systemFont_; }
    virtual void setSystemFontSize(float size);
    virtual float getSystemFontSize() const { return systemFontSize_; }
    virtual void markSystemFontDirty() { systemFontDirty_ = true; }
    // Takes over one reference to atlas (given back when the label lets go of it).
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return fontAtlas_; }
    FontKind getFontKind() const { return currentLabelType_; }
    virtual void setTextRenderStyle(const TextRenderStyle& style);

    // ---- Text and layout parameters ----
    void setString(const std::string& text) override;
    const std::string& getString() const override { return utf8Text_; }
    int getStringLength() const { return static_cast<int>(utf16Text_.size()); }
    int getStringNumLines();
    void setDimensions(float width, float height);
    Size getDimensions() const { return Size(labelWidth_, labelHeight_); }
    void setWidth(float width) { setDimensions(width, labelHeight_); }
    void setHeight(float height) { setDimensions(labelWidth_, height); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, vAlignment_); }
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, vAlignment_); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(hAlignment_, v); }
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return maxLineWidth_; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace) { setWrapByCharacter(breakWithoutSpace); }
    void setWrapByCharacter(bool byCharacter);
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return enableWrap_; }
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return overflow_; }
    void setLineHeight(float height);
    float getLineHeight() const;
    void setLineSpacing(float spacing);
    float getLineSpacing() const { return lineSpacing_; }
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return additionalKerning_; }
    void setClipMarginEnabled(bool enabled) { clipEnabled_ = enabled; }
    bool isClipMarginEnabled() const { return clipEnabled_; }
    // Sets the line height as the layout sees it (shrink-to-fit scales it for a try).
    void changeLineHeight(float height);
    void restoreFontSize();
    float getRenderingFontSize() const;
    float getBMFontSize() const { return bmFontSize_; }
    const std::string& getBMFontFilePath() const { return bmFontPath_; }

    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }

    // ---- Effects ----
    virtual void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255),
                              const Size& offset = Size(2, -2), int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    void enableItalics();
    void enableBold();
    void enableUnderline();
    void enableStrikethrough();
    virtual void disableEffect() { disableEffect(TextEffect::ALL); }
    virtual void disableEffect(TextEffect effect);
    TextEffect getLabelEffectType() const { return currLabelEffect_; }
    const Color4F& getEffectColor() const { return effectColorF_; }
    bool isShadowEnabled() const { return shadowEnabled_; }
    const Color4F& getShadowColor() const { return shadowColor4F_; }
    const Size& getShadowOffset() const { return shadowOffset_; }
    float getShadowBlurRadius() const { return shadowBlurRadius_; }
    float getOutlineSize() const { return outlineSize_; }
    float getAdditionalKerningForBold() const { return additionalKerning_; }
    DrawNode* getUnderlineNode() const { return underlineNode_; }

    // ---- Letters, drawing and state ----
    virtual Sprite* getLetter(int letterIndex);
    virtual void rebuildContent();
    virtual bool layOutLetters();
    virtual void chooseShaderProgram();
    const BlendFunc& getBlendFunc() const override { return blendFunc_; }
    void setBlendFunc(const BlendFunc& blendFunc) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return isOpacityModifyRGB_; }
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateColor() override;
    void setCameraMask(uint16_t mask, bool applyChildren = true) override;
    void setGlobalZOrder(float globalZOrder) override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    std::string getDescription() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Read access for tests and widgets.
    int getNumberOfLines() const { return numberOfLines_; }
    float getTextDesiredHeight() const { return textDesiredHeight_; }
    const std::vector<float>& getLineWidths() const { return linesWidth_; }
    const std::vector<float>& getLineOffsetsX() const { return linesOffsetX_; }
    float getLetterOffsetY() const { return letterOffsetY_; }
    int getLengthOfString() const { return lengthOfString_; }
    const std::vector<PlacedLetter>& getPlacedLetters() const { return lettersInfo_; }
    const std::vector<SpriteBatchNode*>& getBatchNodes() const { return batchNodes_; }
    Sprite* getTextSprite() const { return textSprite_; }
    Sprite* getShadowSprite() const { return shadowNode_; }
    bool isContentDirty() const { return contentDirty_; }

  protected:
    void reset();
    bool applyTrueTypeConfig(const TrueTypeConfig& config);
    void releaseAtlas();
    // Takes every letter sprite off the label's batch nodes (their quads are the label's to write).
    void detachLetters();
    std::string systemFontText() const;
    void createSpriteForSystemFont(const TextRenderStyle& style);
    void createShadowSpriteForSystemFont(const TextRenderStyle& style);
    void updateShaderUniforms();
    void onDraw(const Mat4& transform, bool transformUpdated);
    void drawAllQuads();
    void recordLetterInfo(const Vec2& point, char16_t code, int letterIndex, int lineIndex);
    void recordPlaceholderInfo(int letterIndex, char16_t code);
    void updateBMFontScale();
    void scaleFontDown(float fontSize);
    void shrinkFontToFit(const std::function<bool()>& tooBig);
    bool isVerticalClamp() const;
    bool isHorizontalClamp();

    // Layout (LabelLayout.cpp).
    using TokenLength = std::function<int(const std::u16string&, int, int)>;
    bool layOutLines(const TokenLength& tokenLength);
    bool wrapLinesByWord();
    bool wrapLinesByCharacter();
    int nextWordLength(const std::u16string& text, int start, int length) const;
    int nextCharacterLength(const std::u16string&, int, int) const { return 1; }
    void computeLineOffsets();
    bool updateQuads();
    void updateLetterSprites();
    float letterScale() const;
    bool glyphFor(char16_t code, GlyphDefinition& out) const;

    FontKind currentLabelType_ = FontKind::SYSTEM;
    bool contentDirty_ = false;
    std::u16string utf16Text_;
    std::string utf8Text_;
    int numberOfLines_ = 0;
    std::string bmFontPath_;
    TrueTypeConfig ttfConfig_;
    float outlineSize_ = 0;
    bool systemFontDirty_ = false;
    std::string systemFont_ = "Helvetica";
    float systemFontSize_ = 12;
    Sprite* textSprite_ = nullptr;              // retained
    Sprite* shadowNode_ = nullptr;              // retained
    FontAtlas* fontAtlas_ = nullptr;            // one reference
    std::vector<SpriteBatchNode*> batchNodes_;  // retained
    std::vector<PlacedLetter> lettersInfo_;
    Sprite* reusedLetter_ = nullptr;  // retained
    Rect reusedRect_;
    int lengthOfString_ = 0;
    float lineHeight_ = 0;
    float lineSpacing_ = 0;
    float additionalKerning_ = 0;
    int* horizontalKernings_ = nullptr;  // owned array
    bool lineBreakWithoutSpaces_ = false;
    float maxLineWidth_ = 0;
    Size labelDimensions_;
    float labelWidth_ = 0;
    float labelHeight_ = 0;
    TextHAlignment hAlignment_ = TextHAlignment::LEFT;
    TextVAlignment vAlignment_ = TextVAlignment::TOP;
    float textDesiredHeight_ = 0;
    std::vector<float> linesWidth_;
    std::vector<float> linesOffsetX_;
    float letterOffsetY_ = 0;
    float tailoredTopY_ = 0;
    float tailoredBottomY_ = 0;
    TextEffect currLabelEffect_ = TextEffect::NORMAL;
    Color4F effectColorF_ = Color4F(0, 0, 0, 1);
    Color4B textColor_ = Color4B(255, 255, 255, 255);
    Color4F textColorF_ = Color4F(1, 1, 1, 1);
    QuadCommand quadCommand_;
    CustomCommand customCommand_;
    Mat4 shadowTransform_;
    Mat4 drawTransform_;  // the transform of the queued custom command
    GLint uniformEffectColor_ = -1;
    GLint uniformTextColor_ = -1;
    bool useDistanceField_ = false;
    bool useA8Shader_ = false;
    bool shadowDirty_ = false;
    bool shadowEnabled_ = false;
    Size shadowOffset_;
    Color4F shadowColor4F_;
    Color3B shadowColor3B_;
    uint8_t shadowOpacity_ = 0;
    float shadowBlurRadius_ = 0;
    bool clipEnabled_ = false;
    bool blendFuncDirty_ = false;
    BlendFunc blendFunc_ = BlendFunc::ALPHA_PREMULTIPLIED;
    bool insideBounds_ = true;
    bool isOpacityModifyRGB_ = false;
    std::unordered_map<int, LabelLetter*> letters_;        // children of the label
    EventListenerCustom* purgeTextureListener_ = nullptr;  // retained
    EventListenerCustom* resetTextureListener_ = nullptr;  // retained
    bool enableWrap_ = true;
    float bmFontSize_ = -1;
    float bmfontScale_ = 1;
    Overflow overflow_ = Overflow::NONE;
    float originalFontSize_ = 0;
    bool boldEnabled_ = false;
    DrawNode* underlineNode_ = nullptr;  // child
    bool strikethroughEnabled_ = false;
};

}  // namespace engine
