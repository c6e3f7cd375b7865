// Recording fakes of the menu scene's engine side and backend: panels built from a table of
// node names per layout, pressed by tests as a user would.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menus/MenuInterfaces.h"

namespace menus::fakes {

// A node of a fake panel: a name, children, and the state the menus set.
class FakeNode : public MenuNode {
  public:
    explicit FakeNode(std::string name) : name_(std::move(name)) {}
    std::shared_ptr<MenuNode> find(const std::string& name) override {
        for (auto& c : children_) {
            if (c->name_ == name)
                return c;
            if (auto found = c->find(name))
                return found;
        }
        return nullptr;
    }
    bool isVisible() const override { return visible; }
    void setVisible(bool v) override { visible = v; }
    int tag() const override { return tag_; }
    void setTag(int t) override { tag_ = t; }
    void setOpacity(int o) override { opacity = o; }
    void setLocalZOrder(int z) override { zOrder = z; }
    void setListener(Listener l) override { listener = std::move(l); }
    bool isSelected() const override { return selected; }
    void setSelected(bool s) override { selected = s; }
    void setEnabled(bool e) override { enabled = e; }
    void setText(const std::string& t) override { text = t; }
    void setSpriteFrame(const std::string& f) override { frame = f; }
    Box boundingBox() const override { return box; }

    std::shared_ptr<FakeNode> add(const std::string& name) {
        auto c = std::make_shared<FakeNode>(name);
        children_.push_back(c);
        return c;
    }
    FakeNode& child(const std::string& name) {
        auto found = std::dynamic_pointer_cast<FakeNode>(find(name));
        if (!found)
            throw std::runtime_error("no node " + name);
        return *found;
    }
    // Presses the node as a user would: its listener gets the event.
    void press(int event = kTouchEnded) {
        ASSERT_TRUE(listener) << name_ << " has no listener";
        listener(*this, event);
    }

