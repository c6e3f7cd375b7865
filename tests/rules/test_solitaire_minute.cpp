// The timed level games: the level file reader (refusals included), the shipped levels, and
// a game on a small fixture level on the virtual clock: pieces, rotation, keys, freeness by
// overlap, the Golf rule with wrapping and the wild card, the streak, unlocking and its undo,
// idle hints, the paused clock, the loss after the double check, and levels stored on a win.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>

#include "platform/graphics/GraphicsContext.h"
#include "rules/LevelFile.h"
#include "rules/SolitaireMinute.h"
#include "tests/rules/ShippedLevelsFixture.h"

namespace {

// Builds the XML for one piece: a Size element, then an object holding a Position and a Sprite.
// The Size stands outside the object and stays in force for later pieces, so writing it each time
// lets callers mix upright and turned pieces freely. x and y are the top left corner, not the
// centre. %g drops trailing zeros, so 92.0 becomes "92", and the refusal tests match error texts
// that quote such values.
std::string piece(double x, double y, double w, double h, const char* sprite) {
    char text[256];
    std::snprintf(
        text, sizeof text,
        "<Size value=\"{%g, %g}\"/><object><Position value=\"{%g, %g}\"/><Sprite value=\"%s\"/></object>\n",
        w, h, x, y, sprite);
    return text;
}

// Fourteen pieces: 0 lies under 1; 2 (turned) lies under 3; 4, 5 and 6 may carry keys; 7 to
// 13 stand free in a row.
std::string fixtureLevel() {
    std::string xml = "<?xml version=\"1.0\"?>\n<level>\n";
    // Pieces 0 and 1 share a strip: 0 spans x 100 to 192 and 1 starts at x 150, so they overlap by
    // 42 points over their full height. The later piece lies on top.
    xml += piece(100, 200, 92, 138, "card.png");
    xml += piece(150, 200, 92, 138, "card.png");
    // Width 138 and height 92 make this a turned piece, spanning x 400 to 538 and y 200 to 292.
    // Piece 3 starts at (480, 250) and covers its lower right corner, 58 by 42 points. Several
    // tests rely on exactly this overlap.
    xml += piece(400, 200, 138, 92, "card.png");
    xml += piece(480, 250, 92, 138, "card.png");
    // The sprite name decides the key list: "14.png" puts a piece on the high list, "27.png" on
    // the low one. Here the high list is 4, 5, 6 and the low list 7, 8, 9, each with the three
    // pieces a list in use must offer.
    xml += piece(650, 200, 92, 138, "14.png");
    xml += piece(750, 200, 92, 138, "14.png");
    xml += piece(800, 380, 92, 138, "14.png");
    // Steps of 100 against a width of 92 leave gaps of 8 points, so none of these seven covers
    // another. Tests put cards here when overlap must not affect the result.
    for (int k = 0; k < 7; ++k)
        xml += piece(20 + 100 * k, 420, 92, 138, k < 3 ? "27.png" : "card.png");
    return xml + "</level>\n";
}

using LevelFileTest = ShippedLevelsTest;

// Fixture for playing whole games on levels written by the test. It keeps its own bundle folder,
// and each play() records how many piles the level has and whether it has a wild card, because
// every holder number after the piles depends on both.
class MinuteTest : public ShippedLevelsTest {
  protected:
    void SetUp() override {
        // The base fixture goes first, so the device and bundle folder set below are the ones in
        // force when a test starts its game.
        ShippedLevelsTest::SetUp();
        auto device = platform::DeviceProfile::tablet();
        device.orientation = platform::Orientation::LandscapeLeft;
        platform::DeviceProfile::setCurrent(device);
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velmora-levels-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Level n is read from file n + 1, so these five files serve levels 1, 5, 7, 15 and 29. A
        // test that plays another level has to write its file first.
        for (int file : {2, 6, 8, 16, 30})
            writeLevel(file, fixtureLevel());
        platform::Paths::shared().setBundleDir(dir);
    }
    void TearDown() override {
        ShippedLevelsTest::TearDown();
        // Faces a test wrote here are not read once the folder is gone.
        if (wroteFaces)
            ClearImageCache();
        std::filesystem::remove_all(dir);
    }
    // Writes or replaces one level file; the number is that of the file, one above the level. The
    // stream is a temporary, so the text is flushed and the file closed by the end of the
    // statement, before a game can read it.
    void writeLevel(int file, const std::string& xml) {
        char name[32];
        std::snprintf(name, sizeof name, "level_%02d.xml", file);
        std::ofstream(dir / name) << xml;
    }
    // Holder numbers: 0 stock, 1.. piles, then the wild card holder (level 15 on), then pieces.
    int pieceHolder(int i) const { return 1 + game->numSinks() * 0 + piles + (wild ? 1 : 0) + i; }
    // Starts a new game at the given level. The level is stored before the start because the game
    // takes it from there. The pile count and wild flag repeat the game's own thresholds (a fourth
    // pile from level 5, a wild card from level 15) and must change with them. Piece 0 is thus
    // holder 4 at level 1, 5 at level 5 and 6 at level 15.
    std::shared_ptr<SolitaireMinute> play(const char* className = "SolitaireMinute", int level = 1) {
        levels.level = level;
        game = start<SolitaireMinute>(className);
        piles = level > 4 ? 4 : 3;
        wild = level > 14;
        return game;
    }
    // A board of the given pieces (piece -> serial), pile tops and stock; everything else empty.
    Board board(const std::vector<std::pair<int, int>>& pieces, std::vector<int> pileTops,
                std::vector<int> stock = {}) {
        // Call play() before this, since pieceHolder() uses the pile count and wild flag of the
        // current level. A 0 in pileTops leaves that pile empty. Repeated put() calls on one
        // holder add cards, which lets tests pour in the rest of the deck one serial at a time.
        Board b;
        b.put(0, stock, false);
        for (size_t p = 0; p < pileTops.size(); ++p)
            if (pileTops[p])
                b.put(1 + static_cast<int>(p), {pileTops[p]});
        for (auto [i, serial] : pieces)
            b.put(pieceHolder(i), {serial});
        return b;
    }

