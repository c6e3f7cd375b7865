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
#include "platform/foundation/RunLoop.h"

namespace menus::fakes {

// A node of a fake panel: a name, children, and the state the menus set.
class FakeNode : public MenuNode {
  public:
    explicit FakeNode(std::string name) : name_(std::move(name)) {}
    // Searches depth first: each child is compared, then its whole subtree, before the next
    // sibling. The node itself is not compared. Where a name repeats, as "favorite" does in a
    // filled game list, the first panel's node is returned, so later rows must be reached through
    // listItem.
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

    // Appends without looking for an existing node of that name, and the order of adding is the
    // index listItem uses. The new node is returned so that calls can be chained or its fields set
    // directly.
    std::shared_ptr<FakeNode> add(const std::string& name) {
        auto c = std::make_shared<FakeNode>(name);
        children_.push_back(c);
        return c;
    }
    // Lookup for tests: a wrong name throws with that name in the message instead of handing back
    // null. The reference doesn't own the node, which must stay in the tree, or be held elsewhere,
    // while it is used.
    FakeNode& child(const std::string& name) {
        auto found = std::dynamic_pointer_cast<FakeNode>(find(name));
        if (!found)
            throw std::runtime_error("no node " + name);
        return *found;
    }
    // Presses the node as a user would: its listener gets the event.
    void press(int event = kTouchEnded) {
        // On a missing listener ASSERT_TRUE records the failure and returns from press only; the
        // calling test carries on. The enabled and visible flags are not consulted, so a test that
        // depends on them has to check them itself.
        ASSERT_TRUE(listener) << name_ << " has no listener";
        listener(*this, event);
    }