    std::string name_;
    std::vector<std::shared_ptr<FakeNode>> children_;
    bool visible = true, selected = false, enabled = true;
    int tag_ = -1, opacity = 255, zOrder = 0;
    std::string text, frame;
    Box box;
    Listener listener;
};

// The node names of each layout the scene loads.
const std::map<std::string, std::vector<std::string>> kLayouts = {
    {"MenuScenePortrait.csb",
     {"optionsButton", "customizeButton", "rulesButton", "exitMenuButton", "playButton", "playWinnable",
      "doChallengeButton", "ip_money_0", "clipView"}},
    {"MenuSceneLandscape.csb",
     {"optionsButton", "customizeButton", "rulesButton", "exitMenuButton", "playButton", "playWinnable",
      "doChallengeButton", "ip_money_0", "clipView"}},
    {"OptionsScene.csb",
     {"cancelButton", "okayButton", "resetStats", "resetMoney", "privacy", "rightBox", "hintBox", "autoBox",
      "deckBox", "soundBox", "scoreBox", "longAnimationBox", "lockOrientationBox", "cardPickup", "menuPosBox",
      "MenuAtTopLabel"}},
    {"DialogBox.csb", {"cancelButton", "okayButton", "ip_reset_stats_1"}},
    {"CustomizeScene.csb",
     {"antiqueCards", "largePrint", "classicCards", "easyRead", "classicback", "customback", "cleanback",
      "cancelButton", "okayButton", "ListView_1"}},
    {"DailyChallenge.csb", {"exitMenuButton"}},
    {"NewGameScene.csb", {"startButton", "cancelButton", "header"}},
    {"NewOrReadealGameScene.csb", {"redealButton", "restartButton", "cancelButton", "header"}},
    {"RulesScenePortrait.csb", {"startButton", "ScrollView_1", "game_rules", "game_name"}},
    {"RulesSceneLandscape.csb", {"startButton", "ScrollView_1", "game_rules", "game_name"}},
    {"WinLayerScore.csb",
     {"Button_menu", "Button_redeal", "BitmapFontLabel_1", "scorelabel", "thisTime", "thisMoves", "bestScore",
      "bestTime", "bestMoves", "bestScore_0", "bestScore_1"}},
    {"DailyChallengeEnd.csb",
     {"Button_menu", "scorelabel", "scorelabel_0", "scorelabel_1", "scorelabel_0_0", "ip_top_easy_1",
      "challenge_1", "challenge_2", "challenge_3", "ip_c_completegame_3", "ip_c_beatmoves_2",
      "ip_c_beatscore_1"}},
};

class FakeEngine : public MenuEngine {
  public:
    void startDirector() override { running = true; }
    void stopDirector() override { running = false; }
    void showGLView(bool s) override { glShown = s; }
    std::shared_ptr<MenuNode> loadPanel(const std::string& file) override {
        auto layout = kLayouts.find(file);
        if (layout == kLayouts.end() || missing.count(file))
            return nullptr;
        ++loads[file];
        auto panel = std::make_shared<FakeNode>(file);
        for (auto& name : layout->second)
            panel->add(name);
        if (file == "DailyChallenge.csb")
            for (int r = 0; r < 3; ++r)
                for (const char* p : {"game_name_%d", "game_picture_%d", "game_text_%d", "playButton_%d",
                                      "complete_%d", "challenge_%d_0", "challenge_%d_1", "challenge_%d_2"}) {
                    char name[32];
                    std::snprintf(name, sizeof name, p, r);
                    panel->add(name);
                }
        return panel;
    }
    void addPanel(const std::shared_ptr<MenuNode>& p) override { added.insert(p.get()); }
    void removePanel(const std::shared_ptr<MenuNode>& p) override { added.erase(p.get()); }
    void scalePanel(MenuNode&, FitBasis, float f) override { lastFactor = f; }
    void centerPanel(MenuNode&) override {}
    void fadeIn(MenuNode& node, double, std::function<void()> done) override {
        fades.push_back({&node, std::move(done)});
    }
    void pulse(MenuNode& node) override { pulsed.push_back(static_cast<FakeNode&>(node).name_); }
    void celebrate(MenuNode& node, double delay) override {
        celebrated.push_back({static_cast<FakeNode&>(node).name_, delay});
    }
    bool hasSpriteFrame(const std::string& name) const override {
        return name == "game_0.png" || name == "game_40.png";
    }
    bool isTablet() const override { return tablet; }
    void fillGameList(MenuNode& list, const std::vector<GameListItem>& items, int highlight,
                      MenuNode::Listener favourite) override {
        auto& l = static_cast<FakeNode&>(list);
        l.children_.clear();
        listed.clear();
        for (auto& item : items) {
            auto panel = l.add("gamePanel");
            panel->tag_ = item.game + 100;
            panel->add("gamePreview")->tag_ = item.game + 100;
            auto fav = panel->add("favorite");
            fav->tag_ = item.game + 100;
            fav->selected = item.favourite;
            fav->listener = favourite;
            listed.push_back(item.game);
        }
        listHighlight = highlight;
    }
    void fillWallpaperPicker(MenuNode& list, const std::vector<std::string>& names, int) override {
        auto& l = static_cast<FakeNode&>(list);
        for (size_t i = 0; i < names.size(); ++i)
            l.add("imagePanel")->add("gamePreview")->tag_ = static_cast<int>(i) + 100;
    }
    std::shared_ptr<MenuNode> listItem(MenuNode& list, int i) override {
        auto& l = static_cast<FakeNode&>(list);
        return i >= 0 && i < static_cast<int>(l.children_.size()) ? l.children_[i] : nullptr;
    }
    void highlightListItem(MenuNode&, bool) override {}
    void destroyLoader() override { ++loaderDestroyed; }

    bool running = true, glShown = true, tablet = false;
    std::set<std::string> missing;
    std::map<std::string, int> loads;
    std::set<const MenuNode*> added;
    float lastFactor = 0;
    struct Fade {
        MenuNode* node;
        std::function<void()> done;
    };
    std::vector<Fade> fades;
    std::vector<std::string> pulsed;
    std::vector<std::pair<std::string, double>> celebrated;
    std::vector<int> listed;
    int listHighlight = -2;
    int loaderDestroyed = 0;
};

class FakeScores : public BestScores {
  public:
    void raise(const std::string& className, long long score,
               std::function<void(std::optional<long long>)> reply) override {
        asked.push_back(className);
        replies.push_back([reply, score](std::optional<long long> stored) {
            reply(stored ? std::optional<long long>(std::max(*stored, score)) : std::nullopt);
        });
    }
    std::vector<std::string> asked;
    std::vector<std::function<void(std::optional<long long>)>> replies;
};

}  // namespace menus::fakes