    // Plain faces (a colour for each serial, a dark band across) and a half-clear key badge in
    // the fixture bundle: what a key face is drawn from.
    void writeFacesAndBadge() {
        auto write = [&](const std::string& name,
                         const std::function<void(platform::GraphicsContext&)>& draw) {
            auto context = platform::GraphicsContext::createBitmap(100, 145);
            draw(*context);
            EXPECT_TRUE(context->takeImage().writePNG((dir / name).string())) << name;
        };
        for (int serial = 1; serial <= Card::kWildSerial; ++serial)
            write(PlayingCard::cardPngForSerialNumber(serial), [&](platform::GraphicsContext& c) {
                // Each serial has its own colour: one step moves red and blue by 1/53, about 5
                // levels of 255. A key face drawn from the wrong card therefore differs in its
                // pixels.
                c.setFillColor(platform::Color::rgba(serial / 53.0, 0.8, 1 - serial / 53.0));
                c.fillRect({0, 0, 100, 145});
                c.setFillColor(platform::Color::gray(0.1));
                c.fillRect({0, 60, 100, 25});
            });
        write("key.png", [](platform::GraphicsContext& c) {
            // At alpha 0.5 a badge laid twice covers three quarters instead of half, so a face
            // that is badged again on top of an earlier badge no longer matches the dealt one.
            c.setFillColor(platform::Color::rgba(0.9, 0.7, 0.1, 0.5));
            c.fillEllipse({20, 40, 60, 60});
        });
        // Drops images looked up before the files were written, so the next lookup by name reads
        // the new ones. The flag below makes TearDown clear the cache once more, or these faces
        // would reach later tests.
        ClearImageCache();
        wroteFaces = true;
    }
    // The key cards' faces by serial.
    std::map<int, platform::Image> keyFaces() const {
        std::map<int, platform::Image> faces;
        for (int i = 0; i < BitHolder::getNumberBits(); ++i)
            for (auto& card : cardsIn(i))
                if (auto* playing = card ? card->asPlayingCard() : nullptr; playing && playing->keyCard())
                    faces[card->serialNumber()] = card->front()->contents();
        return faces;
    }
    // Takes the current game off the table so that another can be started within the same test.
    // The timers are stopped first, then the table leaves the screen and the holder list is reset
    // for the next game. The member game still keeps the old object alive until play() overwrites
    // it.
    void endGame() {
        game->stopGame();
        table->removeFromSuperlayer();
        game_.reset();
        BitHolder::resetForNewUndos();
    }

    std::filesystem::path dir;
    std::shared_ptr<SolitaireMinute> game;
    int piles = 3;
    bool wild = false;
    bool wroteFaces = false;
};

// Counts the pixels that differ between two images. Images of different sizes give -1, which fails
// a comparison with 0 just as a real difference does, and also keeps the loop from reading outside
// the smaller image.
int differingPixels(const platform::Image& a, const platform::Image& b) {
    if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
        return -1;
    int differ = 0;
    for (int y = 0; y < a.pixelHeight(); ++y)
        for (int x = 0; x < a.pixelWidth(); ++x)
            differ += a.rawPixelAt(x, y) != b.rawPixelAt(x, y);
    return differ;
}

}  // namespace

TEST_F(LevelFileTest, ReadsPiecesSizesAndKeyLists) {
    auto level = LevelFile::parse(
        "<l><Size value=\"{92, 138}\"/><Position value=\"{1, 1}\"/>"
        "<object><Position value=\"{10, 20}\"/><Sprite value=\"14.png\"/></object>"
        "<Size value=\"{138,92}\"/><object><Position value=\" { 30.5 , 40 } \"/><Sprite "
        "value=\"x.png\"/></object>"
        "<object><Position value=\"{1,2}\"/><Sprite value=\"14.png\"/></object>"
        "<object><Position value=\"{3,4}\"/><Sprite value=\"14.png\"/></object>"
        "<ns:Size value=\"{1, 1}\"/><object><Position value=\"{5,6}\"/><Sprite "
        "value=\"x.png\"/></object></l>");
    ASSERT_TRUE(level);
    // Checked with ASSERT because the lines below index up to piece 4.
    ASSERT_EQ(level->pieces.size(), 5u) << "a Position outside an object makes no piece";
    // The centre is the origin plus half the size: 10 + 92 / 2 = 56 and 20 + 138 / 2 = 89.
    EXPECT_EQ(level->pieces[0].centre(), (platform::Point{56, 89}));
    EXPECT_FALSE(level->pieces[0].rotated());
    EXPECT_TRUE(level->pieces[1].rotated());
    // Spaces around the braces and the numbers are accepted, and fractions are kept.
    EXPECT_EQ(level->pieces[1].origin, (platform::Point{30.5, 40}));
    EXPECT_EQ(level->pieces[4].size, (platform::Size{138, 92})) << "a prefixed name is another element";
    // Pieces 0, 2 and 3 name "14.png". Pieces 1 and 4 name "x.png", which belongs to neither list.
    EXPECT_EQ(level->keyHighs, (std::vector<int>{0, 2, 3}));
    EXPECT_TRUE(level->keyDowns.empty());
}

