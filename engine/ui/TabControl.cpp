/*
 * Runs a row of tabs, each a header button paired with a container, and shows the container of the
 * selected one. A click on a header goes through releaseUpEvent and notifySelectionChanged to the
 * handler that insertTab stored in it, and so to dispatchSelectedTabChanged, which setSelectTab
 * calls directly. There the old pair is switched off, the new one on, and the control's listener
 * told. Positions follow from the dock side, the header size and the control's size. Headers point
 * back to their control through tabView_, a link that insertion sets and destruction clears.
 */
#include "engine/ui/TabControl.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace engine::ui {

// ---- header ----

TabHeader* TabHeader::create() {
    auto* header = new (std::nothrow) TabHeader();
    if (header && header->init()) {
        header->renderers_[kFrontCross]->setVisible(false);
        // Set directly: the anchor is a placement default, not a size change.
        header->anchorPoint_ = Vec2(0.5f, 0.0f);
        // Setting the anchor directly skips the update of its cached form in points, so that is
        // worked out here: a header 80 wide gets x 40.
        header->anchorPointInPoints_ = Vec2(header->getContentSize().width * 0.5f, 0.0f);
        header->autorelease();
        return header;
    }
    delete header;
    return nullptr;
}

TabHeader::~TabHeader() = default;

void TabHeader::initRenderer() {
    // The loop variable is a reference to the pointer, so the new sprites land in the array
    // itself.
    for (Sprite*& renderer : renderers_) {
        renderer = Sprite::create();
        addProtectedChild(renderer, -2, -1);
    }
    tabLabelRender_ = Label::create();
    // One level above the pictures, so the title is drawn over them.
    addProtectedChild(tabLabelRender_, -1, -1);
}

// Calls ProtectedNode's setter by name, so Widget's own handling of a size change is passed over,
// and then runs onSizeChanged by hand to center the title. The header thus keeps customSize_ when
// its text or font changes instead of growing with the title.
void TabHeader::resizeToCustomSize() {
    ProtectedNode::setContentSize(customSize_);
    onSizeChanged();
}

void TabHeader::setTitleText(const std::string& text) {
    if (text == tabLabelRender_->getString())
        return;
    tabLabelRender_->setString(text);
    resizeToCustomSize();
    tabLabelRender_->setPosition(Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
}

std::string TabHeader::getTitleText() const {
    return tabLabelRender_->getString();
}

void TabHeader::setTitleColor(const Color4B& color) {
    tabLabelRender_->setTextColor(color);
}

void TabHeader::setTitleFontSize(float size) {
    // Stored for every font type: a bitmap font is not resized here, but the next setTitleFontName
    // call that picks a TrueType or system font uses this size.
    tabLabelFontSize_ = size;
    if (fontType_ == FontType::SYSTEM) {
        tabLabelRender_->setSystemFontSize(size);
    } else if (fontType_ == FontType::TTF) {
        TrueTypeConfig config = tabLabelRender_->getTrueTypeConfig();
        config.fontSize = size;
        (void)tabLabelRender_->setTrueTypeConfig(config);
    }
    if (fontType_ != FontType::BMFONT)
        resizeToCustomSize();
}

void TabHeader::setTitleFontName(const std::string& name) {
    FileUtils* files = FileUtils::getInstance();
    // A name that matches an existing file is loaded as a font file; any other name, the empty one
    // included, is taken as a system font's.
    if (files && !name.empty() && files->isFileExist(name)) {
        // The lowercase copy serves the extension test alone. The loaders get the name as given,
        // since paths can be case-sensitive.
        std::string lower = name;
        // The unsigned char parameter matters: tolower is undefined for the negative values that a
        // plain char can hold in non-ASCII names.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find(".fnt") != std::string::npos) {
            (void)tabLabelRender_->setBitmapFontFile(name, Vec2::ZERO, 0);
            fontType_ = FontType::BMFONT;
        } else {
            TrueTypeConfig config = tabLabelRender_->getTrueTypeConfig();
            config.fontFilePath = name;
            config.fontSize = tabLabelFontSize_;
            (void)tabLabelRender_->setTrueTypeConfig(config);
            fontType_ = FontType::TTF;
        }
    } else {
        tabLabelRender_->setSystemFontName(name);
        // Needs the old font type, so fontType_ must not be changed before this test.
        if (fontType_ == FontType::TTF)
            tabLabelRender_->markSystemFontDirty();
        tabLabelRender_->setSystemFontSize(tabLabelFontSize_);
        fontType_ = FontType::SYSTEM;
    }
    resizeToCustomSize();
}

