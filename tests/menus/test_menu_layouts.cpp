// The menus' layouts: each holds every node the menu scene looks up, of the kind it needs, has a
// root the size of its design canvas, and converts to a csb the loader accepts.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "engine/layouts/LayoutTables.h"

namespace {

namespace fs = std::filesystem;

// Reads the layout sources as XML and the converted layouts as flatbuffers, and compares both with
// tables of the nodes that must be there. The table from layouts() drives three of the tests, its
// keys serving as file names for the .xml and the .csb alike, while the test of the questions'
// wording names its layouts itself. Node trees are walked recursively through their "Children"
// elements, either flattened into names and kinds or measured as boxes against a sibling frame.
// The tests need no order among themselves; what they share are tables and a font cache built on
// first use.
struct Expected {
    const char* name;
    const char* ctype;  // "" for any kind
};

// The entries returned hold pointers into the static `names`, which is why that vector outlives
// the call. Each call clears and refills it, so an earlier result must not be used after a second
// call; here only the initialiser in layouts() calls it, once.
std::vector<Expected> rowNodes() {
    static std::vector<std::string> names;
    std::vector<Expected> out;
    names.clear();
    names.reserve(30);
    for (int r = 0; r < 3; ++r) {
        // The order of these eight patterns must match `kinds` below. Three rows of eight give 24
        // names, within the 30 reserved.
        for (const char* f : {"game_name_%d", "game_picture_%d", "game_text_%d", "playButton_%d",
                              "complete_%d", "challenge_%d_0", "challenge_%d_1", "challenge_%d_2"}) {
            char name[32];
            std::snprintf(name, sizeof name, f, r);
            names.push_back(name);
        }
    }
    // Indexed by i % 8, so a pattern added above needs a kind here and a new divisor. For example
    // names[11] is "playButton_1", and 11 % 8 = 3 picks "Button". The empty kind lets "complete_N"
    // be of any type.
    const char* kinds[] = {"Text", "Sprite", "Text", "Button", "", "CheckBox", "CheckBox", "CheckBox"};
    // Pointers are taken only once all the names are in place, since growth of the vector could
    // move the strings and leave the pointers stale.
    for (size_t i = 0; i < names.size(); ++i)
        out.push_back({names[i].c_str(), kinds[i % 8]});
    out.push_back({"exitMenuButton", "Button"});
    return out;
}

// Both orientations of the main menu are held to this one table, so a node added here must exist
// in the portrait and the landscape layout.
const std::vector<Expected> kMainMenu = {{"optionsButton", "Button"},     {"customizeButton", "Button"},
                                         {"rulesButton", "Button"},       {"exitMenuButton", "Button"},
                                         {"playButton", "Button"},        {"playWinnable", "Button"},
                                         {"doChallengeButton", "Button"}, {"ip_money_0", ""},
                                         {"clipView", "ListView"},        {"gamePanel", "Panel"},
                                         {"gamePreview", "Node"},         {"gameName", "TextBMFont"},
                                         {"gameInfo", "TextBMFont"},      {"gameStats", "TextBMFont"},
                                         {"gameWins", "TextBMFont"},      {"gameLosses", "TextBMFont"},
                                         {"gameTime", "TextBMFont"},      {"favorite", "CheckBox"}};
// Shared by the two orientations of the rules layout in the same way.
const std::vector<Expected> kRules = {{"startButton", "Button"},
                                      {"ScrollView_1", "ScrollView"},
                                      {"game_rules", "Text"},
                                      {"game_name", "TextBMFont"}};

// An entry added here enrols its layout in the node, border and csb tests together, so both its
// XML source and its built csb must exist under the key's name.
const std::map<std::string, std::vector<Expected>>& layouts() {
    // Built at the first call, which comes from a test body, so the two shared tables above are
    // already initialised when they are copied in.
    static const std::map<std::string, std::vector<Expected>> kLayouts = {
        {"MenuScenePortrait", kMainMenu},
        {"MenuSceneLandscape", kMainMenu},
        {"OptionsScene",
         {{"cancelButton", "Button"},
          {"okayButton", "Button"},
          {"resetStats", "Button"},
          {"resetMoney", "Button"},
          {"privacy", "Button"},
          {"rightBox", "CheckBox"},
          {"hintBox", "CheckBox"},
          {"autoBox", "CheckBox"},
          {"deckBox", "CheckBox"},
          {"soundBox", "CheckBox"},
          {"scoreBox", "CheckBox"},
          {"longAnimationBox", "CheckBox"},
          {"lockOrientationBox", "CheckBox"},
          {"cardPickup", "CheckBox"},
          {"menuPosBox", "CheckBox"},
          {"MenuAtTopLabel", "TextBMFont"}}},
        {"DialogBox", {{"cancelButton", "Button"}, {"okayButton", "Button"}, {"ip_reset_stats_1", "Sprite"}}},
        {"CustomizeScene",
         {{"antiqueCards", "CheckBox"},
          {"largePrint", "CheckBox"},
          {"classicCards", "CheckBox"},
          {"easyRead", "CheckBox"},
          {"classicback", "CheckBox"},
          {"customback", "CheckBox"},
          {"cleanback", "CheckBox"},
          {"cancelButton", "Button"},
          {"okayButton", "Button"},
          {"ListView_1", "ListView"},
          {"imagePanel", "Panel"},
          {"game_0_1", "Node"}}},
        {"DailyChallenge", rowNodes()},
        {"DailyChallengeEnd",
         {{"Button_menu", "Button"},
          {"scorelabel", "TextBMFont"},
          {"scorelabel_0", "TextBMFont"},
          {"scorelabel_1", "TextBMFont"},
          {"scorelabel_0_0", "TextBMFont"},
          {"ip_top_easy_1", "Sprite"},
          {"challenge_1", "CheckBox"},
          {"challenge_2", "CheckBox"},
          {"challenge_3", "CheckBox"},
          {"ip_c_completegame_3", ""},
          {"ip_c_beatmoves_2", ""},
          {"ip_c_beatscore_1", ""}}},
        {"NewGameScene",
         {{"startButton", "Button"}, {"cancelButton", "Button"}, {"header", "Sprite"}, {"message", "Text"}}},
        {"RestartDealScene",
         {{"startButton", "Button"}, {"cancelButton", "Button"}, {"header", "Sprite"}, {"message", "Text"}}},
        {"NewOrReadealGameScene",
         {{"redealButton", "Button"},
          {"restartButton", "Button"},
          {"cancelButton", "Button"},
          {"header", "Sprite"},
          {"newDealNote", "Text"},
          {"restartNote", "Text"}}},
        {"RulesScenePortrait", kRules},
        {"RulesSceneLandscape", kRules},
        {"WinLayerScore",
         {{"Button_menu", "Button"},
          {"Button_redeal", "Button"},
          {"BitmapFontLabel_1", "TextBMFont"},
          {"scorelabel", "TextBMFont"},
          {"thisTime", "TextBMFont"},
          {"thisMoves", "TextBMFont"},
          {"thisScore", "TextBMFont"},
          {"bestScore", "TextBMFont"},
          {"bestTime", "TextBMFont"},
          {"bestMoves", "TextBMFont"},
          {"bestScore_0", "TextBMFont"},
          {"bestScore_1", "TextBMFont"}}},
    };
    return kLayouts;
}

// Every node element by name, with its kind ("Button" for ctype "ButtonObjectData").
void collect(const tinyxml2::XMLElement* e, std::multimap<std::string, std::string>& out) {
    // A node without a name is filed under the empty string, so it can't be mistaken for an
    // expected one.
    const char* name = e->Attribute("Name");
    // An element without a ctype counts as a plain node and ends up with the kind "Node".
    std::string ctype = e->Attribute("ctype") ? e->Attribute("ctype") : "NodeObjectData";
    // A ctype without the "ObjectData" suffix is kept whole, because substr accepts npos as a
    // length. The multimap keeps repeated names, which the uniqueness check relies on.
    out.emplace(name ? name : "", ctype.substr(0, ctype.find("ObjectData")));
    if (const auto* children = e->FirstChildElement("Children"))
        for (const auto* c = children->FirstChildElement(); c; c = c->NextSiblingElement())
            collect(c, out);
}

// The ASSERTs end the whole test at the first layout that fails them, so the layouts after it go
// unchecked in that run; the EXPECTs report and carry on.
TEST(MenuLayouts, EveryLayoutHoldsTheNodesTheMenusLookUp) {
    for (const auto& [layout, expected] : layouts()) {
        tinyxml2::XMLDocument doc;
        const fs::path xml = fs::path(VELMORA_TEST_FIXTURES) / "../../resources/layouts" / (layout + ".xml");
        ASSERT_EQ(doc.LoadFile(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
        const auto* root = doc.RootElement()->FirstChildElement("ObjectData");
        ASSERT_TRUE(root) << layout;
        std::multimap<std::string, std::string> nodes;
        collect(root, nodes);
        for (const auto& e : expected) {
            // With repeated names this yields just one of them, so the kind check speaks for the
            // node only together with the count of one below.
            auto found = nodes.find(e.name);
            ASSERT_NE(found, nodes.end()) << layout << " lacks " << e.name;
            if (*e.ctype) {
                EXPECT_EQ(found->second, e.ctype) << layout << ": " << e.name;
            }
            // A lookup by name can return only one node, so a second with the same name would make
            // the result ambiguous.
            EXPECT_EQ(nodes.count(e.name), 1u) << layout << " has more than one " << e.name;
        }
        // The root is the design canvas, with a full-canvas background as its first child.
        const auto* size = root->FirstChildElement("Size");
        ASSERT_TRUE(size);
        // FloatAttribute gives 0 for a missing attribute, so the check that w is above 0 also
        // catches a Size without X.
        const float w = size->FloatAttribute("X"), h = size->FloatAttribute("Y");
        EXPECT_GT(w, 0);
        // The background is picked by its place, not its name: a node inserted ahead of it in the
        // XML would be measured instead.
        const auto* background = root->FirstChildElement("Children")->FirstChildElement();
        const auto* bsize = background->FirstChildElement("Size");
        EXPECT_FLOAT_EQ(bsize->FloatAttribute("X"), w) << layout;
        EXPECT_FLOAT_EQ(bsize->FloatAttribute("Y"), h) << layout;
    }
}

// A node's box in the canvas (y up): its position less its anchor's share of its scaled size.
struct Box {
    // x0, y0 is the lower left corner and x1, y1 the upper right, as long as the node's scales are
    // positive.
    float x0, y0, x1, y1;
};
// Size and Position must be present; a missing Scale counts as 1 and a missing AnchorPoint as 0,
// the lower left corner. The result is in the parent's coordinates, so only boxes of siblings can
// be compared.
Box boxOf(const tinyxml2::XMLElement* node) {
    const auto* size = node->FirstChildElement("Size");
    const auto* pos = node->FirstChildElement("Position");
    const auto* scale = node->FirstChildElement("Scale");
    const auto* anchor = node->FirstChildElement("AnchorPoint");
    const float w = size->FloatAttribute("X") * (scale ? scale->FloatAttribute("ScaleX", 1) : 1);
    const float h = size->FloatAttribute("Y") * (scale ? scale->FloatAttribute("ScaleY", 1) : 1);
    // For example X = 100, a width of 40 scaled by 1.5 and an anchor of 0.5 give w = 60 and a box
    // from 70 to 130.
    const float x = pos->FloatAttribute("X") - w * (anchor ? anchor->FloatAttribute("ScaleX") : 0);
    const float y = pos->FloatAttribute("Y") - h * (anchor ? anchor->FloatAttribute("ScaleY") : 0);
    return {x, y, x + w, y + h};
}

// How far a bitmap font's letters reach in its line: its line height and the top and foot of
// the glyphs' ink below the line's top (the outline included), over every glyph it holds.
struct FontInk {
    float lineHeight = 0, top = 0, foot = 0;
};
FontInk fontInk(const std::string& file) {
    // Results are kept per file, so a font used by many texts is parsed once. A failed read is
    // kept too, as zeros, and is therefore reported only at the first request.
    static std::map<std::string, FontInk> known;
    if (auto found = known.find(file); found != known.end())
        return found->second;
    std::ifstream in(fs::path(VELMORA_BUNDLE_DIR) / file);
    FontInk ink;
    bool any = false;
    auto field = [](const std::string& line, const std::string& key) {
        // The leading space stops a key from matching the tail of a longer one. The value starts
        // after the space, the key and the equals sign, hence key.size() + 2; stof stops at the
        // first character that isn't part of the number.
        const size_t at = line.find(" " + key + "=");
        return at == std::string::npos ? 0.0f : std::stof(line.substr(at + key.size() + 2));
    };
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("common ", 0) == 0)
            ink.lineHeight = field(line, "lineHeight");
        // The space after "char" keeps out the "chars count=" line. Glyphs without height, such as
        // a blank, have no ink and must not stretch the range.
        if (line.rfind("char ", 0) != 0 || field(line, "height") <= 0)
            continue;
        const float top = field(line, "yoffset"), foot = top + field(line, "height");
        // The first glyph sets both limits, since the initial 0 would otherwise win every minimum.
        // Glyphs with yoffset 8 and height 30, then 12 and 34, give top 8 and foot 46.
        ink.top = any ? std::min(ink.top, top) : top;
        ink.foot = any ? std::max(ink.foot, foot) : foot;
        any = true;
    }
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(any && ink.lineHeight > 0) << "no glyphs in " << file;
    return known[file] = ink;
}

// A bitmap-font text's ink, as high as the font's tallest letters reach at its place (one line;
// sideways it depends on the words shown, which the menus fit at run time).
Box inkOf(const tinyxml2::XMLElement* text) {
    const auto* font = text->FirstChildElement("LabelBMFontFile_CNB");
    const FontInk ink = fontInk(font && font->Attribute("Path") ? font->Attribute("Path") : "");
    const auto* pos = text->FirstChildElement("Position");
    const auto* scale = text->FirstChildElement("Scale");
    const auto* anchor = text->FirstChildElement("AnchorPoint");
    const float sy = scale ? scale->FloatAttribute("ScaleY", 1) : 1;
    // The anchor is a share of the line height measured from the bottom, so the line's top lies
    // the remaining share above the position. With Y = 100, anchor 0.5, line height 40 and scale 1
    // it is at 120; ink from 8 to 30 below it then spans 90 to 112.
    const float lineTop = pos->FloatAttribute("Y") +
                          (1 - (anchor ? anchor->FloatAttribute("ScaleY") : 0)) * ink.lineHeight * sy;
    const float x = pos->FloatAttribute("X");
    // The ink is measured downwards while the canvas runs upwards, so foot gives the lower edge.
    // Both x values are the position itself, so sideways only that point is held inside the
    // border.
    return {x, lineTop - ink.foot * sy, x, lineTop - ink.top * sy};
}

// The check boxes, buttons and words of a framed picture stand inside its border: a panel's
// "frame" and a game row's "itemBackground" both draw the panel picture, whose gold edge runs 4 to
// 9 points in from its box; a check box's square is 6 points in from its own box, a button's body
// at least 3, a text's letters as its font's glyphs reach.
TEST(MenuLayouts, FramedPicturesKeepTheirControlsAndWordsInsideTheBorder) {
    // The border is one point more than the 9 at which the gold edge ends. The insets are
    // subtracted as they stand, without the node's scale.
    constexpr float kBorder = 10, kCheckBoxInset = 6, kButtonInset = 3;
    // A std::function with a name, captured by reference, lets the lambda call itself for nested
    // children.
    std::function<void(const std::string&, const tinyxml2::XMLElement*)> check =
        [&](const std::string& layout, const tinyxml2::XMLElement* children) {
            const tinyxml2::XMLElement* frame = nullptr;
            // The frame is sought in a pass of its own, so controls listed before it are checked
            // as well. Should a level hold several, the last one counts.
            for (const auto* c = children->FirstChildElement(); c; c = c->NextSiblingElement())
                if (c->Attribute("Name", "frame") || c->Attribute("Name", "itemBackground"))
                    frame = c;
            for (const auto* c = children->FirstChildElement(); c; c = c->NextSiblingElement()) {
                // Descends before looking at this level's frame, so framed panels nested in an
                // unframed one are still reached. Each level uses its own frame only, as positions
                // are relative to the parent.
                if (const auto* inner = c->FirstChildElement("Children"))
                    check(layout, inner);
                if (!frame)
                    continue;
                const std::string ctype = c->Attribute("ctype") ? c->Attribute("ctype") : "";
                Box b;
                float inset = 0;
                if (ctype == "CheckBoxObjectData" || ctype == "ButtonObjectData") {
                    b = boxOf(c);
                    inset = ctype == "CheckBoxObjectData" ? kCheckBoxInset : kButtonInset;
                } else if (ctype == "TextBMFontObjectData" && c->Attribute("VisibleForFrame", "True")) {
                    b = inkOf(c);
                } else {
                    // Other kinds, the frame itself and ordinary texts among them, are not
                    // measured.
                    continue;
                }
                const Box f = boxOf(frame);
                // The inset is the transparent rim a control may lay over the border. With a frame
                // starting at 0, a check box at x0 = 4 just passes, as 4 + 6 = 10, and one at 3
                // fails; a button must start at 7 or further in.
                EXPECT_TRUE(b.x0 + inset >= f.x0 + kBorder && b.x1 - inset <= f.x1 - kBorder &&
                            b.y0 + inset >= f.y0 + kBorder && b.y1 - inset <= f.y1 - kBorder)
                    << layout << ": " << c->Attribute("Name") << " (" << b.x0 << ", " << b.y0 << " to "
                    << b.x1 << ", " << b.y1 << ") meets the border of " << frame->Attribute("Name") << " ("
                    << f.x0 << ", " << f.y0 << " to " << f.x1 << ", " << f.y1 << ")";
            }
        };
    for (const auto& entry : layouts()) {
        tinyxml2::XMLDocument doc;
        const fs::path xml =
            fs::path(VELMORA_TEST_FIXTURES) / "../../resources/layouts" / (entry.first + ".xml");
        ASSERT_EQ(doc.LoadFile(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
        check(entry.first, doc.RootElement()->FirstChildElement("ObjectData")->FirstChildElement("Children"));
    }
}

// The text of a layout's node `name`, or "" when it has none.
std::string labelOf(const std::string& layout, const char* name) {
    tinyxml2::XMLDocument doc;
    const fs::path xml = fs::path(VELMORA_TEST_FIXTURES) / "../../resources/layouts" / (layout + ".xml");
    // An unreadable file gives the same empty text as a missing node, so a comparison with real
    // wording fails in either case.
    if (doc.LoadFile(xml.c_str()) != tinyxml2::XML_SUCCESS)
        return "";
    // Searches depth first in document order. A node of the right name that has neither text
    // attribute yields null, and the search goes on among the nodes after it.
    std::function<const char*(const tinyxml2::XMLElement*)> find = [&](const tinyxml2::XMLElement* e) {
        if (const char* n = e->Attribute("Name"); n && std::string(n) == name)
            return e->Attribute("LabelText") ? e->Attribute("LabelText") : e->Attribute("ButtonText");
        if (const auto* children = e->FirstChildElement("Children"))
            for (const auto* c = children->FirstChildElement(); c; c = c->NextSiblingElement())
                if (const char* found = find(c))
                    return found;
        // The cast gives this return the same type as the others, which the lambda's deduced
        // return type requires.
        return static_cast<const char*>(nullptr);
    };
    const char* text = find(doc.RootElement()->FirstChildElement("ObjectData"));
    // The text found belongs to `doc`, so it is copied into the returned string before the
    // document is destroyed.
    return text ? text : "";
}

// Each question says what its answers do: a new game counts the game under way as a loss; the
// restart question (its own layout) says the deal starts again and promises no loss, since a
// restart counts nothing; the question offering both says so of each.
TEST(MenuLayouts, QuestionsSayWhatTheirAnswersDo) {
    EXPECT_EQ(labelOf("NewGameScene", "message"), "The game under way will count as a loss.");
    EXPECT_EQ(labelOf("NewOrReadealGameScene", "newDealNote"), "A new deal counts this game as a loss.");
    EXPECT_EQ(labelOf("NewOrReadealGameScene", "restartNote"), "Restarting this deal counts nothing.");
    // Only two phrases are looked for here, so the rest of the message may be reworded freely,
    // unlike the notes above, which must match in full.
    const std::string restart = labelOf("RestartDealScene", "message");
    EXPECT_NE(restart.find("starts again"), std::string::npos) << restart;
    EXPECT_NE(restart.find("Nothing is counted"), std::string::npos) << restart;
    EXPECT_EQ(labelOf("RestartDealScene", "startButton"), "RESTART");
}

TEST(MenuLayouts, ConvertedLayoutsPassTheLoadersChecks) {
    for (const auto& entry : layouts()) {
        const fs::path csb = fs::path(VELMORA_BUNDLE_DIR) / (entry.first + ".csb");
        // Binary mode keeps the bytes as written, with no line-end translation that would shift
        // the buffer's offsets.
        std::ifstream in(csb, std::ios::binary);
        ASSERT_TRUE(in) << csb;
        std::stringstream bytes;
        bytes << in.rdbuf();
        // The table read below points straight into this string, so it must stay alive and
        // unchanged while `file` is used.
        const std::string data = bytes.str();
        flatbuffers::Verifier verifier(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        // Verification comes before any field is read, since flatbuffers accessors follow the
        // stored offsets without checking them against the buffer's size.
        ASSERT_TRUE(authoring::VerifyLayoutFileTableBuffer(verifier)) << csb;
        const auto* file = authoring::GetLayoutFileTable(data.data());
        // A table field left out of the buffer reads as null, so this must stop the test before
        // the root is dereferenced.
        ASSERT_TRUE(file->nodeTree()) << csb;
        EXPECT_EQ(file->nodeTree()->classname()->str(), "Node") << csb;
        EXPECT_GE(file->nodeTree()->children()->size(), 3u) << csb;
    }
}

}  // namespace
