// TabControl: shows one of several pages. Each tab pairs a header (TabHeader, a check button with
// a title) in a strip along one side with a container filling the rest; tapping a header selects
// its tab. Headers and containers are protected children; the tab records only point to them.
// A header's link back to its control is cleared when the control goes, so it never dangles.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/CheckBox.h"

namespace engine {
class Label;
}

namespace engine::ui {

class TabControl;

class TabHeader : public AbstractCheckButton {
  public:
    enum class EventType : int { SELECTED = 0, UNSELECTED = 1 };
    enum class FontType : int { SYSTEM = 0, TTF = 1, BMFONT = 2 };
    using ccTabHeaderCallback = std::function<void(int, EventType)>;

    static TabHeader* create();

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color4B& color);
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return tabLabelFontSize_; }
    void setTitleFontName(const std::string& name);
    Label* getTitleRenderer() const { return tabLabelRender_; }
    TabControl* getTabControl() const { return tabView_; }
    void notifySelectionChanged(bool selected) override;

  protected:
    friend class TabControl;
    TabHeader() = default;
    ~TabHeader() override;
    void initRenderer() override;
    void onSizeChanged() override;
    void releaseUpEvent() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void resizeToCustomSize();

    Label* tabLabelRender_ = nullptr;  // protected child
    float tabLabelFontSize_ = 12.0f;
    TabControl* tabView_ = nullptr;  // not retained; cleared by the control's destructor
    ccTabHeaderCallback tabSelectedEvent_;
    FontType fontType_ = FontType::SYSTEM;
};

class TabControl : public Widget {
  public:
    enum class Dock : int { TOP = 0, LEFT = 1, BOTTOM = 2, RIGHT = 3 };
    enum class EventType : int { SELECTION_CHANGED = 0 };
    using ccTabControlCallback = std::function<void(int, EventType)>;

    static TabControl* create();

    void insertTab(int index, TabHeader* header, Node* container);
    void setSelectTab(int index);
    int getSelectedTabIndex() const;
    size_t getTabCount() const { return tabItems_.size(); }
    TabHeader* getTabHeader(int index) const;
    Node* getTabContainer(int index) const;
    int indexOfTabHeader(const TabHeader* header) const;
    void setHeaderWidth(float width);
    int getHeaderWidth() const { return headerWidth_; }
    void setHeaderHeight(float height);
    int getHeaderHeight() const { return headerHeight_; }
    void setHeaderDockPlace(Dock dock);
    Dock getHeaderDockPlace() const { return headerDockPlace_; }
    void setHeaderSelectedZoom(float zoom);
    float getHeaderSelectedZoom() const { return currentHeaderZoom_; }
    void ignoreHeadersTextureSize(bool ignore);
    bool isIgnoreHeadersTextureSize() const { return ignoreHeaderTextureSize_; }
    void setTabChangedEventListener(const ccTabControlCallback& callback) { tabChangedCallback_ = callback; }
    const Vec2& getContainerPosition() const { return containerPosition_; }
    const Size& getContainerSize() const { return containerSize_; }

  protected:
    struct TabItem {
        TabHeader* header = nullptr;  // protected child
        Node* container = nullptr;    // protected child
    };

    TabControl();
    ~TabControl() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void dispatchSelectedTabChanged(int index, TabHeader::EventType event);
    void activeTabItem(TabItem* item);
    void deactiveTabItem(TabItem* item);
    void placeHeaders(size_t fromIndex);
    void placeContainers();
    Vec2 headerAnchor() const;
    Vec2 headerPosition(size_t index) const;

    ccTabControlCallback tabChangedCallback_;
    TabItem* selectedItem_ = nullptr;
    int headerHeight_ = 20;
    int headerWidth_ = 50;
    Dock headerDockPlace_ = Dock::TOP;
    Vec2 containerPosition_;
    Size containerSize_;
    float currentHeaderZoom_ = 0.1f;
    bool ignoreHeaderTextureSize_ = true;
    std::vector<TabItem*> tabItems_;  // owned records
};

}  // namespace engine::ui
