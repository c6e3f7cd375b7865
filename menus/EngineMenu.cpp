#include "menus/EngineMenu.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "artwork/TextFit.h"
#include "engine/core/RefPtr.h"
#include "engine/layouts/CSLoader.h"
#include "engine/scene/CompositeActions.h"
#include "engine/scene/Director.h"
#include "engine/scene/EaseActions.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/LabelProtocol.h"
#include "engine/scene/PropertyActions.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ListView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "platform/foundation/DeviceProfile.h"

namespace menus {

namespace {

// Tag that pulses and celebrations leave alone.
constexpr int kNoAnimationTag = 11;

engine::Node* findNamed(engine::Node* node, const std::string& name) {
    for (engine::Node* child : node->getChildren()) {
        if (child->getName() == name)
            return child;
        if (engine::Node* found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

engine::ui::ListView* listOf(MenuNode& list) {
    return dynamic_cast<engine::ui::ListView*>(static_cast<EngineMenuNode&>(list).node());
}

// Sets what a text node shows: a label, a text widget, a bitmap-font text or a button's title.
void setNodeText(engine::Node* node, const std::string& text) {
    if (auto* label = dynamic_cast<engine::LabelProtocol*>(node))
        label->setString(text);
    else if (auto* widget = dynamic_cast<engine::ui::Text*>(node))
        widget->setString(text);
    else if (auto* glyphs = dynamic_cast<engine::ui::TextBMFont*>(node))
        glyphs->setString(text);
    else if (auto* button = dynamic_cast<engine::ui::Button*>(node))
        button->setTitleText(text);
}

// The font size or scale a text node had in its layout, kept on the node the first time its text
// is fitted, so that a later, shorter text grows back to it.
class LayoutTextSize : public engine::Ref {
  public:
    explicit LayoutTextSize(float size) : value(size) {}
    const float value;
};
float layoutTextSize(engine::Node* node, float current) {
    if (auto* kept = dynamic_cast<LayoutTextSize*>(node->getUserObject()))
        return kept->value;
    auto* kept = new LayoutTextSize(current);
    node->setUserObject(kept);
    kept->release();
    return current;
}

// A button's words keep its ends clear, as the table's own buttons keep theirs (their words' box
// leaves a tenth of the button free at each end); longer words shrink from the layout's size by
// the menus' fitting rule.
constexpr float kButtonWordsShare = 0.8f;
void fitButtonTitle(engine::ui::Button* button) {
    engine::Label* title = button->getTitleRenderer();
    if (!title || title->getString().empty())
        return;
    const float base = layoutTextSize(button, button->getTitleFontSize());
    const float width = kButtonWordsShare * button->getContentSize().width;
    auto sizeAt = [&](double scale) { return std::max(1.0f, std::floor(base * static_cast<float>(scale))); };
    const stylekit::FittedLabel fitted = stylekit::fitLabel(
        title->getString(),
        [&](const std::string& t, double scale) {
            title->setString(t);
            button->setTitleFontSize(sizeAt(scale));
            return title->getContentSize().width <= width + 0.5f;
        },
        stylekit::kMinimumTextScale, "...");
    title->setString(fitted.text);
    button->setTitleFontSize(sizeAt(fitted.scale));
}

// Every button title of a panel as it comes from its layout.
void fitButtonTitles(engine::Node* node) {
    for (engine::Node* child : node->getChildren()) {
        if (auto* button = dynamic_cast<engine::ui::Button*>(child))
            fitButtonTitle(button);
        fitButtonTitles(child);
    }
}

// Sets a text that may be of any length (game names, goal texts) in a fixed box, fitted as the
// platform's labels fit theirs (stylekit::fitLabel): a text widget of a fixed area in that area,
// wrapped to its width in no more lines than the area holds at the layout's size (a name's box
// one, a goal's two); any other text node on one line no wider than `width` (0: no limit).
void setFittedText(engine::Node* node, const std::string& text, float width) {
    if (auto* widget = dynamic_cast<engine::ui::Text*>(node);
        widget && !widget->isIgnoreContentAdaptWithSize()) {
        const engine::Size area = widget->getContentSize();
        const float base = layoutTextSize(node, widget->getFontSize());
        engine::Label* label = widget->getLabel();
        // Wrapped to the area's width with a free height: how tall the lines are, how many.
        auto measure = [&](const std::string& t, float size) {
            widget->setFontSize(size);
            widget->setString(t);
            label->setDimensions(area.width, 0);
            const engine::Size used = label->getContentSize();
            const int lines = std::max(1, label->getStringNumLines());
            label->setDimensions(area.width, area.height);
            return std::make_pair(used, lines);
        };
        const auto [one, oneLine] = measure("A", base);
        const int lines =
            std::max(1, static_cast<int>((area.height + 0.5f) / (one.height / static_cast<float>(oneLine))));
        auto fits = [&](const std::string& t, double scale) {
            const auto [used, n] = measure(t, base * static_cast<float>(scale));
            return n <= lines && used.height <= area.height + 0.5f && used.width <= area.width + 0.5f;
        };
        const stylekit::FittedLabel fitted = stylekit::fitLabel(text, fits);
        fits(fitted.text, fitted.scale);
        return;
    }
    if (auto* button = dynamic_cast<engine::ui::Button*>(node)) {
        button->setTitleText(text);
        fitButtonTitle(button);
        return;
    }
    auto* glyphs = dynamic_cast<engine::ui::TextBMFont*>(node);
    if (!glyphs || !(width > 0)) {
        setNodeText(node, text);
        return;
    }
    const float base = layoutTextSize(node, glyphs->getScaleX());
    // The menus' bitmap fonts hold only printable ASCII.
    const stylekit::FittedLabel fitted = stylekit::fitLabel(
        text,
        [&](const std::string& t, double scale) {
            glyphs->setString(t);
            return glyphs->getContentSize().width * base * static_cast<float>(scale) <= width + 0.5f;
        },
        stylekit::kMinimumTextScale, "...");
    glyphs->setString(fitted.text);
    glyphs->setScale(base * static_cast<float>(fitted.scale));
}

void setLabel(engine::Node* root, const char* name, const std::string& text, float width = 0) {
    if (engine::Node* node = findNamed(root, name))
        setFittedText(node, text, width);
}

// Where the template's marker stands; (111, 92) when it has none. Read from the template itself:
// a clone copies only widget children, and the marker is a plain node.
engine::Vec2 markerPosition(engine::Node* templ, const char* marker) {
    engine::Node* m = findNamed(templ, marker);
    return m ? m->getPosition() : engine::Vec2(111, 92);
}

// A picture from a sheet frame, placed at the template's marker and named like it; a marker the
// clone still has leaves it, so that the name finds the picture.
engine::Sprite* placePicture(engine::Node* item, const char* marker, engine::Vec2 at,
                             const std::string& frame, int tag, float width, float height) {
    if (engine::Node* m = findNamed(item, marker))
        m->removeFromParentAndCleanup(true);
    engine::Sprite* picture = engine::Sprite::createFromFrameName(frame);
    if (!picture)
        return nullptr;
    const engine::Size size = picture->getContentSize();
    if (size.width > 0 && size.height > 0)
        picture->setScale(width / size.width, height / size.height);
    picture->setPosition(at);
    picture->setTag(tag);
    picture->setName("gamePreview");
    item->addChild(picture);
    return picture;
}

}  // namespace

// ---- EngineMenuNode --------------------------------------------------------------------------

EngineMenuNode::EngineMenuNode(engine::Node* node) : node_(node) {
    node_->retain();
}
EngineMenuNode::~EngineMenuNode() {
    node_->release();
}
std::shared_ptr<MenuNode> EngineMenuNode::find(const std::string& name) {
    engine::Node* found = findNamed(node_, name);
    return found ? std::make_shared<EngineMenuNode>(found) : nullptr;
}
bool EngineMenuNode::isVisible() const {
    return node_->isVisible();
}
void EngineMenuNode::setVisible(bool visible) {
    node_->setVisible(visible);
}
int EngineMenuNode::tag() const {
    return node_->getTag();
}
void EngineMenuNode::setTag(int tag) {
    node_->setTag(tag);
}
void EngineMenuNode::setOpacity(int opacity) {
    node_->setOpacity(static_cast<uint8_t>(std::clamp(opacity, 0, 255)));
}
void EngineMenuNode::setLocalZOrder(int z) {
    node_->setLocalZOrder(z);
}
void EngineMenuNode::setCascadeOpacity(bool on) {
    node_->setCascadeOpacityEnabled(on);
}

void EngineMenuNode::setListener(Listener listener) {
    // The callbacks hold no wrapper (the node would then keep itself alive): each call wraps the
    // node for the duration of the call.
    engine::Node* node = node_;
    if (auto* list = dynamic_cast<engine::ui::ListView*>(node)) {
        list->addEventListener([node, list, listener](engine::Ref*, engine::ui::ListView::EventType type) {
            if (type != engine::ui::ListView::EventType::ITEM_SELECT_ENDED || !listener)
                return;
            EngineMenuNode sender(node);
            listener(sender, static_cast<int>(list->getCurSelectedIndex()));
        });
    } else if (auto* box = dynamic_cast<engine::ui::CheckBox*>(node)) {
        box->addEventListener([node, listener](engine::Ref*, engine::ui::CheckBox::EventType type) {
            if (!listener)
                return;
            EngineMenuNode sender(node);
            listener(sender, static_cast<int>(type));
        });
    } else if (auto* widget = dynamic_cast<engine::ui::Widget*>(node)) {
        widget->addTouchEventListener(
            [node, listener](engine::Ref*, engine::ui::Widget::TouchEventType type) {
                if (!listener)
                    return;
                EngineMenuNode sender(node);
                listener(sender, static_cast<int>(type));
            });
    }
}

bool EngineMenuNode::isSelected() const {
    auto* box = dynamic_cast<engine::ui::CheckBox*>(node_);
    return box && box->isSelected();
}
void EngineMenuNode::setSelected(bool selected) {
    if (auto* box = dynamic_cast<engine::ui::CheckBox*>(node_))
        box->setSelected(selected);
}
void EngineMenuNode::setEnabled(bool enabled) {
    if (auto* widget = dynamic_cast<engine::ui::Widget*>(node_))
        widget->setEnabled(enabled);
}
void EngineMenuNode::setText(const std::string& text) {
    setFittedText(node_, text, 0);
}
void EngineMenuNode::setSpriteFrame(const std::string& frame) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node_);
    if (!sprite)
        return;
    if (engine::SpriteFrame* f = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame))
        sprite->setSpriteFrame(f);
}
bool EngineMenuNode::hasRunningActions() const {
    return node_->getNumberOfRunningActions() > 0;
}
void EngineMenuNode::stopAllActions() {
    node_->stopAllActions();
}
Box EngineMenuNode::boundingBox() const {
    const engine::Rect r = node_->getBoundingBox();
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

// ---- EngineMenu ----------------------------------------------------------------------------------

namespace {
// The menus' sprite sheets (the bundle is flat: they are at its root). Their pictures are most of
// what the engine decodes, so they load when a menu first needs a frame, never before the first
// table frame.
constexpr const char* kMenuSheets[] = {"vluielementsHD.plist", "vluigames.plist"};
// The menus' bitmap fonts, whose pages load ahead with the sheets.
constexpr const char* kMenuFonts[] = {"menu_title.fnt", "menu_text.fnt", "menu_small.fnt", "menu_score.fnt"};
}  // namespace

void EngineMenu::loadSheets() {
    auto* frames = engine::SpriteFrameCache::getInstance();
    for (const char* sheet : kMenuSheets)
        if (!frames->isSheetLoaded(sheet))
            frames->loadSheet(sheet);
}

void EngineMenu::preloadSheets() {
    auto* frames = engine::SpriteFrameCache::getInstance();
    for (const char* sheet : kMenuSheets)
        frames->preloadSheet(sheet);
    for (const char* font : kMenuFonts)
        engine::FontFNT::preloadPage(font);
}

EngineMenu::EngineMenu(engine::Node* layer, std::function<void(bool)> showView)
    : layer_(layer), showView_(std::move(showView)) {
    layer_->retain();
}

EngineMenu::~EngineMenu() {
    if (gameHighlight_)
        gameHighlight_->release();
    if (wallpaperHighlight_)
        wallpaperHighlight_->release();
    layer_->release();
}

void EngineMenu::startDirector() {
    auto* director = engine::Director::getInstance();
    director->resume();
    director->startAnimation();
}
void EngineMenu::stopDirector() {
    auto* director = engine::Director::getInstance();
    director->stopAnimation();
    director->pause();
}
void EngineMenu::showGLView(bool shown) {
    if (showView_)
        showView_(shown);
}

std::shared_ptr<MenuNode> EngineMenu::loadPanel(const std::string& file) {
    loadSheets();
    engine::Node* panel = engine::CSLoader::createNode(file);
    if (!panel)
        return nullptr;
    fitButtonTitles(panel);
    panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    return std::make_shared<EngineMenuNode>(panel);
}
void EngineMenu::addPanel(const std::shared_ptr<MenuNode>& panel) {
    layer_->addChild(static_cast<EngineMenuNode&>(*panel).node());
}
void EngineMenu::removePanel(const std::shared_ptr<MenuNode>& panel) {
    static_cast<EngineMenuNode&>(*panel).node()->removeFromParentAndCleanup(true);
}

std::array<float, 2> EngineMenu::measurePanel(engine::Node& panel) {
    panel.setScale(1.0f);
    std::vector<Box> boxes;
    for (engine::Node* child : panel.getChildren()) {
        const engine::Rect r = child->getBoundingBox();
        boxes.push_back({r.origin.x, r.origin.y, r.size.width, r.size.height});
    }
    return measureExtent(boxes);
}

void EngineMenu::scalePanel(MenuNode& panel, FitBasis basis, float factor) {
    engine::Node* node = static_cast<EngineMenuNode&>(panel).node();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    std::array<float, 2> size{node->getContentSize().width, node->getContentSize().height};
    if (basis == FitBasis::MeasuredExtent)
        size = measurePanel(*node);
    const float scale = fitScale(visible.width, visible.height, size[0], size[1]);
    if (scale > 0)
        node->setScale(scale * factor);
}

void EngineMenu::centerPanel(MenuNode& panel) {
    engine::Node* node = static_cast<EngineMenuNode&>(panel).node();
    auto* director = engine::Director::getInstance();
    const engine::Size visible = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    node->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    node->setPosition(engine::Vec2(origin.x + visible.width * 0.5f, origin.y + visible.height * 0.5f));
}

void EngineMenu::fadeIn(MenuNode& node, double seconds, std::function<void()> done) {
    engine::Node* n = static_cast<EngineMenuNode&>(node).node();
    n->runAction(engine::Sequence::create(
        {engine::FadeIn::create(static_cast<float>(seconds)), engine::CallFunc::create(std::move(done))}));
}

void EngineMenu::pulse(MenuNode& node) {
    engine::Node* n = static_cast<EngineMenuNode&>(node).node();
    if (n->getTag() == kNoAnimationTag || n->getNumberOfRunningActions() > 0)
        return;
    const float sx = n->getScaleX(), sy = n->getScaleY();
    n->runAction(engine::Sequence::create(
        {engine::EaseInOut::create(engine::ScaleTo::create(0.1f, 1.2f * sx, 1.2f * sy), 2),
         engine::EaseInOut::create(engine::ScaleTo::create(0.1f, sx, sy), 2)}));
}

void EngineMenu::celebrate(MenuNode& node, double delay) {
    engine::Node* n = static_cast<EngineMenuNode&>(node).node();
    if (n->getTag() == kNoAnimationTag || n->getNumberOfRunningActions() > 0)
        return;
    const float sx = n->getScaleX(), sy = n->getScaleY();
    n->runAction(engine::Sequence::create(
        {engine::DelayTime::create(static_cast<float>(delay)),
         engine::Spawn::create({engine::RotateBy::create(1.0f, 360.0f),
                                engine::EaseInOut::create(engine::ScaleTo::create(0.1f, 2 * sx, 2 * sy), 2)}),
         engine::EaseInOut::create(engine::ScaleTo::create(0.1f, sx, sy), 2)}));
}

bool EngineMenu::hasSpriteFrame(const std::string& name) const {
    loadSheets();
    return engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name) != nullptr;
}

bool EngineMenu::isTablet() const {
    return platform::DeviceProfile::current().isTablet();
}

engine::Sprite* EngineMenu::highlight(bool wallpaper) {
    engine::Sprite*& sprite = wallpaper ? wallpaperHighlight_ : gameHighlight_;
    if (!sprite) {
        loadSheets();
        sprite = engine::Sprite::createFromFrameName("game_hi.png");
        if (!sprite)
            return nullptr;
        sprite->retain();
        if (!wallpaper)
            sprite->setScale(0.75f);
    }
    return sprite;
}

void EngineMenu::highlightListItem(MenuNode& item, bool wallpaper) {
    engine::Node* node = static_cast<EngineMenuNode&>(item).node();
    engine::Sprite* h = highlight(wallpaper);
    if (!h)
        return;
    engine::Vec2 at(111, 92);
    if (engine::Node* preview = findNamed(node, "gamePreview"))
        at = preview->getPosition();
    h->removeFromParentAndCleanup(false);
    node->addChild(h, 50);
    h->setPosition(at);
}

namespace {

// The game list's rows are costly to build (a picture, six fitted texts, a star box), and only
// three or four of some eighty are in view. So each row starts as an empty copy of the template
// row (its size, its touches: the list lays it out and selects it as any row), and is filled when
// it comes within a row of the view, before it is drawn, or when it is asked for (listItem). A
// filling again keeps the rows whose game shows the same as before. Kept on the list as its user
// object, so it lives as long as the list and no longer.
class GameRows : public engine::Ref {
  public:
    engine::RefPtr<engine::ui::Widget> templ;  // the layout's own row, out of the list
    std::vector<GameListItem> items;
    std::vector<bool> built;
    MenuNode::Listener favourite;
    engine::Vec2 pictureAt;
    float nameWidth = 0;

