// TMX tile maps: the map description read from inline text and files (GID flip bits, XML, CSV
// and base64 layer data with zlib and gzip, tilesets with spacing and margin, external
// tilesets, objects and properties), tile positions per orientation, the layers a map makes,
// and a small map drawn and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "SpriteSheetFixture.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/TMXTiledMap.h"

namespace engine::testing {
namespace {

// Builds small TMX documents from string pieces, has the map reader parse them, and compares the
// resulting layers, tilesets, objects and log lines with values worked out by hand. The helpers
// nest: layer and tileset strings go into the inner text of map(), and parse() reads the result
// with root_ as the folder for the file names in it. Tests of external files write them under
// root_ first and read them by name. A derived fixture adds a tile image, so that the same strings
// can also be turned into map nodes, whose quads and pixels are checked.
class TmxTest : public SpriteFilesTest {
  protected:
    // A map element of w x h tiles of tw x th pixels around inner.
    static std::string map(const std::string& inner, const std::string& orientation = "orthogonal", int w = 4,
                           int h = 2, int tw = 32, int th = 32) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" +
               orientation + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
               "\" tilewidth=\"" + std::to_string(tw) + "\" tileheight=\"" + std::to_string(th) + "\">" +
               inner + "</map>";
    }
    // Tiles are square, and there is no spacing or margin. The image name is written into the text
    // unchanged, so a test can pass a path that leaves the folder.
    static std::string tileset(int firstGid = 1, const std::string& image = "tiles.png", int tile = 32) {
        return "<tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"t\" tilewidth=\"" +
               std::to_string(tile) + "\" tileheight=\"" + std::to_string(tile) + "\"><image source=\"" +
               image + "\"/></tileset>";
    }
    // The extra text is spliced straight after the closing quote of height, so it must start with
    // a space, as in " visible=\"0\"".
    static std::string layer(const std::string& name, const std::string& data, int w = 4, int h = 2,
                             const std::string& extra = "") {
        return "<layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" +
               std::to_string(h) + "\"" + extra + ">" + data + "</layer>";
    }
    // Writes each GID as four bytes, lowest first, the layout of TMX binary layer data: 0x80000003
    // becomes 03 00 00 80, with the flip bits in the last byte.
    static std::string packed(const std::vector<uint32_t>& gids) {
        fixtures::Bytes bytes;
        for (uint32_t g : gids)
            for (int shift : {0, 8, 16, 24})
                bytes.push_back(static_cast<unsigned char>(g >> shift));
        return std::string(bytes.begin(), bytes.end());
    }
    static fixtures::Bytes bytesOf(const std::string& s) { return fixtures::Bytes(s.begin(), s.end()); }
    // A missing layer or missing cells give an empty vector, so a failed decode shows up as a
    // failed comparison and not as a read through null.
    static std::vector<uint32_t> tilesOf(TMXLayerInfo* layer) {
        if (layer == nullptr || layer->tiles_ == nullptr)
            return {};
        // The cells are a bare pointer without a length; the count has to come from the layer's
        // own size, not the map's.
        const auto n = static_cast<size_t>(layer->layerSize_.width * layer->layerSize_.height);
        return std::vector<uint32_t>(layer->tiles_, layer->tiles_ + n);
    }
    // Passing root_ gives the text a folder, against which the image and tileset names in it are
    // resolved.
    TMXMapInfo* parse(const std::string& text) { return TMXMapInfo::createFromXmlString(text, root_); }
    // The lines of a log that the map reader wrote.
    static std::string tmxLines(const std::string& log) {
        std::string kept;
        size_t start = 0;
        while (start < log.size()) {
            // On a last line without a newline, find returns npos and min turns it into the log's
            // length; start then moves past the end and the loop stops.
            const size_t end = std::min(log.find('\n', start), log.size());
            // Fewer than five characters may remain here. compare then uses the shorter piece,
            // which cannot equal the prefix, so the line is dropped.
            if (log.compare(start, 5, "TMX: ") == 0)
                kept += log.substr(start, end - start) + "\n";
            start = end + 1;
        }
        return kept;
    }
};

// Eight values fill the default 4 x 2 layer. The top three bits are flags: 0x80000003 is tile 3
// flipped horizontally, 0xC0000004 is tile 4 flipped both ways, 0x20000001 is tile 1 with the
// diagonal flip. 0 is an empty cell.
const std::vector<uint32_t> kGids = {1, 2, 0x80000003u, 0xC0000004u, 0x20000001u, 0, 7, 8};

// Every encoding, each layer after another encoding, gives the same eight GIDs with their flip
// bits; data shorter than the map is padded with empty cells.
TEST_F(TmxTest, LayerDataDecodesInEveryEncodingWithFlipBits) {
    std::string xmlCells;
    for (uint32_t g : kGids)
        xmlCells += "<tile gid=\"" + std::to_string(g) + "\"/>";
    xmlCells += "<tile gid=\"9\"/>";  // one more than the cells: ignored
    // The same GIDs in decimal: 2147483651 is 0x80000000 + 3, which does not fit a signed 32-bit
    // integer. The line breaks, the trailing comma and the blanks after it must not add or shift
    // cells.
    const std::string csv = "\n1,2,2147483651,3221225476,\n536870913,0,7,8,\n   ";
    const std::string raw = packed(kGids);
    const std::string text = map(
        layer("base64", "<data encoding=\"base64\">" + base64(bytesOf(raw)) + "</data>") +
        layer("csv", "<data encoding=\"csv\">" + csv + "</data>") +
        layer("zlib", "<data encoding=\"base64\" compression=\"zlib\">" +
                          base64(deflate(bytesOf(raw), false)) + "</data>") +
        layer("xml", "<data>" + xmlCells + "</data>") +
        layer("gzip", "<data encoding=\"base64\" compression=\"gzip\">" +
                          base64(deflate(bytesOf(raw), true)) + "</data>") +
        layer("short", "<data encoding=\"base64\">" + base64(bytesOf(packed({5, 6}))) + "</data>") +
        layer("shortcsv", "<data encoding=\"csv\">5,6</data>") +
        // A <tile> inside base64 data is not a cell.
        layer("mixed", "<data encoding=\"base64\">" + base64(bytesOf(raw)) + "<tile gid=\"99\"/></data>"));
    TMXMapInfo* info = parse(text);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 8);
    // Layers 0 to 4 hold the full data in the five encodings; the two short layers and the mixed
    // one are checked after the loop.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(info->getLayers().at(i)->name_);
        EXPECT_EQ(tilesOf(info->getLayers().at(i)), kGids);
    }
    const std::vector<uint32_t> padded = {5, 6, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(tilesOf(info->getLayers().at(5)), padded);
    EXPECT_EQ(tilesOf(info->getLayers().at(6)), padded);
    EXPECT_EQ(tilesOf(info->getLayers().at(7)), kGids);
}