    std::string name_;
    std::vector<std::shared_ptr<FakeNode>> children_;
    bool visible = true, selected = false, enabled = true;
    int tag_ = -1, opacity = 255, zOrder = 0;
    std::string text, frame;
    // No layout is computed here: boundingBox returns whatever a test stored in this field.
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
    {"NewGameScene.csb", {"startButton", "cancelButton", "header", "message"}},
    {"RestartDealScene.csb", {"startButton", "cancelButton", "header", "message"}},
    {"NewOrReadealGameScene.csb",
     {"redealButton", "restartButton", "cancelButton", "header", "newDealNote", "restartNote"}},
    {"RulesScenePortrait.csb", {"startButton", "ScrollView_1", "game_rules", "game_name"}},
    {"RulesSceneLandscape.csb", {"startButton", "ScrollView_1", "game_rules", "game_name"}},
    {"WinLayerScore.csb",
     {"Button_menu", "Button_redeal", "BitmapFontLabel_1", "scorelabel", "thisTime", "thisMoves", "thisScore",
      "bestScore", "bestTime", "bestMoves", "bestScore_0", "bestScore_1"}},
    {"DailyChallengeEnd.csb",
     {"Button_menu", "scorelabel", "scorelabel_0", "scorelabel_1", "scorelabel_0_0", "ip_top_easy_1",
      "challenge_1", "challenge_2", "challenge_3", "ip_c_completegame_3", "ip_c_beatmoves_2",
      "ip_c_beatscore_1"}},
};

// Engine side that draws nothing: calls end up in the public fields at the bottom, which tests
// read back, while missing and tablet are set by tests to steer the answers. List and effect calls
// cast their nodes to FakeNode unchecked, so nodes passed to them must come from loadPanel or
// FakeNode::add.
class FakeEngine : public MenuEngine {
  public:
    void startDirector() override { running = true; }
    void stopDirector() override { running = false; }
    void showGLView(bool s) override { glShown = s; }
    // Each call builds a fresh tree, so state set on an earlier panel of the same layout doesn't
    // carry over. A file that is not in kLayouts, or that a test put in missing, gives null before
    // the counter is touched; loads therefore counts successful loads only.
    std::shared_ptr<MenuNode> loadPanel(const std::string& file) override {
        auto layout = kLayouts.find(file);
        if (layout == kLayouts.end() || missing.count(file))
            return nullptr;
        ++loads[file];
        auto panel = std::make_shared<FakeNode>(file);
        // All the names become direct children of the root, whatever nesting the menus may expect;
        // find searches by name, so depth makes no difference to it.
        for (auto& name : layout->second)
            panel->add(name);
        // The daily challenge layout has three numbered rows, generated here: row 1 gets
        // game_name_1, playButton_1, challenge_1_0 and so on. Eight names for each of three rows,
        // plus exitMenuButton from the table, make 25 nodes.
        if (file == "DailyChallenge.csb")
            for (int r = 0; r < 3; ++r)
                for (const char* p : {"game_name_%d", "game_picture_%d", "game_text_%d", "playButton_%d",
                                      "complete_%d", "challenge_%d_0", "challenge_%d_1", "challenge_%d_2"}) {
                    // The longest result, such as game_picture_0, takes 14 characters and the
                    // terminator, well inside the buffer.
                    char name[32];
                    std::snprintf(name, sizeof name, p, r);
                    panel->add(name);
                }
        return panel;
    }
    // Keeps the bare address and no ownership, so the caller must keep the panel alive. As a set,
    // adding a panel twice leaves one entry, and removing one that isn't there does nothing.
    void addPanel(const std::shared_ptr<MenuNode>& p) override { added.insert(p.get()); }
    void removePanel(const std::shared_ptr<MenuNode>& p) override { added.erase(p.get()); }
    void scalePanel(MenuNode&, FitBasis, float f) override { lastFactor = f; }
    void centerPanel(MenuNode&) override {}
    // The completion is stored, not run: a fade ends only when the test calls done on its entry in
    // fades. This lets a test look at the state in mid-fade.
    void fadeIn(MenuNode& node, double, std::function<void()> done) override {
        fades.push_back({&node, std::move(done)});
    }
    void pulse(MenuNode& node) override { pulsed.push_back(static_cast<FakeNode&>(node).name_); }
    // The delay is recorded beside the node's name and nothing waits for it.
    void celebrate(MenuNode& node, double delay) override {
        celebrated.push_back({static_cast<FakeNode&>(node).name_, delay});
    }
    // Only games 0 and 40 have a picture, so both answers can be reached; 40 is also FakeTable's
    // default current game.
    bool hasSpriteFrame(const std::string& name) const override {
        return name == "game_0.png" || name == "game_40.png";
    }
    bool isTablet() const override { return tablet; }
    // Rebuilds the list from nothing, dropping the old rows, so references to earlier row nodes
    // may dangle afterwards. The panel, its preview and its star all carry the game number plus
    // 100 as tag: game 40 gives 140, and a listener gets the game back by subtracting 100.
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
            // Every star shares the same listener; press passes it the star itself, whose tag
            // tells the rows apart.
            fav->listener = favourite;
            listed.push_back(item.game);
        }
        listHighlight = highlight;
    }
    // Here the tag is the position in names plus 100, so the first picture has 100. It sits on the
    // inner gamePreview node, while the imagePanel around it keeps the default -1.
    void fillWallpaperPicker(MenuNode& list, const std::vector<std::string>& names, int) override {
        auto& l = static_cast<FakeNode&>(list);
        for (size_t i = 0; i < names.size(); ++i)
            l.add("imagePanel")->add("gamePreview")->tag_ = static_cast<int>(i) + 100;
    }
    // An index below zero or past the last row gives null. The size is cast to int so that a
    // negative index is compared as signed.
    std::shared_ptr<MenuNode> listItem(MenuNode& list, int i) override {
        auto& l = static_cast<FakeNode&>(list);
        return i >= 0 && i < static_cast<int>(l.children_.size()) ? l.children_[i] : nullptr;
    }
    void highlightListItem(MenuNode&, bool) override {}
    void destroyLoader() override { ++loaderDestroyed; }

    bool running = true, glShown = true, tablet = false;
    // Layout files a test wants loadPanel to fail on, although kLayouts knows them.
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

