// The particle and tile-map readers: authoring XML to their tables, particle systems and maps made
// from existing files, plain nodes in place of missing files, and maps whose tile numbers match
// none of their tilesets shown as a node with the error.
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "LayoutTestSupport.h"
#include "engine/layouts/ParticleMapReaders.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/TMXTiledMap.h"

namespace engine::testing {
namespace {

class ParticleMapReadersTest : public LayoutTest {
  protected:
    void SetUp() override {
        LayoutTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be checked
        // here before files are written.
        if (IsSkipped())
            return;
        // 64 by 32 pixels at 4 bytes each is 8192 bytes, all 255. The size matches the image
        // element in tileset(), which gives two 32-pixel tiles in one row.
        writeFile("tiles.png", fixtures::encodePng(64, 32, fixtures::Bytes(64 * 32 * 4, 255)));
        writeText("p.plist", particles(0));
        writeText("odd.plist", particles(2));  // an emitter type no system has
    }
    static std::string particles(int emitterType) {
        // Only emitterType varies between the two files, so the different outcomes of p.plist and
        // odd.plist come from that value alone.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>maxParticles</key><integer>5</integer><key>particleLifespan</key><real>1</real>"
               "<key>duration</key><real>-1</real><key>emitterType</key><integer>" +
               std::to_string(emitterType) + "</integer></dict></plist>\n";
    }
    // A 2 x 1 map of 32-pixel tiles with the given tilesets and layers.
    static std::string map(const std::string& inner) {
        // The content is pasted in unchanged, so tilesets and layers reach the parser in the order
        // the caller joins them. The fixed header makes a loaded map 2 * 32 by 1 * 32, which is 64
        // by 32.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" "
               "width=\"2\" height=\"1\" tilewidth=\"32\" tileheight=\"32\">" +
               inner + "</map>";
    }
    static std::string tileset(int firstGid) {
        // The image holds two tiles, so a tileset covers firstGid and the number after it: 1 gives
        // 1 and 2, 5 gives 5 and 6, 9 gives 9 and 10.
        return "<tileset firstgid=\"" + std::to_string(firstGid) +
               "\" name=\"t\" tilewidth=\"32\" tileheight=\"32\"><image source=\"tiles.png\" width=\"64\" "
               "height=\"32\"/></tileset>";
    }
    // The extra text goes inside the opening tag right after a quote, so it must start with a
    // space. Nothing checks that the CSV has width times height entries; the caller keeps them in
    // step.
    static std::string layer(const std::string& name, const std::string& csv, const std::string& extra = "",
                             int width = 2, int height = 1) {
        return "<layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
               std::to_string(height) + "\"" + extra + "><data encoding=\"csv\">" + csv + "</data></layer>";
    }
    // The one node a layout with a single entry of this element gives, or null.
    Node* loadOne(const std::string& element) {
        // The entry is made a child of a plain root so that a refused entry shows as a root
        // without children. A null root is a different failure, and the expectation below reports
        // it before null is returned.
        Node* root = load("<ObjectData ctype=\"SingleNodeObjectData\"><Children>" + element +
                          "</Children></ObjectData>");
        EXPECT_NE(root, nullptr);
        return root != nullptr && root->getChildrenCount() == 1 ? root->getChildren().at(0) : nullptr;
    }
    std::vector<uint8_t> convertEntry(const std::string& element) {
        // Here the element is the root of the document, so callers pass ObjectData, while loadOne
        // takes an AbstractNodeData child.
        return convertLayout(layoutDocument(element));
    }
};

TEST_F(ParticleMapReadersTest, ConverterWritesBlendDefaultsAndPlainFiles) {
    struct Case {
        const char* inner;
        int src;
        int dst;
    };
    // The two factors fall back separately: a missing Src becomes 1 and a missing Dst becomes 771.
    // The first case gives only Src, so it ends as 770 and 771; without the element both defaults
    // apply.
    const Case cases[] = {
        {R"(<BlendFunc Src="770"/>)", 770, 771},
        {"", 1, 771},
        {R"(<BlendFunc Src="770" Dst="1"/>)", 770, 1},
    };
    for (const Case& c : cases) {
        // The file is described as a sheet frame with a plist on purpose: the table must still
        // hold type 0 and the bare path.
        const auto bytes =
            convertEntry(std::string("<ObjectData ctype=\"ParticleObjectData\">") + c.inner +
                         "<FileData Type=\"PlistSubImage\" Path=\"p.plist\" Plist=\"s.plist\"/>"
                         "</ObjectData>");
        const auto* options = rootOptions<authoring::ParticleOptionsTable>(bytes);
        ASSERT_NE(options, nullptr) << c.inner;
        ASSERT_NE(options->blendFunc(), nullptr);
        EXPECT_EQ(options->blendFunc()->src(), c.src) << c.inner;
        EXPECT_EQ(options->blendFunc()->dst(), c.dst) << c.inner;
        ASSERT_NE(options->fileData(), nullptr);
        EXPECT_EQ(options->fileData()->resourceType(), 0) << "any Type is a plain file";
        EXPECT_STREQ(options->fileData()->path()->c_str(), "p.plist");
    }
    const auto bytes =
        convertEntry(R"(<ObjectData ctype="GameMapObjectData"><FileData Type="Default" Path="m.tmx"/>
        </ObjectData>)");
    const auto* map = rootOptions<authoring::GameMapOptionsTable>(bytes);
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->nodeOptions(), nullptr);
    EXPECT_STREQ(map->fileData()->path()->c_str(), "m.tmx");
}

TEST_F(ParticleMapReadersTest, ParticleFilesMakeSystemsOrPlainNodes) {
    // The blend factors differ from the defaults of 1 and 771, so a reader that ignored the
    // element would fail here.
    Node* node = loadOne(R"(<AbstractNodeData ctype="ParticleObjectData" Tag="4"><Position X="5" Y="6"/>
        <FileData Type="Normal" Path="p.plist"/><BlendFunc Src="770" Dst="1"/></AbstractNodeData>)");
    auto* system = dynamic_cast<ParticleSystemQuad*>(node);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getBlendFunc().src, 770u);
    EXPECT_EQ(system->getBlendFunc().dst, 1u);
    // Neither the entry nor the plist names a position type, so this value has to come from the
    // loading code.
    EXPECT_EQ(system->getPositionType(), ParticleSystem::PositionType::GROUPED);
    EXPECT_EQ(system->getPosition(), Vec2(5, 6));
    EXPECT_EQ(system->getTag(), 4);