TEST_F(TmxTest, BadLayerDataLeavesTheLayerWithoutTiles) {
    // Each layer fails for its own reason: characters outside the base64 alphabet, valid base64
    // that is no zlib stream, 100000 x 100000 = 10^10 cells, a negative width, and 4096 inflated
    // bytes where 4 x 2 cells need 32.
    const std::string text =
        map(layer("bad64", "<data encoding=\"base64\" compression=\"zlib\">%%%%</data>") +
            layer("notzlib", "<data encoding=\"base64\" compression=\"zlib\">" +
                                 base64(bytesOf(packed(kGids))) + "</data>") +
            layer("huge", "<data encoding=\"csv\">1,2</data>", 100000, 100000) +
            layer("negative", "<data encoding=\"csv\">1,2</data>", -4, 2) +
            // Inflating to more than the layer's cells is refused.
            layer("bomb", "<data encoding=\"base64\" compression=\"gzip\">" +
                              base64(deflate(fixtures::Bytes(4096, 1), true)) + "</data>"));
    TMXMapInfo* info = parse(text);
    // A bad layer does not cost the map: the info is still made, and the layer stays in it with
    // null cells. Only empty text or a missing file, below, gives no info at all.
    ASSERT_NE(info, nullptr);
    for (TMXLayerInfo* layer : info->getLayers()) {
        SCOPED_TRACE(layer->name_);
        EXPECT_EQ(layer->tiles_, nullptr);
    }
    EXPECT_EQ(parse(""), nullptr);
    EXPECT_EQ(TMXMapInfo::create("missing.tmx"), nullptr);
}