    static GameRows* of(engine::ui::ListView* list) { return dynamic_cast<GameRows*>(list->getUserObject()); }

    // Fills row i, if it is still empty, as the template's clone with the game's picture and texts.
    void build(engine::ui::ListView* list, ptrdiff_t i) {
        engine::ui::Widget* item = list->getItem(i);
        if (!item || i >= static_cast<ptrdiff_t>(built.size()) || built[i])
            return;
        built[i] = true;
        const GameListItem& g = items[i];
        item->addClonedChildrenOf(templ);
        placePicture(item, "gamePreview", pictureAt, g.pictureFrame, g.game + 100, 150, 112.5f);
        setLabel(item, "gameName", g.name, nameWidth);
        setLabel(item, "gameInfo", g.texts.info);
        setLabel(item, "gameStats", g.texts.stats);
        setLabel(item, "gameWins", g.texts.wins);
        setLabel(item, "gameLosses", g.texts.losses);
        setLabel(item, "gameTime", g.texts.time);
        if (engine::Node* name = findNamed(item, "gameName"))
            name->setLocalZOrder(99);
        if (engine::Node* fresh = findNamed(item, "newgame"))
            fresh->setVisible(false);
        if (auto* box = dynamic_cast<engine::ui::CheckBox*>(findNamed(item, "favorite"))) {
            box->setLocalZOrder(100);
            box->setTag(g.game + 100);
            box->setEnabled(true);
            box->setSelected(g.favourite);
            EngineMenuNode(box).setListener(favourite);
        }
    }
    void build(engine::ui::ListView* list, ptrdiff_t first, ptrdiff_t last) {
        for (ptrdiff_t i = std::max<ptrdiff_t>(first, 0); i <= last; ++i)
            build(list, i);
    }
};

}  // namespace

void EngineMenu::fillGameList(MenuNode& listNode, const std::vector<GameListItem>& items, int current,
                              MenuNode::Listener favourite) {
    engine::ui::ListView* list = listOf(listNode);
    if (!list)
        return;
    GameRows* rows = GameRows::of(list);
    if (!rows) {
        // The first fill: the layout's one row is the template.
        if (list->getItems().empty())
            return;
        rows = new GameRows();
        list->setUserObject(rows);
        rows->release();
        rows->templ = list->getItem(0);
        // The template's own texts are never shown: emptied once, so that each clone does not
        // lay them out only to have them replaced.
        for (const char* name : {"gameName", "gameInfo", "gameStats", "gameWins", "gameLosses", "gameTime"})
            if (auto* text = dynamic_cast<engine::ui::TextBMFont*>(findNamed(rows->templ, name)))
                text->setString("");
    }
    if (gameHighlight_)
        gameHighlight_->removeFromParentAndCleanup(false);
    // The last filling's rows, by game: a row that would show the same is used again as it is.
    struct Kept {
        engine::RefPtr<engine::ui::Widget> row;
        bool built;
        GameListItem item;
    };
    std::unordered_map<int, Kept> kept;
    for (ptrdiff_t i = 0; i < list->getItems().size() && i < static_cast<ptrdiff_t>(rows->items.size()); ++i)
        kept.emplace(rows->items[i].game, Kept{list->getItem(i), rows->built[i], rows->items[i]});
    while (!list->getItems().empty())
        list->removeLastItem();
    engine::ui::Widget* templ = rows->templ;
    rows->favourite = std::move(favourite);
    rows->pictureAt = markerPosition(templ, "gamePreview");
    // A game's name runs from its place up to the favourite star, a little apart from it.
    rows->nameWidth = 0;
    if (engine::Node* name = findNamed(templ, "gameName"))
        if (engine::Node* star = findNamed(templ, "favorite"))
            rows->nameWidth = star->getBoundingBox().getMinX() - 8 - name->getPositionX();
    rows->items.clear();
    rows->built.clear();
    for (const GameListItem& g : items) {
        auto same = kept.find(g.game);
        const bool reused = same != kept.end() && same->second.item == g;
        engine::ui::Widget* item = reused ? same->second.row.get() : templ->cloneWithoutChildren();
        if (!item)
            continue;
        item->setTag(g.game + 100);
        // A kept row's star shows the stored choice, as a new row's would.
        if (reused && same->second.built)
            if (auto* box = dynamic_cast<engine::ui::CheckBox*>(findNamed(item, "favorite")))
                box->setSelected(g.favourite);
        list->pushBackCustomItem(item);
        rows->items.push_back(g);
        rows->built.push_back(reused && same->second.built);
    }
    const int n = static_cast<int>(list->getItems().size());
    if (current >= 0 && current < n) {
        rows->build(list, current);
        EngineMenuNode wrapped(list->getItem(current));
        highlightListItem(wrapped, false);
    }
    if (current >= 0 && n > 0) {
        const engine::Size itemSize = list->getItem(0)->getContentSize();
        list->setInnerContainerSize(engine::Size(itemSize.width, itemSize.height * n));
        list->jumpToPercentVertical(listScrollPercent(current, n));
    }
    // The rows in view now are built at once; the others as the list scrolls to them.
    const float margin = templ->getContentSize().height;
    const auto [first, last] = list->getItemsInView(margin);
    rows->build(list, first, last);
    list->setItemsInViewCallback(
        [](engine::ui::ListView* shown, ptrdiff_t from, ptrdiff_t to) {
            if (GameRows* kept = GameRows::of(shown))
                kept->build(shown, from, to);
        },
        margin);
}

void EngineMenu::fillWallpaperPicker(MenuNode& listNode, const std::vector<std::string>& names,
                                     int highlighted) {
    engine::ui::ListView* list = listOf(listNode);
    if (!list || list->getItems().empty())
        return;
    engine::ui::Widget* templ = list->getItem(0);
    templ->retain();
    while (!list->getItems().empty())
        list->removeLastItem();
    const engine::Vec2 previewAt = markerPosition(templ, "game_0_1");
    for (size_t i = 0; i < names.size(); ++i) {
        engine::ui::Widget* item = templ->clone();
        if (!item)
            continue;
        placePicture(item, "game_0_1", previewAt, "wp_" + names[i], static_cast<int>(i) + 100, 200, 150);
        item->setPosition(engine::Vec2(static_cast<float>(i) * 200, 75));
        list->pushBackCustomItem(item);
        if (static_cast<int>(i) == highlighted) {
            EngineMenuNode wrapped(item);
            highlightListItem(wrapped, true);
        }
    }
    templ->release();
    // The picker shows the highlighted choice shortly after it is built: the strip scrolls only as
    // far as the choice needs to stand whole, and stops at an item's left edge, so that no preview
    // is cut at the strip's left edge.
    list->runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.05f), engine::CallFunc::create([list, highlighted] {
             float percent = wallpaperScrollPercent(highlighted);
             list->doLayout();
             const float view = list->getContentSize().width;
             const float range = list->getInnerContainerSize().width - view;
             const auto& items = list->getItems();
             if (highlighted >= 0 && highlighted < static_cast<int>(items.size()) && range > 0) {
                 const float needed = items.at(highlighted)->getBoundingBox().getMaxX() - view;
                 float offset = 0;
                 for (engine::ui::Widget* item : items)
                     if (const float left = item->getBoundingBox().getMinX(); left >= needed) {
                         offset = left;
                         break;
                     }
                 percent = std::clamp(offset / range * 100.0f, 0.0f, 100.0f);
             }
             list->scrollToPercentHorizontal(percent, 0.1f, true);
         })}));
}