TEST_F(LevelFileTest, RefusesWhatItCannotPlay) {
    std::string many = "<l><Size value=\"{92, 138}\"/>";
    // One more than the limit of 64, so this also pins where the limit lies.
    for (int i = 0; i < 65; ++i)
        many += "<object><Position value=\"{1, 1}\"/><Sprite value=\"a.png\"/></object>";
    many += "</l>";
    std::string twoKeys = "<l><Size value=\"{92, 138}\"/>";
    // Four pieces, of which only the first two name a high key. The low list stays empty.
    for (int i = 0; i < 4; ++i)
        twoKeys += std::string("<object><Position value=\"{1, 1}\"/><Sprite value=\"") +
                   (i < 2 ? "14" : "x") + ".png\"/></object>";
    twoKeys += "</l>";
    // Each case has to fail for its own reason: the test looks for a fragment of the error text,
    // so a file refused on other grounds does not pass. In the bad size case a good Size follows
    // the bad one, and the file is refused all the same.
    struct Case {
        const char* what;
        std::string xml;
        const char* reason;  // found in the error
    };
    const Case cases[] = {
        {"not XML", "<l><object>", "Error on XML Parse"},
        {"no pieces", "<l><Size value=\"{92, 138}\"/></l>", "no pieces"},
        {"bad point", "<l><object><Position value=\"{1; 2}\"/></object></l>", "bad Position value"},
        {"bad size", "<l><Size value=\"{92}\"/>" + piece(1, 1, 92, 138, "a.png") + "</l>", "bad Size value"},
        {"size of no width", "<l>" + piece(1, 1, 0, 138, "a.png") + "</l>",
         "Size '{0, 138}' is not a width and a height above 0"},
        {"size of no height", "<l>" + piece(1, 1, 92, 0, "a.png") + "</l>", "Size '{92, 0}'"},
        {"65 pieces", many, "more than 64 pieces"},
        {"empty text", "", "Error on XML Parse"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(LevelFile::parse(c.xml, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // A list of two keys is the game's to judge, by the list its level uses.
    auto two = LevelFile::parse(twoKeys);
    ASSERT_TRUE(two);
    // The argument selects the list: false the high one, true the low one. An empty list is
    // accepted and one with two pieces is not; three are enough.
    EXPECT_FALSE(two->keysFit(false)) << "the high list in use has two pieces";
    EXPECT_TRUE(two->keysFit(true)) << "the low list in use is empty";
    std::string error;
    EXPECT_FALSE(LevelFile::load("/nonexistent/level_99.xml", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    // File names run one ahead of the levels, with two digits: level 1 is level_02 and level 29 is
    // level_30.
    EXPECT_EQ(LevelFile::resourceName(1), "level_02");
    EXPECT_EQ(LevelFile::resourceName(29), "level_30");
    // The whole text has to be a point: trailing characters are refused, and so is a value that is
    // not a finite number.
    EXPECT_FALSE(ParsePointString("{1, 2} x"));
    EXPECT_FALSE(ParsePointString("{nan, 2}"));
}

TEST_F(LevelFileTest, SizeAndOpenPieceCarryOverAndEveryPositionMakesAPiece) {
    // The first file ends inside an opened piece, and it stays open for the next file.
    ASSERT_TRUE(LevelFile::parse("<l>" + piece(0, 0, 138, 92, "a.png") + "<object></l>"));
    auto next = LevelFile::parse(
        "<l><Position value=\"{10, 20}\"/><Position value=\"{30, 40}\"/><Sprite value=\"14.png\"/>"
        "<object><Sprite value=\"x.png\"/></object>"
        "<object><Position value=\"{70, 80}\"/><Sprite value=\"27.png\"/></object>"
        "<Position value=\"{90, 90}\"/><Sprite value=\"14.png\"/></l>");
    ASSERT_TRUE(next);
    struct Expected {
        platform::Point origin;
        int number;
    };
    // The number counts object elements, not Positions. Both Positions in the carried over piece
    // have number 0, the object with only a Sprite takes number 1 without laying anything, and the
    // last object is number 2. Pieces and numbers therefore do not run in step, and the key lists
    // hold numbers.
    const Expected expected[] = {{{10, 20}, 0}, {{30, 40}, 0}, {{70, 80}, 2}};
    ASSERT_EQ(next->pieces.size(), std::size(expected))
        << "no Size or object before the first Positions, a second Position makes a second piece, "
           "and a Position outside an object makes none";
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(next->pieces[i].origin, expected[i].origin);
        EXPECT_EQ(next->pieces[i].number, expected[i].number);
        EXPECT_EQ(next->pieces[i].size, (platform::Size{138, 92})) << "the size of the file before";
    }
    EXPECT_EQ(next->keyHighs, std::vector<int>{0}) << "the Sprite outside an object names nothing";
    EXPECT_EQ(next->keyDowns, std::vector<int>{2}) << "a Sprite without a Position still counts";
}

TEST_F(LevelFileTest, KeepsThePiecesReadBeforeAnXmlFault) {
    const std::string two =
        "<l><Size value=\"{92, 138}\"/>\n"
        "<object><Position value=\"{10, 20}\"/><Sprite value=\"14.png\"/></object>\n"
        "<object><Position value=\"{30, 40}\"/><Sprite value=\"14.png\"/></object>\n";
    // Each tail is appended to two good pieces. None of them completes a third Position before its
    // fault, so exactly two pieces have to remain. The last tail breaks only after the root was
    // closed properly and is reported as a fault too.
    const std::pair<const char*, std::string> faults[] = {
        {"mismatched end tag", "</objekt><object><Position value=\"{5, 6}\"/></object></l>"},
        {"unknown entity", "<object>&nbsp;<Position value=\"{5, 6}\"/></object></l>"},
        {"unquoted value", "<object><Position value={5,6}/></object></l>"},
        {"cut short", "<object><Position value=\"{5, 6"},
        {"no end tags", "<object>"},
        {"document type with an entity", "<!DOCTYPE l [<!ENTITY e \"x\">]><Sprite value=\"&e;\"/></l>"},
        {"text after the root", "</l>junk"},
    };
    for (const auto& [what, tail] : faults) {
        SCOPED_TRACE(what);
        std::string error;
        auto level = LevelFile::parse(two + tail, &error);
        ASSERT_TRUE(level) << error;
        EXPECT_EQ(level->pieces.size(), 2u) << "nothing after the fault is read";
        EXPECT_EQ(level->pieces[1].origin, (platform::Point{30, 40}));
        EXPECT_NE(level->parseError.find("line "), std::string::npos) << level->parseError;
        EXPECT_TRUE(level->keyHighs.empty()) << "a key list cut to two is dropped, not refused";
    }
    // Read whole: no fault to report, and the same two-entry list stays for the game to refuse.
    auto kept = LevelFile::parse(two + "</l>");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->keyHighs, (std::vector<int>{0, 1}));
    EXPECT_FALSE(kept->keysFit(false));
    auto whole =
        LevelFile::parse(two + "<object><Position value=\"{5, 6}\"/><Sprite value=\"14.png\"/></object></l>");
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->parseError.empty());
    EXPECT_EQ(whole->keyHighs, (std::vector<int>{0, 1, 2}));
    // A fault before any piece leaves nothing to play.
    std::string error;
    EXPECT_FALSE(LevelFile::parse("<l><Size value=\"{92, 138}\"/><object></l>", &error));
    // rfind with start 0 matches only at the very beginning, so the message has to open with this
    // text.
    EXPECT_EQ(error.rfind("Error on XML Parse: line 1:", 0), 0u) << error;
}

TEST_F(LevelFileTest, ShippedLevelsLoadAndGrow) {
    // Holds the piece count of the level before, so the loop requires that no level has fewer
    // pieces than its predecessor. After the loop it holds the count of level 29.
    size_t previous = 0;
    for (int level = 1; level <= 29; ++level) {
        SCOPED_TRACE(level);
        std::string error;
        auto file = LevelFile::load(shippedLevels() / (LevelFile::resourceName(level) + ".xml"), &error);
        ASSERT_TRUE(file) << error;
        EXPECT_GE(file->pieces.size(), previous) << "levels grow";
        previous = file->pieces.size();
        // One card also goes to the first pile, so 40 pieces would leave 52 - 40 - 1 = 11 cards in
        // the stock.
        EXPECT_LE(file->pieces.size(), 40u) << "the stock keeps cards to play";
        EXPECT_GE(file->keyHighs.size(), 3u);
        EXPECT_GE(file->keyDowns.size(), 3u);
        // Compares two truth values, so it checks both directions: levels 1 to 7 have no turned
        // piece and every level from 8 on has at least one.
        EXPECT_EQ(
            std::count_if(file->pieces.begin(), file->pieces.end(), [](auto& p) { return p.rotated(); }) > 0,
            level >= 8);
        // Inside the landscape table, above the stock row (1024 x 768: cards 92 x 138).
        for (const auto& p : file->pieces) {
            auto c = p.centre();
            // A turned card swaps its sides. The 96 taken from y is the same shift the game
            // applies when it lays a piece, and the lower bound comes to 768 - 138 - 69 = 561.
            double w = p.rotated() ? 138 : 92, h = p.rotated() ? 92 : 138;
            EXPECT_GE(c.x - w / 2, 0);
            EXPECT_LE(c.x + w / 2, 1024);
            EXPECT_GE(c.y - 96 - h / 2, 0);
            EXPECT_LE(c.y - 96 + h / 2, 768 - 138 - 69);
        }
    }
    EXPECT_EQ(previous, 38u);
}

// A phone's board is wider for its height than the levels' design: on every screen on its
// side every shipped level's pieces still end above the row of stock, piles and wild card, and
// that row ends above the menu bar at the bottom.
TEST_F(LevelFileTest, EveryShippedLevelClearsTheStockRowOnEveryScreenOnItsSide) {
    using platform::DeviceProfile;
    const struct {
        const char* name;
        DeviceProfile device;
        double W, H;
    } screens[] = {{"phone", DeviceProfile::phone(), 667, 375},
                   {"notched phone", DeviceProfile::notchedPhone(), 744, 390},
                   {"tablet", DeviceProfile::tablet(), 1024, 768}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(screen.name);
        auto device = screen.device;
        device.orientation = platform::Orientation::LandscapeLeft;
        DeviceProfile::setCurrent(device);
        // The allowance and the board height are set anew for each screen before any game starts,
        // so that no layout value from the previous screen carries over.
        CardGame::resetLandscapeAllowance();
        SetBoardHeight(screen.H);
        for (int level = 1; level <= 29; ++level) {
            SCOPED_TRACE(level);
            levels.level = level;
            BitHolder::resetForNewUndos();
            auto game = start<SolitaireMinute>("SolitaireMinuteProgression", 7, screen.W, screen.H);
            ASSERT_TRUE(game && game->levelLoaded());
            // The row is collected from what the level really has: piles that do not exist are
            // skipped, and the wild card holder is added only where there is one.
            std::vector<platform::Rect> row = {game->stock()->frame()};
            for (int i = 0; i < 4; ++i)
                if (game->sink(i))
                    row.push_back(game->sink(i)->frame());
            if (game->wildCardHolder())
                row.push_back(game->wildCardHolder()->frame());
            for (const auto& r : row) {
                EXPECT_LE(r.maxY(), screen.H - 50) << "the row reaches the menu bar";
                // A number without a Position has no piece, so piece(i) may be null.
                for (int i = 0; i < game->numCards(); ++i)
                    if (const auto& p = game->piece(i)) {
                        const auto f = p->frame();
                        // This is stricter than an overlap of two rectangles. In a shared column a
                        // piece fails as soon as its bottom passes the top of the row, even if it
                        // lies wholly below the row. Touching edges are allowed.
                        EXPECT_FALSE(f.maxX() > r.minX() && f.minX() < r.maxX() && f.maxY() > r.minY())
                            << "piece " << i << " reaches the row";
                    }
            }
            game->stopGame();
            table->removeFromSuperlayer();
            game_.reset();
        }
    }
}

TEST_F(MinuteTest, PiecesKeysAndFreenessByOverlap) {
    play();
    ASSERT_TRUE(game->levelLoaded());
    EXPECT_EQ(game->numCards(), 14);
    // Centres from the design space (the table is then centred as a whole).
    EXPECT_EQ(game->piece(0)->position().y, 173);
    EXPECT_EQ(game->piece(1)->position().x - game->piece(0)->position().x, 50);
    EXPECT_EQ(game->piece(2)->position().y, std::floor(200 + 46 - 96));
    auto rotation = std::as_const(*game->piece(2)).valueForKeyPath("transform.rotation");
    auto turned = std::get_if<double>(&rotation);
    ASSERT_TRUE(turned);
    EXPECT_NEAR(*turned, M_PI / 2, 1e-9);
    int keys = 0;
    for (int i = 0; i < game->numCards(); ++i) {
        auto card = std::dynamic_pointer_cast<PlayingCard>(cardAt(pieceHolder(i), -1));
        if (card && card->keyCard()) {
            ++keys;
            EXPECT_TRUE(i >= 4 && i <= 6) << i;
        }
    }
    EXPECT_EQ(keys, 2) << "two keys below level 5";
    // Of the 52 cards, 14 lie on the pieces and one on the first pile, which leaves 37.
    EXPECT_EQ(count(0), 52 - 14 - 1);

    // Both sixes would fit the five on the pile, so only the piece lying over each can be the
    // reason for the refusal. The second board drops pieces 1 and 3 and the same sixes are
    // accepted.
    setBoard(board({{0, S(6, 'c')}, {1, S(9, 'c')}, {2, S(6, 'd')}, {3, S(9, 'd')}}, {S(5, 'h')}));
    EXPECT_FALSE(probe(pieceHolder(0), -1, 1).pickUp) << "piece 1 lies over piece 0";
    EXPECT_FALSE(probe(pieceHolder(2), -1, 1).pickUp) << "the turned piece 2 lies under piece 3";
    EXPECT_FALSE(tap(pieceHolder(0)));
    play();
    setBoard(board({{0, S(6, 'c')}, {2, S(6, 'd')}}, {S(5, 'h')}));
    EXPECT_TRUE(probe(pieceHolder(0), -1, 1).drop);
    EXPECT_TRUE(probe(pieceHolder(2), -1, 1).drop);
    EXPECT_FALSE(probe(pieceHolder(0), -1, 2).drop) << "a locked pile takes nothing";
}

TEST_F(MinuteTest, GolfRuleWrapsAndTheWildCardFitsAll) {
    struct Case {
        int pile, card;
        bool allowed;
    };
    // Pile and card are of different suits throughout, so only the rank decides. King and ace are
    // neighbours in both directions, while equal ranks and a gap of three are refused. The last
    // case puts an ordinary card on a wild one.
    const Case cases[] = {{S(13, 'c'), S(12, 'h'), true},      {S(13, 'c'), S(1, 'h'), true},
                          {S(1, 'c'), S(2, 'h'), true},        {S(1, 'c'), S(13, 'h'), true},
                          {S(5, 'c'), S(5, 'h'), false},       {S(5, 'c'), S(8, 'h'), false},
                          {Card::kWildSerial, S(8, 'h'), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pile) + " <- " + std::to_string(c.card));
        play("SolitaireMinuteProgression", 15);
        setBoard(board({{7, c.card}}, {c.pile}));
        EXPECT_EQ(probe(pieceHolder(7), -1, 1).drop, c.allowed);
    }
    play("SolitaireMinuteProgression", 15);
    // Holder 5 is the wild card's from level 15 on: the stock is 0 and the four piles are 1 to 4.
    setBoard(board({{7, S(8, 'h')}}, {S(3, 'c')}).put(5, {Card::kWildSerial}));
    EXPECT_TRUE(probe(5, -1, 1).drop) << "the wild card fits any pile";
}

TEST_F(MinuteTest, StreakDoublesToTwoThousandAndStockTapsRestartIt) {
    play();
    // Free pieces 4..13 and 7 more: a rising chain 2..Q onto the ace on pile 0.
    std::vector<std::pair<int, int>> pieces;
    // Piece 3 can be played although it belongs to an overlapping pair, because it is the upper
    // one. With it the chain has eleven cards, ranks 2 to 12, enough to take the streak up to its
    // cap.
    const int order[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 3};
    for (int k = 0; k < 11; ++k)
        pieces.push_back({order[k], S(k + 2, 'h')});
    setBoard(board(pieces, {S(1, 'c')}, {S(9, 's'), S(4, 'd'), S(7, 'd'), S(2, 'd')}));
    const int expected[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};
    int score = 0;
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(game->streak(), expected[k]);
        auto card = std::dynamic_pointer_cast<PlayingCard>(cardAt(pieceHolder(order[k]), -1));
        bool key = card->keyCard();
        ASSERT_TRUE(tap(pieceHolder(order[k])));
        // A move earns 250 times the streak in force before it; the streak doubles afterwards. The
        // first three moves bring 250, 500 and 1000, so the score stands at 1750.
        score += 250 * expected[k];
        EXPECT_EQ(game->score(), score);
        (void)key;
    }
    // Doubling 1024 would give 2048, so the value is cut to 2000.
    EXPECT_EQ(game->streak(), 2000);
    // Read before the tap, because key cards among the pieces may have opened more piles on the
    // way. The stock holds only four cards, hence the lower limit of 0 in the check below.
    int open = game->numSinks();
    int before = count(0);
    EXPECT_TRUE(tap(0));
    EXPECT_EQ(count(0), std::max(0, before - open)) << "one card onto every open pile";
    EXPECT_EQ(game->streak(), 1);
}

TEST_F(MinuteTest, KeyCardsOpenPilesAndUndoLocksThemAgain) {
    play("SolitaireMinuteProgression", 5);
    setBoard(board({{7, S(6, 'c')}, {8, S(7, 'c')}, {9, S(8, 'c')}, {10, S(9, 'c')}}, {S(5, 'h')},
                   {S(2, 's'), S(3, 's'), S(4, 's'), S(10, 's')}));
    // These cards become keys by hand after the board was laid, so the turn has to capture the
    // board again. The undos at the end go back to captured states, and the first of them must
    // include the keys.
    for (int i = 7; i <= 10; ++i)
        std::dynamic_pointer_cast<PlayingCard>(cardAt(pieceHolder(i), -1))->makeKeyCard();
    game->currentTurn()->captureBoardState();
    ASSERT_TRUE(tap(pieceHolder(7)));
    EXPECT_EQ(game->numSinks(), 2);
    // The last card in the stock list is its top card, here the ten of spades. Each opened pile
    // takes one such card, so three opened piles leave one of the four.
    EXPECT_EQ(topSerial(2), S(10, 's')) << "the opened pile gets the stock's top card";
    EXPECT_EQ(game->imageNameOf(holder(2).get()), "felt_02.png");
    ASSERT_TRUE(tap(pieceHolder(8)));
    ASSERT_TRUE(tap(pieceHolder(9)));
    EXPECT_EQ(game->numSinks(), 4);
    ASSERT_TRUE(tap(pieceHolder(10)));
    EXPECT_EQ(game->numSinks(), 4) << "four piles open: a further key opens nothing";
    EXPECT_EQ(count(0), 1);

    // The first undo takes back the fourth key, which had opened nothing, and the second takes
    // back the third key, which had opened pile 4. That is why two undos lead from four piles to
    // three and not to two.
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    EXPECT_EQ(game->numSinks(), 3);
    EXPECT_EQ(game->imageNameOf(holder(4).get()), "lock.png");
    ASSERT_TRUE(undo());
    ASSERT_TRUE(undo());
    EXPECT_EQ(game->numSinks(), 1);
    EXPECT_FALSE(holder(pieceHolder(7))->isHidden());
}

// A key face is the plain face with the badge over it, whatever lays the card again: an undo (one
// or two), a restart or a restore of the same deal shows each key face as the deal drew it.
TEST_F(MinuteTest, KeyFacesStayAsDealtThroughUndoRestartAndRestore) {
    writeFacesAndBadge();
    // Without a badge a key face could not be told from a plain one and the comparisons below
    // would prove nothing.
    ASSERT_FALSE(GetCGImageNamed("key.png").isNull());
    // The restore case starts a second game of the same class. It captures this string by
    // reference, so the loop has to set it before running a case.
    std::string className;
    const struct {
        const char* name;
        std::function<bool()> layAgain;
    } ways[] = {
        {"undo", [&] { return tap(0) && undo(); }},
        {"two undos", [&] { return tap(0) && tap(0) && undo() && undo(); }},
        {"restart",
         [&] {
             // Two stock taps move the game on, then it returns straight to turn 1.
             // undoActionFinished() has to follow, as it does after the restore, to finish laying
             // the board.
             if (!tap(0) || !tap(0) || !game->setCurrentTurnNo(1))
                 return false;
             game->undoActionFinished();
             return true;
         }},
        {"restore of the same deal",
         [&] {
             if (!tap(0))
                 return false;
             // The state is saved before the game is taken down. Resetting the random source makes
             // the new game deal the same cards, so the saved state meets the deal it came from.
             const std::string saved = game->stateString();
             endGame();
             platform::RandomSource::resetShared();
             play(className.c_str());
             game->setStateString(saved);
             game->undoActionFinished();
             return !restoredBoardInvalid();
         }},
    };
    for (const char* name : {"SolitaireMinute", "SolitaireMinuteTwo", "SolitaireMinuteProgression"})
        for (const auto& way : ways) {
            className = name;
            SCOPED_TRACE(className + ", " + way.name);
            // Every run starts from the same point in the random sequence, so the restore case can
            // repeat this very deal.
            platform::RandomSource::resetShared();
            play(name);
            const auto dealt = keyFaces();
            ASSERT_EQ(dealt.size(), 2u);
            for (const auto& [serial, face] : dealt)
                ASSERT_GT(face.pixelWidth(), 0) << "card " << serial << " has no key face";
            ASSERT_TRUE(way.layAgain());
            const auto shown = keyFaces();
            ASSERT_EQ(shown.size(), dealt.size());
            for (const auto& [serial, face] : dealt) {
                // Checked first because at() throws for a missing serial.
                ASSERT_TRUE(shown.count(serial)) << "card " << serial << " is no key card now";
                EXPECT_EQ(differingPixels(shown.at(serial), face), 0)
                    << "pixels of card " << serial << "'s key face";
            }
            endGame();
        }
}

// A table laid out again at another size draws each key face once at that size (the twin's own
// deal draws none: its board keys the cards), shows what a deal at that size shows, and back at a
// size shown before draws none.
TEST_F(MinuteTest, RelayoutDrawsEachKeyFaceOnceForItsSize) {
    writeFacesAndBadge();
    play("SolitaireMinuteTwo");
    ASSERT_TRUE(tap(0));
    const auto dealt = keyFaces();
    ASSERT_EQ(dealt.size(), 2u);
    const auto before = Card::cardSize();

    // The count runs on through the whole program, so only the difference from this point is
    // compared.
    auto drawn = PlayingCard::keyFacesDrawn();
    table->setFrame({0, 0, 800, 600});
    ASSERT_TRUE(game->layOutTableAgain(false));
    ASSERT_NE(Card::cardSize(), before) << "the new size takes other cards";
    EXPECT_EQ(PlayingCard::keyFacesDrawn() - drawn, dealt.size()) << "key faces drawn at the new size";
    for (const auto& [serial, face] : keyFaces()) {
        SCOPED_TRACE(serial);
        // A key card made from scratch is the reference for the new size. Making it may itself
        // draw a face, so this loop has to come after the count was checked, and the count is read
        // again before the next step.
        auto fresh = PlayingCard::make(serial);
        fresh->makeKeyCard();
        EXPECT_EQ(differingPixels(face, fresh->front()->contents()), 0) << "a key card made at the new size";
    }

    drawn = PlayingCard::keyFacesDrawn();
    // Back to the first size. The unchanged count shows that the faces drawn for it were kept and
    // not drawn a second time.
    table->setFrame({0, 0, 1024, 768});
    ASSERT_TRUE(game->layOutTableAgain(false));
    EXPECT_EQ(PlayingCard::keyFacesDrawn(), drawn) << "key faces drawn again at the first size";
    for (const auto& [serial, face] : keyFaces())
        EXPECT_EQ(differingPixels(face, dealt.at(serial)), 0) << "pixels of card " << serial << "'s key face";
}

TEST_F(MinuteTest, UndoingTheWildCardKeepsTheLevelWinnable) {
    play("SolitaireMinuteProgression", 15);
    // One piece left; the rest of the deck in the stock.
    std::vector<int> stock;
    // All 52 serials are on the board: one on the piece, one on the pile and 50 in the stock. The
    // wild card comes on top of these.
    for (int serial = 1; serial <= 52; ++serial)
        if (serial != S(4, 'd') && serial != S(3, 'c'))
            stock.push_back(serial);
    setBoard(board({{7, S(4, 'd')}}, {S(3, 'c')}, stock).put(5, {Card::kWildSerial}));
    EXPECT_FALSE(tap(5)) << "the wild card's tap answers NO but plays it";
    EXPECT_EQ(game->playedWild(), 1);
    EXPECT_EQ(topSerial(1), Card::kWildSerial);
    ASSERT_TRUE(undo());
    EXPECT_EQ(game->playedWild(), 0) << "the wild card is back in its holder";
    EXPECT_EQ(topSerial(5), Card::kWildSerial);
    // The four fits the three only because the undo uncovered it again. The win then has to come
    // with the wild card still in its own holder.
    EXPECT_TRUE(tap(pieceHolder(7)));
    EXPECT_TRUE(game->winner()) << "every piece played, the wild card unplayed";
}

TEST_F(MinuteTest, IdleHintsOnTheEleventhSecondThenEveryFive) {
    play();
    setBoard(board({{7, S(6, 'c')}}, {S(5, 'h')}, {S(9, 's')}));
    auto card = cardAt(pieceHolder(7), -1);
    // The timer is called by hand, once for each second, so the virtual clock stays where it is
    // and no time runs out.
    for (int s = 1; s <= 10; ++s)
        game->secondTimer();
    EXPECT_FALSE(card->animationForKey("wiggle"));
    game->secondTimer();
    EXPECT_TRUE(card->animationForKey("wiggle")) << "the 11th second";
    // The hint comes when the count reaches 11 and then sets it back to 6, so five more calls
    // bring it to 11 again. A move sets it to 0, and the full wait starts over.
    EXPECT_EQ(game->timeSinceLastMove(), 6);
    // The first wiggle is removed so that the next checks can only find a new one.
    card->removeAllAnimations();
    for (int s = 0; s < 4; ++s)
        game->secondTimer();
    EXPECT_FALSE(card->animationForKey("wiggle"));
    game->secondTimer();
    EXPECT_TRUE(card->animationForKey("wiggle")) << "then every 5 seconds";
    ASSERT_TRUE(tap(pieceHolder(7)));
    EXPECT_EQ(game->timeSinceLastMove(), 0);
}

TEST_F(MinuteTest, ClockWaitsForTheFirstMove) {
    play();
    setBoard(board({{7, S(6, 'c')}, {8, S(2, 'd')}}, {S(5, 'h')}, {S(9, 's'), S(3, 'd')}));
    // Five seconds without a move cost nothing: the game is still paused and the bonus keeps its
    // full 60.
    clock.advance(5);
    EXPECT_TRUE(game->paused());
    EXPECT_EQ(CardGame::timeBonus(), 60);
    ASSERT_TRUE(tap(pieceHolder(7)));
    EXPECT_FALSE(game->paused());
    clock.advance(10);
    // The tap helper uses about one second of the virtual clock itself, so 60 - 1 - 10 = 49
    // remain, give or take one.
    EXPECT_NEAR(CardGame::timeBonus(), 49, 1);
    EXPECT_FALSE(game->gameOver());
}

TEST_F(MinuteTest, DeadEndLosesAfterTheSecondSearch) {
    play();
    // The rest of the deck waits on a locked pile, so the search counts every card.
    Board b = board({{7, S(6, 'c')}, {8, S(9, 'd')}}, {S(5, 'h')});
    // With three cards already placed, these 49 complete the deck. They lie on pile 2, which is
    // closed, and the stock stays empty, so no tap can bring up a card for the nine.
    for (int serial = 1; serial <= 52; ++serial)
        if (serial != S(6, 'c') && serial != S(9, 'd') && serial != S(5, 'h'))
            b.put(2, {serial});
    setBoard(b);
    ASSERT_TRUE(tap(pieceHolder(7)));  // starts the clock; the nine fits nowhere now
    // The card landed 0.2 s into the tap (the helper then ran the clock to 1.0 s); the first
    // search only schedules the second, one second after the landing.
    EXPECT_FALSE(game->gameOver());
    // Counted from the tap, this brings the clock to 1.1 s. The second search is due at 0.2 + 1 =
    // 1.2 s, so the game must still be running here, and it must be lost after the next step to
    // 1.3 s.
    clock.advance(0.1);
    EXPECT_FALSE(game->gameOver());
    clock.advance(0.2);
    EXPECT_TRUE(game->gameOver());
    EXPECT_TRUE(game->deckIsDead());
    EXPECT_EQ(levels.losses, 1);
    EXPECT_TRUE(holder(pieceHolder(8))->isHidden());
    EXPECT_FALSE(game->winner());
    EXPECT_FALSE(tap(pieceHolder(8)));
    // The idle hint stays quiet once the game is over.
    for (int s = 0; s < 12; ++s)
        game->secondTimer();
    EXPECT_FALSE(cardAt(pieceHolder(8), -1)->animationForKey("wiggle"));

    // The board refuses an undo once the game is lost; a board laid back all the same (a restore)
    // keeps every card in a holder, none lost, and shows the loss as it was: the thrown cards
    // stay, the holders under them stay hidden, and no card shows twice.
    auto before = serialCounts();
    ASSERT_TRUE(undo());
    EXPECT_FALSE(restoredBoardInvalid());
    EXPECT_EQ(topSerial(pieceHolder(7)), S(6, 'c'));
    EXPECT_TRUE(holder(pieceHolder(7))->isHidden());
    EXPECT_TRUE(holder(0)->isHidden()) << "the stock";
    EXPECT_EQ(serialCounts().size(), before.size());
    std::map<int, int> shown;
    // Visits the layers under the table and counts how often each card can be seen. A hidden layer
    // is skipped along with everything inside it, so a card in a hidden holder does not count. The
    // type is std::function because the lambda calls itself through this variable.
    std::function<void(const platform::Layer&)> look = [&](const platform::Layer& layer) {
        for (const auto& sub : layer.sublayers()) {
            if (sub->isHidden())
                continue;
            if (auto* card = dynamic_cast<const Card*>(sub.get()))
                ++shown[card->serialNumber()];
            look(*sub);
        }
    };
    look(*table);
    EXPECT_FALSE(shown.empty()) << "the thrown cards lie on the table";
    for (const auto& [serial, times] : shown)
        EXPECT_EQ(times, 1) << "card " << serial << " shows more than once";
    EXPECT_TRUE(game->gameOver()) << "the counted loss stands";
    EXPECT_FALSE(game->winner());
}

TEST_F(MinuteTest, ClockRunningOutLoses) {
    play();
    setBoard(board({{7, S(6, 'c')}, {8, S(2, 'd')}, {9, S(9, 'd')}}, {S(5, 'h')}, {S(13, 's'), S(12, 's')}));
    ASSERT_TRUE(tap(pieceHolder(7)));
    // With the second used by the tap this makes about 56 of the 60 seconds. The six after it pass
    // the limit.
    clock.advance(55);
    EXPECT_FALSE(game->gameOver());
    clock.advance(6);
    EXPECT_TRUE(game->gameOver());
    EXPECT_EQ(levels.losses, 1);
}

TEST_F(MinuteTest, WinStoresTheNextLevelButNotPastTwentyNine) {
    // Level 7 is followed by 8 and is stored once. Level 29 is the last, so the level stays as it
    // is and nothing is stored.
    for (auto [level, stored] : {std::pair{7, 8}, std::pair{29, 29}}) {
        SCOPED_TRACE(level);
        // Both rounds share one fixture, so the count of the first has to be cleared.
        levels.stores = 0;
        play("SolitaireMinuteProgression", level);
        // The whole deck on the table: one piece left to play.
        Board b = board({{7, S(6, 'c')}}, {S(5, 'h')});
        // The other 50 cards go into the stock, so the board holds the full deck and only one
        // piece is left to play.
        for (int serial = 1; serial <= 52; ++serial)
            if (serial != S(6, 'c') && serial != S(5, 'h'))
                b.put(0, {serial}, false);
        setBoard(b);
        ASSERT_TRUE(tap(pieceHolder(7)));
        EXPECT_TRUE(game->winner());
        EXPECT_EQ(levels.level, stored);
        EXPECT_EQ(levels.stores, level == 29 ? 0 : 1);
        EXPECT_FALSE(tap(0)) << "nothing moves after the game is over";
    }
}

TEST_F(MinuteTest, MissingOrOversizedLevelIsAnErrorNotAWin) {
    std::filesystem::remove(dir / "level_02.xml");
    play();
    EXPECT_FALSE(game->levelLoaded());
    EXPECT_TRUE(game->gameOver());
    // Ends a turn by hand so that the check for a win runs on a board without pieces, where all
    // pieces played would hold trivially.
    game->endTurn();
    EXPECT_FALSE(game->winner()) << "no pieces is not every piece played";
    EXPECT_FALSE(tap(0));

    std::string many = "<l><Size value=\"{92, 138}\"/>";
    for (int i = 0; i < 70; ++i)
        many += "<object><Position value=\"{100, 200}\"/><Sprite value=\"a.png\"/></object>";
    // Seventy pieces are more than the 64 a file may have and also more than the 52 cards of the
    // deck. The level is refused as a whole and not cut down to a part.
    writeLevel(2, many + "</l>");
    play();
    EXPECT_FALSE(game->levelLoaded());
    EXPECT_EQ(game->numCards(), 0);
    EXPECT_EQ(serialCounts().size(), 52u) << "no card was dealt past the pieces";
}

TEST_F(MinuteTest, OnlyTheKeyListInUseMustOfferThreePieces) {
    // Two high keys and three low ones: levels up to 9 draw from the high list, later ones from
    // the low list.
    std::string xml = "<l>";
    // Numbers 0 and 1 go on the high list, 2 to 4 on the low list and 5 on neither. The same file
    // is then written for level 15, which draws from the low list, and for level 1, which draws
    // from the high one.
    for (int k = 0; k < 6; ++k)
        xml += piece(20 + 120 * k, 420, 92, 138, k < 2 ? "14.png" : k < 5 ? "27.png" : "a.png");
    xml += "</l>";
    writeLevel(16, xml);
    writeLevel(2, xml);
    play("SolitaireMinuteProgression", 15);
    EXPECT_TRUE(game->levelLoaded()) << "the unused high list may hold two";
    EXPECT_EQ(game->numCards(), 6);
    play("SolitaireMinute", 1);
    EXPECT_FALSE(game->levelLoaded()) << "the high list in use cannot give three keys";
}

TEST_F(MinuteTest, ASecondPositionLaysAnotherPieceAndANumberMayHaveNone) {
    writeLevel(2,
               "<l><Size value=\"{92, 138}\"/>"
               "<object><Position value=\"{100, 200}\"/><Sprite value=\"a.png\"/></object>"
               "<object><Position value=\"{300, 200}\"/><Position value=\"{500, 200}\"/>"
               "<Sprite value=\"a.png\"/></object>"
               "<object><Sprite value=\"a.png\"/></object>"
               "<object><Position value=\"{700, 200}\"/><Sprite value=\"a.png\"/></object></l>");
    play();
    ASSERT_TRUE(game->levelLoaded());
    EXPECT_EQ(game->numCards(), 4);
    ASSERT_TRUE(game->piece(1));
    EXPECT_GT(game->piece(1)->position().x, game->piece(0)->position().x + 100)
        << "the later piece of number 1 stands for it";
    EXPECT_FALSE(game->piece(2)) << "number 2 had no Position";
    // The four objects lay 1 + 2 + 0 + 1 = 4 pieces. With one card on the first pile the stock
    // keeps 47.
    EXPECT_EQ(SolitaireGame::cardCount(game->stock()), 52 - 1 - 4)
        << "four pieces laid, the first of number 1 among them, each with a card";
    // The loss and an undo walk every number, the empty one too.
    game->undoActionFinished();
    game->timerFinished();
    EXPECT_TRUE(game->gameOver());
}

TEST_F(MinuteTest, ALevelFileWithAFaultPlaysThePiecesBeforeIt) {
    writeLevel(2,
               "<l><Size value=\"{92, 138}\"/>"
               "<object><Position value=\"{100, 200}\"/><Sprite value=\"a.png\"/></object>"
               "<object><Position value=\"{300, 200}\"/><Sprite value=\"a.png\"/></object>"
               "<object><Position value=\"{500, 200}\"/><Sprite value=\"a.png\"/></object>\n"
               "<object><Position value=\"{700, 200}\"/><Sprite value=\"a.png\"/></objekt></l>");
    // The game logs the reader's fault while it loads the level, so the capture has to surround
    // play() and is ended before anything is checked.
    testing::internal::CaptureStderr();
    play();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error on XML Parse: line 2:"), std::string::npos) << log;
    EXPECT_TRUE(game->levelLoaded());
    EXPECT_FALSE(game->gameOver()) << "the game plays on with the pieces read";
    EXPECT_EQ(game->numCards(), 4) << "the piece whose element was cut off was still read whole";
}
