// LabelAtlas: a light text node over an atlas node: one quad per byte of an 8-bit text, cut from
// a character-map image of equal cells starting at a first character. The director's statistics
// (frame rate, draw calls, vertices) are three of these. The quad atlas is the atlas node's.
#pragma once

#include <string>

#include "engine/scene/AtlasNode.h"
#include "engine/scene/LabelProtocol.h"

namespace engine {

class LabelAtlas : public AtlasNode, public LabelProtocol {
  public:
    // An empty label (no texture yet), autoreleased.
    static LabelAtlas* create();
    // Null when the image cannot be loaded or the cell size is not positive.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    static LabelAtlas* create(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                              int startCharMap);

    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                        int itemHeight, int startCharMap);

    void setString(const std::string& text) override;
    const std::string& getString() const override { return string_; }
    void updateAtlasValues() override;
    void updateColor() override;
    std::string getDescription() const override;

  protected:
    std::string string_;
    int mapStartChar_ = 0;
};

}  // namespace engine