    // A missing file: a plain node that keeps the common options and gets no blend function.
    Node* plain = loadOne(R"(<AbstractNodeData ctype="ParticleObjectData" Tag="4"><Position X="5" Y="6"/>
        <FileData Type="Normal" Path="missing.plist"/></AbstractNodeData>)");
    ASSERT_NE(plain, nullptr);
    // The cast is to the base class, so a particle system of another kind would fail here too.
    EXPECT_EQ(dynamic_cast<ParticleSystem*>(plain), nullptr);
    EXPECT_EQ(plain->getPosition(), Vec2(5, 6));
    EXPECT_EQ(plain->getTag(), 4);

    // A file that exists but describes no particle system: no node for the entry.
    EXPECT_EQ(loadOne(R"(<AbstractNodeData ctype="ParticleObjectData"><FileData Path="odd.plist"/>
        </AbstractNodeData>)"),
              nullptr);
}

TEST_F(ParticleMapReadersTest, MapsWhoseTilesMatchNoTilesetShowTheError) {
    struct Case {
        const char* label;
        std::string tmx;
        const char* badLayer;  // null: the map loads
    };
    // With tileset(1) the usable numbers are 1 and 2, and 0 is an empty cell. One matching cell is
    // enough for a layer, as "0,1" and "9,0" show, but each visible layer needs its own: "5,0"
    // passes while "0,2" below it fails, since 2 is under 5. A hidden layer of zeros does no harm.
    // 2147483649 is 2^31 + 1, so it is tile 1 once the flip bit is removed. A map without layers
    // fails with an empty layer name.
    const Case cases[] = {
        {"valid", map(tileset(1) + layer("ground", "1,2")), nullptr},
        {"only zeros", map(tileset(1) + layer("ground", "0,0")), "ground"},
        {"invisible zeros",
         map(tileset(1) + layer("hidden", "0,0", " visible=\"0\"") + layer("ground", "0,1")), nullptr},
        {"flipped tile 1", map(tileset(1) + layer("ground", "2147483649,0")), nullptr},
        {"below the first tileset", map(tileset(5) + layer("ground", "3,4")), "ground"},
        {"later tileset", map(tileset(1) + tileset(9) + layer("ground", "9,0")), nullptr},
        {"second layer", map(tileset(5) + layer("top", "5,0") + layer("under", "0,2")), "under"},
        {"no tilesets", map(layer("ground", "1,1")), "ground"},
        {"empty visible layer", map(tileset(1) + layer("void", "", "", 0, 0)), "void"},
        {"no layers", map(tileset(1)), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case reuses the same file name, so the loader must read the file again rather than
        // serve an earlier map.
        writeText("m.tmx", c.tmx);
        // The size of 10 by 10 and the scale of 2 are there to separate the outcomes: a map takes
        // the scale but not the size, and the error node takes neither position nor tag away but
        // leaves the scale at 1.
        Node* node = loadOne(R"(<AbstractNodeData ctype="GameMapObjectData" Tag="3"><Position X="7" Y="8"/>
            <Scale ScaleX="2" ScaleY="2"/><Size X="10" Y="10"/><FileData Type="Normal" Path="m.tmx"/>
            </AbstractNodeData>)");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getPosition(), Vec2(7, 8));
        EXPECT_EQ(node->getTag(), 3);
        if (c.badLayer == nullptr) {
            ASSERT_NE(dynamic_cast<TMXTiledMap*>(node), nullptr);
            EXPECT_EQ(node->getContentSize(), Size(64, 32)) << "the map keeps its own size";
            EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
            continue;
        }
        EXPECT_EQ(dynamic_cast<TMXTiledMap*>(node), nullptr);
        EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
        // Must stop the test on failure, because the next line takes the child at index 0.
        ASSERT_EQ(node->getChildrenCount(), 1u);
        auto* label = dynamic_cast<Label*>(node->getChildren().at(0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getString(), std::string("Some error of gid are in TMX Layer '") + c.badLayer + "'");
        // Reached only by the error cases, since a loaded map continues the loop earlier. The node
        // and label are not used after it.
        drainPool();
    }

    // A missing map: a plain node with the options and no message.
    Node* plain = loadOne(R"(<AbstractNodeData ctype="GameMapObjectData"><Position X="7" Y="8"/>
        <FileData Type="Normal" Path="missing.tmx"/></AbstractNodeData>)");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getPosition(), Vec2(7, 8));
    // The missing children are what tell this node from the error node, which carries a label.
    EXPECT_EQ(plain->getChildrenCount(), 0u);
}

}  // namespace
}  // namespace engine::testing