void TabHeader::onSizeChanged() {
    AbstractCheckButton::onSizeChanged();
    tabLabelRender_->setPosition(Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
}

void TabHeader::releaseUpEvent() {
    // The listeners called below may drop the last other reference to this header.
    RefPtr<Ref> keep(this);
    Widget::releaseUpEvent();
    // A click on the selected header changes nothing more here: a tab is left by choosing another
    // one, not by clicking it off.
    if (!isSelected_) {
        setSelected(true);
        notifySelectionChanged(true);
    }
}

void TabHeader::notifySelectionChanged(bool selected) {
    // A header outside a control reports nothing, not even to its own generic callback.
    if (!tabView_)
        return;
    const EventType event = selected ? EventType::SELECTED : EventType::UNSELECTED;
    // Looked up at each event rather than stored, because inserting a tab shifts the index of
    // those after it.
    const int index = tabView_->indexOfTabHeader(this);
    // The control's listener may remove the control (and with it this header): both stay alive
    // until the header's own callback has run.
    RefPtr<Ref> keepHeader(this);
    RefPtr<Ref> keepControl(tabView_);
    if (tabSelectedEvent_ && index != -1) {
        auto selectedEvent = tabSelectedEvent_;  // the control may clear or replace it meanwhile
        selectedEvent(index, event);
    }
    if (const auto callback = eventCallback_)
        callback(this, static_cast<int>(event));
}

Widget* TabHeader::createCloneInstance() {
    return TabHeader::create();
}

void TabHeader::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TabHeader*>(widget);
    if (!model)
        return;
    AbstractCheckButton::copySpecialProperties(widget);
    fontType_ = model->fontType_;
    tabLabelFontSize_ = model->tabLabelFontSize_;
    // tabView_ is not copied: the clone belongs to no control until it is inserted, and insertTab
    // then replaces this handler.
    tabSelectedEvent_ = model->tabSelectedEvent_;
}

// ---- control ----

TabControl* TabControl::create() {
    auto* control = new (std::nothrow) TabControl();
    if (control && control->init()) {
        control->autorelease();
        return control;
    }
    delete control;
    return nullptr;
}

TabControl::TabControl() {
    Widget::setContentSize(Size(200, 200));
}

// Headers may outlive the control (anyone may retain one): they forget it rather than point at
// freed memory.
TabControl::~TabControl() {
    for (TabItem* item : tabItems_) {
        if (item->header) {
            item->header->tabView_ = nullptr;
            item->header->tabSelectedEvent_ = nullptr;
        }
        // Frees the record alone; the header and container are held as children of the control.
        delete item;
    }
    tabItems_.clear();
}

// The anchor is on the side that faces the containers. A zoomed header therefore grows away from
// the container and keeps touching its edge.
Vec2 TabControl::headerAnchor() const {
    switch (headerDockPlace_) {
        case Dock::LEFT:
            return Vec2(1.0f, 0.5f);
        case Dock::BOTTOM:
            return Vec2(0.5f, 1.0f);
        case Dock::RIGHT:
            return Vec2(0.0f, 0.5f);
        default:
            return Vec2(0.5f, 0.0f);
    }
}