TEST_F(TmxTest, TileRectsFollowSpacingAndMarginAndIgnoreFlipBits) {
    TMXTilesetInfo tileset;
    tileset.firstGid_ = 1;
    tileset.tileSize_ = Size(32, 32);
    tileset.spacing_ = 2;
    tileset.margin_ = 1;
    tileset.imageSize_ = Size(100, 100);  // (100 - 1 + 2) / 34 = 2 columns
    // GID 4 is index 3: column 1, row 1 of two columns. Each step is 32 + 2, so x and y are both 1
    // + 34 = 35.
    EXPECT_EQ(tileset.tileRect(1 + 3), Rect(35, 35, 32, 32));
    // The horizontal flip bit has to be masked off before the index is taken: 5 - 1 = 4, and y is
    // 1 + 2 x 34 = 69.
    EXPECT_EQ(tileset.tileRect(0x80000005u), Rect(1, 69, 32, 32));  // index 4: column 0, row 2
    // Spacing is cleared as well, because the divisor is tile width plus spacing: with spacing 2
    // it would be 2, and the zero case would not be reached.
    tileset.spacing_ = 0;
    tileset.margin_ = 0;
    tileset.tileSize_ = Size(0, 32);  // no columns, no division by zero
    EXPECT_EQ(tileset.tileRect(3), Rect(0, 0, 0, 32));
}

TEST_F(TmxTest, ObjectsAndPropertiesKeepTheirRules) {
    const std::string text = map(
        "<properties><property name=\"m\" value=\"1\"/><property name=\"m\" value=\"2\"/></properties>" +
            tileset() +
            "<tileset firstgid=\"20\" name=\"u\" tilewidth=\"32\" tileheight=\"32\"><tile "
            "id=\"3\"><properties>"
            "<property name=\"solid\" value=\"yes\"/></properties></tile></tileset>" +
            layer("l",
                  "<properties><property name=\"p\" value=\"first\"/><property name=\"p\" value=\"second\"/>"
                  "</properties><data encoding=\"csv\">1</data>",
                  4, 2, " opacity=\"0.5\" visible=\"0\"") +
            "<objectgroup name=\"g\" x=\"2\" y=\"0\">"
            "<object id=\"4\" name=\"door\" x=\"0\" y=\"0\" width=\"32\" height=\"32\"><properties>"
            "<property name=\"to\" value=\"a\"/><property name=\"to\" value=\"b\"/></properties></object>"
            "<object id=\"5\" x=\"0\" y=\"0\"><polygon points=\"0,0 32,0 32,32\"/></object></objectgroup>",
        "orthogonal", 10, 10);
    TMXMapInfo* info = parse(text);
    ASSERT_NE(info, nullptr);
    // Of two properties with the same name, the map keeps the first, and so does a layer. An
    // object keeps the last, as the door's "to" shows further down.
    EXPECT_EQ(info->getProperties().at("m").asString(), "1");
    TMXLayerInfo* layer = info->getLayers().at(0);
    EXPECT_EQ(layer->properties_.at("p").asString(), "first");
    // 0.5 x 255 is 127.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ(layer->opacity_, 127);
    EXPECT_FALSE(layer->visible_);
    // Tile properties are keyed by GID, not by the id inside the tileset: firstgid 20 + id 3 = 23.
    EXPECT_EQ(info->getTileProperties().at(23).asValueMap().at("solid").asString(), "yes");
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    // The group's x and y count tiles, so x = 2 becomes 2 x 32 = 64 pixels. That offset is added
    // to the objects in the group, which is why the door, at x 0 in the text, is expected at 64.
    EXPECT_EQ(group->positionOffset_, Vec2(64, 0));
    ASSERT_EQ(group->objects_.size(), 2u);
    const ValueMap& door = group->objects_[0].asValueMap();
    EXPECT_EQ(door.at("to").asString(), "b");
    EXPECT_EQ(door.at("name").asString(), "door");
    EXPECT_FLOAT_EQ(door.at("x").asFloat(), 64);
    EXPECT_FLOAT_EQ(door.at("y").asFloat(), 288);  // 10 x 32 - 0 - 32
    // The door has no type attribute, yet the key is present with an empty value, so at() finds
    // it.
    EXPECT_EQ(door.at("type").getType(), Value::Type::NONE);
    const ValueVector& points = group->objects_[1].asValueMap().at("points").asValueVector();
    ASSERT_EQ(points.size(), 3u);
    // The x values are 0, 32 and 32 plus the group's 64. The y values stay as written, growing
    // downward, while the door's own y above was turned to count from the map's bottom.
    const int expected[3][2] = {{64, 0}, {96, 0}, {96, 32}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i].asValueMap().at("x").asInt(), expected[i][0]);
        EXPECT_EQ(points[i].asValueMap().at("y").asInt(), expected[i][1]);
    }
}