std::shared_ptr<MenuNode> EngineMenu::listItem(MenuNode& listNode, int i) {
    engine::ui::ListView* list = listOf(listNode);
    if (!list || i < 0 || i >= static_cast<int>(list->getItems().size()))
        return nullptr;
    // A game row not built yet is built now: its caller reads its picture and star.
    if (GameRows* rows = GameRows::of(list))
        rows->build(list, i);
    return std::make_shared<EngineMenuNode>(list->getItem(i));
}

void EngineMenu::setRulesText(MenuNode& page, const std::string& text) {
    engine::Node* root = static_cast<EngineMenuNode&>(page).node();
    auto* rules = dynamic_cast<engine::ui::Text*>(findNamed(root, "game_rules"));
    auto* view = dynamic_cast<engine::ui::ScrollView*>(findNamed(root, "ScrollView_1"));
    if (!rules || !view) {
        setLabel(root, "game_rules", text);
        return;
    }
    if (!isTablet())
        rules->setFontSize(40);
    rules->setTextVerticalAlignment(engine::TextVAlignment::CENTER);
    // The text is wrapped to the view's width first, with a free height, to learn how tall it is;
    // the text area then takes at least the view's height and the inner container the text's, so
    // a long text scrolls instead of being cut at the bottom of the view.
    const engine::Size viewSize = view->getContentSize();
    const float width = std::max(1.0f, viewSize.width - 8);
    rules->setTextAreaSize(engine::Size(width, 0));
    rules->setString(text);
    const float textHeight = rules->getLabel()->getContentSize().height;
    const float height = std::max(viewSize.height - 8, std::ceil(textHeight));
    rules->setTextAreaSize(engine::Size(width, height));
    view->setInnerContainerSize(engine::Size(viewSize.width, height + 8));
    rules->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
    rules->setPosition(engine::Vec2(viewSize.width * 0.5f, height + 4));
    view->jumpToTop();
    // The game's name above the text is fitted to the text's width.
    if (auto* title = dynamic_cast<engine::ui::TextBMFont*>(findNamed(root, "game_name")))
        setFittedText(title, title->getString(), viewSize.width);
}