// Score store that answers only when told to: raise queues a reply, and the test later calls
// replies[i] with the stored best, or nullopt. Entry i of asked and of replies belong to the same
// request.
class FakeScores : public BestScores {
  public:
    void raise(const std::string& className, long long score,
               std::function<void(std::optional<long long>)> reply) override {
        asked.push_back(className);
        // Hands on the higher of the two scores: with 4000 raised, a stored 3000 replies 4000 and
        // a stored 5000 replies 5000. Nullopt is passed through as it is. The callback and score
        // are captured by copy, so the reply can run long after raise has returned.
        replies.push_back([reply, score](std::optional<long long> stored) {
            reply(stored ? std::optional<long long>(std::max(*stored, score)) : std::nullopt);
        });
    }
    std::vector<std::string> asked;
    std::vector<std::function<void(std::optional<long long>)>> replies;
};

// Table whose answers come from public fields and whose actions are logged as text in calls.
// Several setters only log: selectDeck(2) adds "selectDeck:2" while getDeck still returns the
// field deck. The wallpaper, favourite, menu bar and table layer setters do change what they set.
class FakeTable : public MenuTable {
  public:
    bool isPortrait() const override { return portrait; }
    void hideMenuBar() override { menuBarHidden = true; }
    void unHideMenuBar() override { menuBarHidden = false; }
    void setTableLayerHidden(bool h) override { tableHidden = h; }
    void remakeGameView(bool) override { calls.push_back("remakeGameView"); }
    double boardHeight() const override { return 700; }
    // The count check comes first because at throws on an absent key; a setting no test has stored
    // reads as false.
    bool soundMuted() const override { return settings.count("soundMuted") && settings.at("soundMuted"); }
    // Stamps each title with the main run loop's time, so a test can check when it was played as
    // well as which one.
    void playTitle(const std::string& t) override { sounds.push_back({t, platform::RunLoop::main().now()}); }
    bool setting(const std::string& name) const override { return settings.count(name) && settings.at(name); }
    // Logs the writer's name with 1 or 0 and leaves settings alone, so setting keeps its old
    // answer until the test changes the map.
    void changeSetting(const std::string& writer, bool value) override {
        calls.push_back(writer + (value ? ":1" : ":0"));
    }
    int getDeck() const override { return deck; }
    void selectDeck(int s) override { calls.push_back("selectDeck:" + std::to_string(s)); }
    int getCardBack() const override { return back; }
    void setCardBack(int b) override { calls.push_back("setCardBack:" + std::to_string(b)); }
    void classicBack() override { calls.push_back("classicBack"); }
    void pickImage(bool, const Box&) override { calls.push_back("pickImage"); }
    int getWallpaperChoice() const override { return wallpaper; }
    // Choices up to 10 have a name, 10 giving "w10"; from 11 on there is none.
    std::optional<std::string> getWallpaperForChoice(int c) const override {
        if (c > 10)
            return std::nullopt;
        return "w" + std::to_string(c);
    }
    // From choice 10 up a second entry follows: 10 logs "setWallpaper:10" and then "pickImage", 9
    // logs only the first. restoreWallpaper logs under its own name and adds no pickImage.
    void setWallpaperForChoice(int c, const Box&) override {
        wallpaper = c;
        calls.push_back("setWallpaper:" + std::to_string(c));
        if (c >= 10)
            calls.push_back("pickImage");
    }
    void restoreWallpaper(int c) override {
        wallpaper = c;
        calls.push_back("restoreWallpaper:" + std::to_string(c));
    }
    void resetStats() override { calls.push_back("resetStats"); }
    void resetCash() override { calls.push_back("resetCash"); }
    void showPrivacyPolicy() override { calls.push_back("privacy"); }
    int currentGameNumber() const override { return current; }
    std::string currentGameNameHuman() const override { return "Klondike"; }
    std::string humanGameName(int g) const override {
        return gameName.empty() ? "Game " + std::to_string(g) : gameName;
    }
    std::string menuGameName(int g) const override { return "G" + std::to_string(g); }
    GameStats gameStats(int g) const override { return stats.count(g) ? stats.at(g) : GameStats{}; }
    // Creates the game's entry if it has none, so gameStats sees the change. The flag is logged as
    // a digit: "setFavorite:1,40".
    void setFavorite(bool f, int g) override {
        stats[g].favourite = f;
        calls.push_back("setFavorite:" + std::to_string(f) + "," + std::to_string(g));
    }
    int onLevel() const override { return 3; }
    bool winnableGame() const override { return winnable; }
    // Shares storeLoaded with loadedChallenges, so a test can't have one loaded without the other.
    bool loadedWinnable() const override { return storeLoaded; }
    bool gameIsWinnable(int g) const override { return g == 40; }
    void cancelAutoMoves() override {}
    void startGameNumber(int g) override { calls.push_back("startGameNumber:" + std::to_string(g)); }
    void startWinnable(int g) override { calls.push_back("startWinnable:" + std::to_string(g)); }
    void redealHand() override { calls.push_back("redealHand"); }
    void messageBoxResponse(int t) override { calls.push_back("messageBoxResponse:" + std::to_string(t)); }
    // Returns the preset words whatever the tags, and keeps the tags of the last request only. The
    // method is const, hence the mutable field.
    DialogWords dialogWords(const std::vector<int>& tags) const override {
        wordsAskedFor = tags;
        return words;
    }
    DialogWords words;
    mutable std::vector<int> wordsAskedFor;
    // Takes the name menuGameName makes, so game 3 ("G3") is the one without rules and game 40
    // gives "Rules of G40".
    std::optional<std::string> rulesText(const std::string& name) const override {
        if (name == "G3")
            return std::nullopt;
        return "Rules of " + name;
    }
    bool loadedChallenges() const override { return storeLoaded; }
    Challenge challenge(int) const override { return challengeRecord; }
    int challengeIndex() const override { return slot; }
    int challengeMoves() const override { return moves; }
    void startChallenge(int s) override { calls.push_back("startChallenge:" + std::to_string(s)); }
    bool scoreDisabled() const override { return false; }
    void setStatsCurrentGame(const std::string&) override {}
    // The text, intScore and gameScore all come from the one score field, just as challengeMoves
    // and realNumberOfMoves share moves; changing either field moves all its readers together.
    std::string highScoreText() const override { return std::to_string(score); }
    int intScore() const override { return score; }
    int gameScore() const override { return score; }
    int gameTime() const override { return 100; }
    int realNumberOfMoves() const override { return moves; }
    bool cashGame() const override { return cash; }
    std::string timeText(int s) const override { return std::to_string(s) + " s"; }
    std::string statText(int stat, bool) const override { return "stat" + std::to_string(stat); }
    bool canShareGames() const override { return true; }
    bool needMoreWinnableGames(int) const override { return true; }
    void shareGame() override { calls.push_back("shareGame"); }

    std::map<std::string, bool> settings;
    std::map<int, GameStats> stats;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, double>> sounds;
    bool menuBarHidden = false, tableHidden = false, winnable = false, cash = false;
    bool portrait = true, storeLoaded = true;
    int deck = 1, back = 0, wallpaper = 2, current = 40, slot = 1, moves = 90, score = 4000;
    Challenge challengeRecord{40, 5000, 100, 0};
    std::string gameName;  // when set, every game's human name

    // Counts entries equal to the whole text, argument included: "startGameNumber:40" matches,
    // "startGameNumber" alone does not.
    int count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

}  // namespace menus::fakes