TEST_F(TmxTest, ExternalTilesetsComeFromTheMapsFolderOnly) {
    put("maps/sets/tiles.tsx",
        "<?xml version=\"1.0\"?><tileset name=\"ext\" tilewidth=\"16\" tileheight=\"16\">"
        "<image source=\"tiles.png\"/></tileset>");
    put("maps/loop.tsx", "<?xml version=\"1.0\"?><tileset firstgid=\"1\" source=\"loop.tsx\"/>");
    // This file exists and is well formed, so only its place outside maps/ can be the reason for
    // refusing it.
    put("outside.tsx", "<?xml version=\"1.0\"?><tileset name=\"outside\" tilewidth=\"8\" tileheight=\"8\"/>");
    put("maps/broken.tsx", "<?xml version=\"1.0\"?><tileset name=\"broken\" tilewidth=\"8\">");
    // A folder with a tileset's name: the path exists, but opening it as a file must count as
    // unreadable.
    std::filesystem::create_directories(root_ + "/maps/folder.tsx");
    // One good reference comes first, then six that must be refused, among them the outside file
    // by a relative and by an absolute path. The refusals must not stop the reader from going on
    // to the next tileset.
    put("maps/world.tmx", map("<tileset firstgid=\"5\" source=\"sets/tiles.tsx\"/>"
                              "<tileset firstgid=\"50\" source=\"../outside.tsx\"/>"
                              "<tileset firstgid=\"60\" source=\"" +
                              root_ +
                              "/outside.tsx\"/><tileset firstgid=\"70\" source=\"loop.tsx\"/>"
                              "<tileset firstgid=\"80\" source=\"gone.tsx\"/>"
                              "<tileset firstgid=\"90\" source=\"broken.tsx\"/>"
                              "<tileset firstgid=\"95\" source=\"folder.tsx\"/>"));
    ::testing::internal::CaptureStdout();
    TMXMapInfo* info = TMXMapInfo::create("maps/world.tmx");
    // Each tileset file refused is named once, with the reason (the loop only once, however often
    // it names itself).
    const std::string in = "\" in maps/world.tmx ";
    // The messages must come in the order of the references in the map. Other lines on stdout are
    // filtered out first, so they do not matter here.
    EXPECT_EQ(tmxLines(::testing::internal::GetCapturedStdout()),
              "TMX: tileset file \"../outside.tsx" + in +
                  "is not a file inside the map's folder; not read\n" + "TMX: tileset file \"" + root_ +
                  "/outside.tsx" + in + "is not a file inside the map's folder; not read\n" +
                  "TMX: tileset file \"loop.tsx" + in + "nests tileset files more than 4 deep; not read\n" +
                  "TMX: tileset file \"gone.tsx" + in + "cannot be read\n" +
                  "TMX: tileset file \"broken.tsx" + in + "is malformed; not read\n" +
                  "TMX: tileset file \"folder.tsx" + in + "cannot be read\n");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 1);
    TMXTilesetInfo* tileset = info->getTilesets().at(0);
    EXPECT_EQ(tileset->name_, "ext");
    // tiles.tsx gives no firstgid; the 5 comes from the element in the map that names the file.
    EXPECT_EQ(tileset->firstGid_, 5);
    EXPECT_EQ(tileset->tileSize_, Size(16, 16));
    // The image is looked up next to the map, not next to the tileset file.
    EXPECT_EQ(tileset->sourceImage_, root_ + "/maps/tiles.png");

    // Images named by the text stay inside its folder too.
    ::testing::internal::CaptureStdout();
    // The helper needs its class name here, because the local variable tileset declared above
    // hides it.
    TMXMapInfo* escaping =
        parse(map(TmxTest::tileset(1, "../tiles.png") + TmxTest::tileset(2, root_ + "/tiles.png")));
    EXPECT_EQ(
        ::testing::internal::GetCapturedStdout(),
        "TMX: tileset image \"../tiles.png\" in (text) is not a file inside the map's folder; not loaded\n"
        "TMX: tileset image \"" +
            root_ + "/tiles.png\" in (text) is not a file inside the map's folder; not loaded\n");
    ASSERT_NE(escaping, nullptr);
    for (TMXTilesetInfo* t : escaping->getTilesets())
        EXPECT_EQ(t->sourceImage_, "");
    // The name as written in the map is kept even though the image was refused.
    EXPECT_EQ(escaping->getTilesets().at(0)->originSourceImage_, "../tiles.png");
}