void EngineMenu::stackRows(MenuNode& panel, const std::vector<std::vector<std::string>>& rows,
                           const std::vector<std::string>& keptPlaces) {
    engine::Node* root = static_cast<EngineMenuNode&>(panel).node();
    // The rows' places are the heights they stand at now, top first: a permutation of the
    // layout's own places, whatever an earlier call made of them.
    std::vector<float> places;
    std::vector<const std::vector<std::string>*> shown, hidden;
    for (const auto& row : rows) {
        engine::Node* lead = row.empty() ? nullptr : findNamed(root, row.front());
        if (!lead)
            continue;
        places.push_back(lead->getPositionY());
        const bool kept = std::find(keptPlaces.begin(), keptPlaces.end(), row.front()) != keptPlaces.end();
        (lead->isVisible() || kept ? shown : hidden).push_back(&row);
    }
    std::sort(places.begin(), places.end(), std::greater<>());
    shown.insert(shown.end(), hidden.begin(), hidden.end());
    for (size_t i = 0; i < shown.size(); ++i)
        for (const std::string& name : *shown[i])
            if (engine::Node* node = findNamed(root, name))
                node->setPositionY(places[i]);
}

void EngineMenu::destroyLoader() {
    if (gameHighlight_)
        gameHighlight_->removeFromParentAndCleanup(false);
    if (wallpaperHighlight_)
        wallpaperHighlight_->removeFromParentAndCleanup(false);
    engine::CSLoader::destroyInstance();
}

}  // namespace menus