// Gives the point for the anchor from headerAnchor, so the two must change together. In a 200 x
// 200 control with headers of 50 x 20, header 2 at the top is at x = 25 + 100 = 125 and y = 180.
// On the left or right, headers run downwards: there its y is 200 - 10 - 40 = 150.
Vec2 TabControl::headerPosition(size_t index) const {
    const float hw = static_cast<float>(headerWidth_);
    const float hh = static_cast<float>(headerHeight_);
    const float i = static_cast<float>(index);
    const Size& size = getContentSize();
    switch (headerDockPlace_) {
        case Dock::TOP:
            return Vec2(hw * 0.5f + hw * i, size.height - hh);
        case Dock::LEFT:
            return Vec2(hw, size.height - hh * 0.5f - hh * i);
        case Dock::BOTTOM:
            return Vec2(hw * 0.5f + hw * i, hh);
        case Dock::RIGHT:
            return Vec2(size.width - hw, size.height - hh * 0.5f - hh * i);
    }
    return Vec2::ZERO;
}

// Headers before fromIndex stay where they are, as an insertion moves only those at or after it.
void TabControl::placeHeaders(size_t fromIndex) {
    for (size_t i = fromIndex; i < tabItems_.size(); ++i)
        tabItems_[i]->header->setPosition(headerPosition(i));
}

// Containers share the area that the header strip leaves free. With a 200 x 200 control and
// headers 20 high, docking at the top gives 200 x 180 at the origin, docking at the bottom the
// same size at y 20. The result is stored so that insertTab can reuse it.
void TabControl::placeContainers() {
    const float hw = static_cast<float>(headerWidth_);
    const float hh = static_cast<float>(headerHeight_);
    const Size& size = getContentSize();
    switch (headerDockPlace_) {
        case Dock::TOP:
            containerPosition_ = Vec2::ZERO;
            containerSize_ = Size(size.width, size.height - hh);
            break;
        case Dock::LEFT:
            containerPosition_ = Vec2(hw, 0);
            containerSize_ = Size(size.width - hw, size.height);
            break;
        case Dock::BOTTOM:
            containerPosition_ = Vec2(0, hh);
            containerSize_ = Size(size.width, size.height - hh);
            break;
        case Dock::RIGHT:
            containerPosition_ = Vec2::ZERO;
            containerSize_ = Size(size.width - hw, size.height);
            break;
    }
    for (TabItem* item : tabItems_) {
        item->container->setPosition(containerPosition_);
        item->container->setContentSize(containerSize_);
    }
}