// What a map builds is charged to one budget, the files it names included: every layer with its
// cells and every tileset. A map over the budget is refused whole, in one line.
TEST_F(TmxTest, LayersAndTilesetsAreChargedToTheMapsBudget) {
    // An empty 1024 x 1024 layer: 4 MB of cells from 5 KB of text.
    const std::string empty = "<data encoding=\"base64\" compression=\"zlib\">" +
                              base64(deflate(fixtures::Bytes(4u << 20, 0), false)) + "</data>";
    // Each layer takes 1024 x 1024 x 4 bytes = 4 MB, so 16 layers reach 67108864 bytes with their
    // cells alone and the 17th goes over.
    std::string large;
    for (int i = 0; i < 17; ++i)
        large += layer("large", empty, 1024, 1024);
    // One cell per layer keeps the bytes low, about 20 KB of cells for 5000 layers, so it is the
    // node count of 4096 that is exceeded.
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += layer("small", "<data encoding=\"csv\">1</data>", 1, 1);
    // A tileset file naming itself twelve times is read 12^4 times, four levels deep.
    std::string fan = "<?xml version=\"1.0\"?><fan>";
    for (int i = 0; i < 12; ++i)
        fan += "<tileset firstgid=\"1\" source=\"fan.tsx\"/>";
    put("maps/fan.tsx", fan + "</fan>");
    put("maps/fan.tmx", map("<tileset firstgid=\"1\" source=\"fan.tsx\"/>"));

    struct Case {
        const char* name;
        // The read is held back in a function so that it runs in the loop, between the start and
        // the end of the stdout capture.
        std::function<TMXMapInfo*()> read;
        const char* log;
    };
    const Case cases[] = {
        {"17 large layers", [&] { return parse(map(large, "orthogonal", 1024, 1024)); },
         "TMX: (text) refused: byte count over 67108864\n"},
        {"5,000 layers", [&] { return parse(map(many, "orthogonal", 1, 1)); },
         "TMX: (text) refused: node count over 4096\n"},
        {"tileset files", [&] { return TMXMapInfo::create("maps/fan.tmx"); },
         "TMX: tileset file \"fan.tsx\" in maps/fan.tmx nests tileset files more than 4 deep; not read\n"
         "TMX: maps/fan.tmx refused: node count over 4096\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStdout();
        TMXMapInfo* info = c.read();
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(info, nullptr);
        // The whole output is compared without filtering, so a refusal may print nothing beyond
        // these lines.
        EXPECT_EQ(log, c.log);
    }
    // Within the budget, four large layers and 4,000 small ones read.
    TMXMapInfo* four = parse(map(layer("a", empty, 1024, 1024) + layer("b", empty, 1024, 1024) +
                                 layer("c", empty, 1024, 1024) + layer("d", empty, 1024, 1024)));
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->getLayers().size(), 4);
    EXPECT_NE(four->getLayers().at(3)->tiles_, nullptr);
    // All 5000 layer strings are equally long, so four fifths of the text ends exactly after the
    // 4000th layer and leaves no cut element.
    TMXMapInfo* thousands = parse(map(many.substr(0, many.size() / 5 * 4)));
    ASSERT_NE(thousands, nullptr);
    EXPECT_EQ(thousands->getLayers().size(), 4000);
}

// ---- Tile-map nodes ----

class TmxMapTest : public TmxTest {
  protected:
    void SetUp() override {
        TmxTest::SetUp();
        // A skip in the base set-up only returns from that function, so this one has to check for
        // it and leave too.
        if (IsSkipped())
            return;
        // tiles.png: 64 x 32, tile 1 left half red and right half blue, tile 2 green.
        putPng("tiles.png", 64, 32, [](int x, int) {
            // Colours are 0xRRGGBBAA. The two halves of tile 1 differ so that a flip or a turn can
            // be seen in the pixels.
            return x < 16 ? 0xFF0000FFu : x < 32 ? 0x0000FFFFu : 0x00FF00FFu;
        });
    }
    static std::string csvLayer(const std::string& name, int w, int h, const std::string& cells,
                                const std::string& extra = "") {
        return layer(name, "<data encoding=\"csv\">" + cells + "</data>", w, h, extra);
    }
};

