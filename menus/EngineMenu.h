// The menu scene's engine side: MenuNode over the engine's nodes and widgets, and MenuEngine over
// the director, the layout loader, the sprite-frame cache and one menu layer that owns every
// panel. Text nodes are set through the engine's label protocol. Main thread only.
#pragma once

#include <array>
#include <functional>

#include "menus/MenuInterfaces.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine

namespace menus {

// Holds one reference to its node for as long as it lives.
class EngineMenuNode : public MenuNode {
  public:
    explicit EngineMenuNode(engine::Node* node);
    ~EngineMenuNode() override;
    EngineMenuNode(const EngineMenuNode&) = delete;
    EngineMenuNode& operator=(const EngineMenuNode&) = delete;

    engine::Node* node() const { return node_; }

    std::shared_ptr<MenuNode> find(const std::string& name) override;
    bool isVisible() const override;
    void setVisible(bool visible) override;
    int tag() const override;
    void setTag(int tag) override;
    void setOpacity(int opacity) override;
    void setLocalZOrder(int z) override;
    void setCascadeOpacity(bool on) override;
    void setListener(Listener listener) override;
    bool isSelected() const override;
    void setSelected(bool selected) override;
    void setEnabled(bool enabled) override;
    void setText(const std::string& text) override;
    void setSpriteFrame(const std::string& frame) override;
    bool hasRunningActions() const override;
    void stopAllActions() override;
    Box boundingBox() const override;

  private:
    engine::Node* node_;
};

class EngineMenu : public MenuEngine {
  public:
    // `layer` is the menu layer panels are added to (one reference held); `showView` shows or
    // hides the GL surface over the table (the host's).
    EngineMenu(engine::Node* layer, std::function<void(bool)> showView);
    ~EngineMenu() override;

    void startDirector() override;
    void stopDirector() override;
    void showGLView(bool shown) override;
    std::shared_ptr<MenuNode> loadPanel(const std::string& file) override;
    void addPanel(const std::shared_ptr<MenuNode>& panel) override;
    void removePanel(const std::shared_ptr<MenuNode>& panel) override;
    void scalePanel(MenuNode& panel, FitBasis basis, float factor) override;
    void centerPanel(MenuNode& panel) override;
    void fadeIn(MenuNode& node, double seconds, std::function<void()> done) override;
    void pulse(MenuNode& node) override;
    void celebrate(MenuNode& node, double delay) override;
    bool hasSpriteFrame(const std::string& name) const override;
    bool isTablet() const override;
    void fillGameList(MenuNode& list, const std::vector<GameListItem>& items, int highlight,
                      MenuNode::Listener favourite) override;
    void fillWallpaperPicker(MenuNode& list, const std::vector<std::string>& names, int highlighted) override;
    std::shared_ptr<MenuNode> listItem(MenuNode& list, int i) override;
    void highlightListItem(MenuNode& item, bool wallpaper) override;
    void setRulesText(MenuNode& page, const std::string& text) override;
    void destroyLoader() override;
    void stackRows(MenuNode& panel, const std::vector<std::vector<std::string>>& rows,
                   const std::vector<std::string>& keptPlaces) override;

    // The panel's extent from its children's boxes, at scale 1 (the panel is left at scale 1).
    static std::array<float, 2> measurePanel(engine::Node& panel);

    // Starts decoding the menus' sprite sheets on the texture cache's loader thread, so the first
    // menu finds them ready or waits only for what is left.
    static void preloadSheets();

  private:
    // Loads the menus' sprite sheets the first time a panel or a frame is asked for.
    static void loadSheets();
    engine::Sprite* highlight(bool wallpaper);

    engine::Node* layer_;
    std::function<void(bool)> showView_;
    engine::Sprite* gameHighlight_ = nullptr;       // one reference held
    engine::Sprite* wallpaperHighlight_ = nullptr;  // one reference held
};

}  // namespace menus