void TabControl::insertTab(int index, TabHeader* header, Node* container) {
    // An index equal to the number of tabs is allowed and appends. Other bad arguments are
    // ignored.
    if (index < 0 || static_cast<size_t>(index) > tabItems_.size() || !header || !container)
        return;
    // The record holds the header and container through this control's children: one that
    // already has a parent (another control's, or a second insertion of the same header) cannot
    // be adopted, and keeping a record of it would outlive it.
    if (header->getParent() || container->getParent() || header == container) {
        engineLog("TabControl: tab not inserted: its header or container already has a parent");
        return;
    }
    // The levels stack the parts: containers at -3, headers at -2 and the selected header at -1.
    addProtectedChild(container, -3, -1);
    addProtectedChild(header, -2, -1);
    // If either one was not adopted, the other is taken out again, so no half tab remains.
    if (header->getParent() != this || container->getParent() != this) {
        if (container->getParent() == this)
            removeProtectedChild(container, true);
        if (header->getParent() == this)
            removeProtectedChild(header, true);
        return;
    }
    auto* item = new TabItem{header, container};
    // The list holds pointers to records, so selectedItem_ stays valid when the insertion moves
    // the entries.
    tabItems_.insert(tabItems_.begin() + index, item);
    header->tabView_ = this;
    // Captures the control without holding a reference, which is why the destructor clears this
    // handler.
    header->tabSelectedEvent_ = [this](int i, TabHeader::EventType event) {
        dispatchSelectedTabChanged(i, event);
    };

    // The first tab is selected at once. This also calls the control's listener, before the header
    // and container get their size and place below.
    if (tabItems_.size() == 1)
        dispatchSelectedTabChanged(0, TabHeader::EventType::SELECTED);
    else
        deactiveTabItem(item);
    const Size headerSize(static_cast<float>(headerWidth_), static_cast<float>(headerHeight_));
    header->setContentSize(headerSize);
    header->setAnchorPoint(headerAnchor());
    // The two flags mean opposite things: ignoring the texture size requires that the header does
    // not adapt to its content. Equal values therefore mean that the header still has the wrong
    // mode.
    if (header->isIgnoreContentAdaptWithSize() == ignoreHeaderTextureSize_) {
        header->ignoreContentAdaptWithSize(!ignoreHeaderTextureSize_);
        if (ignoreHeaderTextureSize_)
            header->setContentSize(headerSize);
        // Marks every picture and refits now, as the mode change alters how they are all scaled.
        header->adaptDirty_.fill(true);
        header->adaptRenderers();
    }
    placeHeaders(static_cast<size_t>(index));
    // A zero size means that the container area has not been worked out yet; otherwise the stored
    // one is used for the new container alone.
    if (containerSize_.equals(Size::ZERO)) {
        placeContainers();
    } else {
        container->setPosition(containerPosition_);
        container->setContentSize(containerSize_);
    }
}

int TabControl::indexOfTabHeader(const TabHeader* header) const {
    for (size_t i = 0; i < tabItems_.size(); ++i) {
        if (tabItems_[i]->header == header)
            return static_cast<int>(i);
    }
    return -1;
}

TabHeader* TabControl::getTabHeader(int index) const {
    return index >= 0 && static_cast<size_t>(index) < tabItems_.size() ? tabItems_[index]->header : nullptr;
}

Node* TabControl::getTabContainer(int index) const {
    return index >= 0 && static_cast<size_t>(index) < tabItems_.size() ? tabItems_[index]->container
                                                                       : nullptr;
}

// Derived from the selected record, so it follows insertions: with tab 1 selected, a new tab at
// index 0 makes this 2. Returns -1 when nothing is selected.
int TabControl::getSelectedTabIndex() const {
    return selectedItem_ ? indexOfTabHeader(selectedItem_->header) : -1;
}

// An index out of range, such as -1, clears the selection. The listener is called even if the
// given tab was already selected.
void TabControl::setSelectTab(int index) {
    dispatchSelectedTabChanged(index, TabHeader::EventType::SELECTED);
}

void TabControl::dispatchSelectedTabChanged(int index, TabHeader::EventType event) {
    const bool inRange = index >= 0 && static_cast<size_t>(index) < tabItems_.size();
    if (event == TabHeader::EventType::SELECTED) {
        // Runs before the new tab is switched on, so choosing the current tab again turns it off
        // and then on, leaving it shown. A null selection is ignored by the callee.
        deactiveTabItem(selectedItem_);
        if (inRange) {
            selectedItem_ = tabItems_[index];
            activeTabItem(selectedItem_);
        } else {
            selectedItem_ = nullptr;
        }
    } else if (inRange && tabItems_[index] == selectedItem_) {
        // An UNSELECTED event counts for the current tab alone; for any other it leaves the
        // selection as it is.
        deactiveTabItem(selectedItem_);
        selectedItem_ = nullptr;
    }
    if (tabChangedCallback_) {
        // The listener may remove this control or replace itself: both stay alive for the call.
        RefPtr<Ref> keep(this);
        auto callback = tabChangedCallback_;
        // The index is read after the change, so the listener gets the new selection, or -1 if
        // there is none.
        callback(getSelectedTabIndex(), EventType::SELECTION_CHANGED);
    }
}