// Orientation attributes of hexagonal maps, spliced after orientation=".
constexpr const char* kHexYOdd = "hexagonal\" staggeraxis=\"y\" staggerindex=\"odd\" hexsidelength=\"16";
// Each of these strings closes the quote of orientation itself and leaves its own last quote open,
// since map() writes the closing one.
constexpr const char* kHexYEven = "hexagonal\" staggeraxis=\"y\" staggerindex=\"even\" hexsidelength=\"16";
constexpr const char* kHexXOdd = "hexagonal\" staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"16";

TEST_F(TmxMapTest, TilePositionsFollowTheOrientation) {
    // A hundred cells, none empty, fill the 10 x 10 layer, so the atlas must hold exactly 100
    // quads.
    std::string hundred = "1";
    for (int i = 1; i < 100; ++i)
        hundred += ",1";
    struct Case {
        const char* orientation;
        int tw, th;
        Vec2 cell;
        Vec2 expected;
    };
    // Positions are lower left corners with y up, while row 0 is the top row. Orthogonal (0, 0): y
    // = 9 x 32 = 288. Isometric: x = 32 x 9, y = 16 x 18, both 288. Staggered rows are 16 apart,
    // and odd rows move 16 right: (2, 1) gives 64 + 16 and 8 x 16. Hexagonal rows are 24 apart: 8
    // x 24 = 192, with x = 32 + 16 or 32 - 16. Staggered by x, columns are 24 apart and y = 8 x 32
    // - 16 = 240.
    const Case cases[] = {{"orthogonal", 32, 32, Vec2(0, 0), Vec2(0, 288)},
                          {"orthogonal", 32, 32, Vec2(9, 9), Vec2(288, 0)},
                          {"isometric", 64, 32, Vec2(0, 0), Vec2(288, 288)},
                          {"staggered", 32, 32, Vec2(2, 0), Vec2(64, 144)},
                          {"staggered", 32, 32, Vec2(2, 1), Vec2(80, 128)},
                          // Hexagonal with side 16: rows (or columns) of odd number move half a tile,
                          // the other way for the even stagger index.
                          {kHexYOdd, 32, 32, Vec2(1, 1), Vec2(48, 192)},
                          {kHexYEven, 32, 32, Vec2(1, 1), Vec2(16, 192)},
                          {kHexXOdd, 32, 32, Vec2(1, 1), Vec2(24, 240)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.orientation << " " << c.cell.x << "," << c.cell.y);
        TMXTiledMap* tiled = TMXTiledMap::createFromXmlString(
            map(tileset() + csvLayer("l", 10, 10, hundred), c.orientation, 10, 10, c.tw, c.th), root_);
        ASSERT_NE(tiled, nullptr);
        // A layer node's tag is its number in the map. The cast of a null child gives null, so the
        // next check covers both a missing child and one of another type.
        auto* layer = dynamic_cast<TMXLayer*>(tiled->getChildByTag(0));
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->tilePosition(c.cell), c.expected);
        // The content size is cells times tile size for every orientation listed, although
        // staggered and hexagonal rows overlap.
        EXPECT_EQ(layer->getContentSize(), Size(10.0f * c.tw, 10.0f * c.th));
        EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 100);
    }

    TMXTiledMap* automatic = TMXTiledMap::createFromXmlString(
        map(tileset() + layer("l",
                              "<properties><property name=\"ge_vertexz\" value=\"automatic\"/></properties>"
                              "<data encoding=\"csv\">" +
                                  hundred + "</data>",
                              10, 10),
            "isometric", 10, 10, 64, 32),
        root_);
    ASSERT_NE(automatic, nullptr);
    auto* layer = dynamic_cast<TMXLayer*>(automatic->getChildByTag(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->usesAutomaticVertexZ());
    const VertexQuad* quads = layer->getTextureAtlas()->getQuads();
    // Depth is -(10 + 10 - (x + y)): -20 for the cell at the back and -(20 - 18) = -2 for the one
    // at the front. With no empty cells, the quad index is x + 10y.
    EXPECT_EQ(quads[0].bl.vertices.z, -20.0f);  // cell (0, 0)
    EXPECT_EQ(quads[99].bl.vertices.z, -2.0f);  // cell (9, 9)
}