void TabControl::activeTabItem(TabItem* item) {
    if (!item)
        return;
    // Raised above its neighbors at -2, so that an enlarged header overlaps them instead of being
    // covered.
    item->header->setLocalZOrder(-1);
    // The zoom is the extra part of the scale: 0.1 gives 1.1, and 0 leaves the size alone.
    item->header->setScale(1.0f + currentHeaderZoom_);
    item->header->setSelected(true);
    item->container->setVisible(true);
    // Sorted when next drawn (ProtectedNode::visit), once: sorting here, at every insertion, made a
    // layout of a few thousand tabs cost seconds.
    reorderProtectedChildDirty_ = true;
}

void TabControl::deactiveTabItem(TabItem* item) {
    if (!item)
        return;
    item->header->setLocalZOrder(-2);
    item->header->setScale(1.0f);
    item->header->setSelected(false);
    item->container->setVisible(false);
    reorderProtectedChildDirty_ = true;
}

void TabControl::setHeaderWidth(float width) {
    // The fraction is dropped: 60.9 becomes 60.
    headerWidth_ = static_cast<int>(width);
    // In a top or bottom strip the width sets the headers' spacing, while the containers depend on
    // the height alone.
    if (headerDockPlace_ == Dock::TOP || headerDockPlace_ == Dock::BOTTOM)
        placeHeaders(0);
    else
        placeContainers();
}

void TabControl::setHeaderHeight(float height) {
    headerHeight_ = static_cast<int>(height);
    // In a side strip the height sets the headers' spacing, while the containers depend on the
    // width alone.
    if (headerDockPlace_ == Dock::LEFT || headerDockPlace_ == Dock::RIGHT)
        placeHeaders(0);
    else
        placeContainers();
}

void TabControl::setHeaderDockPlace(Dock dock) {
    if (dock == headerDockPlace_)
        return;
    headerDockPlace_ = dock;
    placeHeaders(0);
    placeContainers();
    // The anchors must follow the new side: a position for the left side used with the top side's
    // anchor would put the header off its strip.
    for (TabItem* item : tabItems_)
        item->header->setAnchorPoint(headerAnchor());
}

void TabControl::setHeaderSelectedZoom(float zoom) {
    if (zoom == currentHeaderZoom_)
        return;
    currentHeaderZoom_ = zoom;
    // Other headers stay at scale 1; they get the stored zoom when activeTabItem selects them.
    if (selectedItem_)
        selectedItem_->header->setScale(1.0f + zoom);
}

void TabControl::ignoreHeadersTextureSize(bool ignore) {
    if (ignore == ignoreHeaderTextureSize_)
        return;
    ignoreHeaderTextureSize_ = ignore;
    for (TabItem* item : tabItems_) {
        item->header->ignoreContentAdaptWithSize(!ignore);
        // When the texture size is ignored, the header needs an explicit size again, as it may
        // still have its picture's.
        if (ignore)
            item->header->setContentSize(
                Size(static_cast<float>(headerWidth_), static_cast<float>(headerHeight_)));
        item->header->adaptDirty_.fill(true);
        item->header->adaptRenderers();
    }
}

void TabControl::onSizeChanged() {
    // Top and side headers are measured from the control's upper or right edge, so a new size
    // moves them as well as the containers.
    placeHeaders(0);
    placeContainers();
}

Widget* TabControl::createCloneInstance() {
    return TabControl::create();
}

// Copies the header layout and the listener; the model's tabs are not duplicated here.
void TabControl::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TabControl*>(widget);
    if (!model)
        return;
    headerHeight_ = model->headerHeight_;
    headerWidth_ = model->headerWidth_;
    setHeaderDockPlace(model->headerDockPlace_);
    setHeaderSelectedZoom(model->currentHeaderZoom_);
    tabChangedCallback_ = model->tabChangedCallback_;
}

}  // namespace engine::ui