TEST_F(TmxMapTest, MapMakesOneLayerPerVisibleLayerWithTiles) {
    const std::string text =
        map(tileset() + csvLayer("a", 2, 1, "1,2") + csvLayer("hidden", 2, 1, "1,1", " visible=\"0\"") +
                csvLayer("empty", 2, 1, "0,0") + csvLayer("b", 2, 1, "2,0") +
                // Tile width 0: the layer is refused instead of cutting tiles by zero.
                "<tileset firstgid=\"30\" name=\"flat\" tilewidth=\"0\" tileheight=\"32\"><image "
                "source=\"tiles.png\"/>"
                "</tileset>" +
                csvLayer("flat", 2, 1, "30,30"),
            "orthogonal", 2, 1);
    TMXTiledMap* tiled = TMXTiledMap::createFromXmlString(text, root_);
    ASSERT_NE(tiled, nullptr);
    // Only "a" and "b" become children. The hidden layer takes no number, so "a" is 0, "empty" 1,
    // "b" 2 and "flat" 3.
    EXPECT_EQ(tiled->getChildrenCount(), 2);
    ASSERT_NE(tiled->getChildByTag(0), nullptr);
    EXPECT_EQ(tiled->getChildByTag(1), nullptr);  // the empty layer takes number 1
    ASSERT_NE(tiled->getChildByTag(2), nullptr);
    EXPECT_EQ(tiled->getChildByTag(3), nullptr);  // the tileset with tile width 0
    EXPECT_EQ(dynamic_cast<TMXLayer*>(tiled->getChildByTag(2))->getLayerName(), "b");
    // Counts the numbers given out, including those of the empty and the refused layer, so it
    // differs from the number of children.
    EXPECT_EQ(tiled->getLayerCount(), 4);
    EXPECT_EQ(tiled->getContentSize(), Size(64, 32));
    EXPECT_EQ(tiled->getDescription(), "<TMXTiledMap | Tag = -1, Layers = 2");
    EXPECT_EQ(TMXTiledMap::createFromXmlString("", root_), nullptr);
}

// Row 0: tile 1, tile 1 flipped horizontally; row 1: tile 1 turned by the diagonal and horizontal
// bits, tile 2.
TEST_F(TmxMapTest, TilesAreDrawnFlippedAndTurned) {
    // 2147483649 is 0x80000001, tile 1 with the horizontal bit. 2684354561 is 0xA0000001, tile 1
    // with the horizontal and diagonal bits, which together make a quarter turn.
    put("maps/small.tmx",
        map(tileset() + csvLayer("l", 2, 2, "1,2147483649,\n2684354561,2"), "orthogonal", 2, 2));
    // The image is looked up beside the map, so it has to be in maps/ too; the copy written by the
    // set-up is in the root folder.
    putPng("maps/tiles.png", 64, 32, [](int x, int) {
        return x < 16 ? 0xFF0000FFu : x < 32 ? 0x0000FFFFu : 0x00FF00FFu;
    });
    attachGLView();
    Scene* scene = runScene();
    TMXTiledMap* tiled = TMXTiledMap::create("maps/small.tmx");
    ASSERT_NE(tiled, nullptr);
    // The 2 x 2 map of 32-pixel tiles now covers 10 to 74 on both axes, with the tile borders at
    // 42.
    tiled->setPosition(10, 10);
    scene->addChild(tiled);
    renderScene(scene);
    constexpr uint32_t kRed = 0xFF0000FF, kBlue = 0x0000FFFF, kGreen = 0x00FF00FF;
    // Row 0 is the top row: y from 42 to 74.
    EXPECT_PIXEL_NEAR(pixel(18, 58), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(34, 58), kBlue, 2);
    EXPECT_PIXEL_NEAR(pixel(50, 58), kBlue, 2);  // mirrored
    EXPECT_PIXEL_NEAR(pixel(66, 58), kRed, 2);
    // The turned tile covers y 10 to 42, so 34 lies in its upper half and 18, on the next line, in
    // its lower half.
    EXPECT_PIXEL_NEAR(pixel(26, 34), kRed, 2);  // turned: the left half now on top
    EXPECT_PIXEL_NEAR(pixel(26, 18), kBlue, 2);
    EXPECT_PIXEL_NEAR(pixel(58, 26), kGreen, 2);
    // A point outside the map must keep the clear colour, which shows that nothing is drawn beyond
    // its lower left corner.
    EXPECT_PIXEL_NEAR(pixel(5, 5), 0x00000000, 2);
}

}  // namespace
}  // namespace engine::testing
