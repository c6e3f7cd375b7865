// Sprite frames and the sprite-frame cache reading sheets from a temporary resource folder.
#include <gtest/gtest.h>

#include <cmath>

#include "SpriteSheetFixture.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace engine::testing {
namespace {

using SpriteFrameCacheTest = SpriteFilesTest;

// Loads property-list sheets through the shared frame cache and checks the frames that come out.
// Most tests write a picture and a sheet into the temporary resource folder, load the sheet by
// name and then look its frames up by name. The cache remembers both frames and loaded sheet
// names, so the order of loads matters: a frame name keeps its first definition, and a sheet name
// already loaded is not read again. The last tests leave the sheets aside and use the nine-patch
// parser and frame cloning directly.
SpriteFrameCache* frames() {
    return SpriteFrameCache::getInstance();
}

// Describes one frame in the four sheet layouts and expects the same pixel rect, offset and
// untrimmed size from each. Only formats 2 and 3 carry a rotation flag here.
TEST_F(SpriteFrameCacheTest, EachFormatGivesRectRotationOffsetAndSize) {
    struct Case {
        int format;
        std::string frame;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
    };
    // Format 0 spells each number out, and its negative original width of -14 must come back as
    // 14. Format 3 takes the origin from textureRect but the size from spriteSize: the rect reads
    // {12,10} as stored, while the frame reports 10 x 12.
    const Case cases[] = {
        {0,
         key("x", num(2)) + key("y", num(4)) + key("width", num(10)) + key("height", num(12)) +
             key("offsetX", num(1)) + key("offsetY", num(-1)) + key("originalWidth", integer(-14)) +
             key("originalHeight", integer(16)),
         Rect(2, 4, 10, 12), false, Vec2(1, -1), Size(14, 16)},
        {1,
         key("frame", str("{{2,4},{10,12}}")) + key("offset", str("{1,-1}")) +
             key("sourceSize", str("{14,16}")),
         Rect(2, 4, 10, 12), false, Vec2(1, -1), Size(14, 16)},
        {2,
         key("frame", str("{{2,4},{10,12}}")) + key("offset", str("{1,-1}")) +
             key("sourceSize", str("{14,16}")) + key("rotated", boolean(true)),
         Rect(2, 4, 10, 12), true, Vec2(1, -1), Size(14, 16)},
        {3,
         key("spriteSize", str("{10,12}")) + key("spriteOffset", str("{1,-1}")) +
             key("spriteSourceSize", str("{14,16}")) + key("textureRect", str("{{2,4},{12,10}}")) +
             key("textureRotated", boolean(true)),
         Rect(2, 4, 10, 12), true, Vec2(1, -1), Size(14, 16)},
    };
    putSolidPng("sheet.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string name = "f" + std::to_string(c.format) + ".plist";
        putSheet(name, key("a.png", dict(c.frame)),
                 format(c.format) + key("textureFileName", str("sheet.png")));
        // Each case names its frame "a.png", and the first definition of a name wins, so without a
        // fresh cache the later cases would only see the frame of format 0.
        SpriteFrameCache::destroyInstance();
        frames()->loadSheet(name);
        SpriteFrame* frame = frames()->getSpriteFrameByName("a.png");
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->getRectInPixels().equals(c.rect));
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_EQ(frame->getOffsetInPixels(), c.offset);
        EXPECT_EQ(frame->getOriginalSizeInPixels(), c.original);
        // None of the dictionaries has an anchor entry, so the frame must report that it has none
        // rather than a default.
        EXPECT_FALSE(frame->hasAnchorPoint());
        EXPECT_NE(frame->getTexture(), nullptr);
    }
}

// Sheets hold pixels, while the plain getters return points. With a scale of 2 the rect
// {2,4,10,12} becomes {1,2,5,6}, the offset (2,-2) becomes (1,-1) and 14 x 16 becomes 7 x 8.
TEST_F(SpriteFrameCacheTest, FramesAreInPointsUnderAContentScale) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    putSolidPng("s.png");
    putSheet("s.plist",
             key("a", dict(key("frame", str("{{2,4},{10,12}}")) + key("offset", str("{2,-2}")) +
                           key("sourceSize", str("{14,16}")))),
             format(1));
    frames()->loadSheet("s.plist");
    SpriteFrame* frame = frames()->getSpriteFrameByName("a");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->getRect().equals(Rect(1, 2, 5, 6)));
    EXPECT_EQ(frame->getOffset(), Vec2(1, -1));
    EXPECT_EQ(frame->getOriginalSize(), Size(7, 8));
}

TEST_F(SpriteFrameCacheTest, DefaultTextureSitsBesideTheSheetAndFirstDefinitionWins) {
    putSolidPng("ui/one.png", 8, 8);
    putSolidPng("two.png", 16, 16);
    const std::string frame = dict(key("frame", str("{{0,0},{4,4}}")) + key("sourceSize", str("{4,4}")));
    putSheet("ui/one.plist", key("shared", frame) + key("only1", frame), format(1));
    putSheet("two.plist", key("shared", frame) + key("only2", frame), format(1));
    frames()->loadSheet("ui/one.plist");
    frames()->loadSheet("two.plist");
    ASSERT_NE(frames()->getSpriteFrameByName("shared"), nullptr);
    // Both sheets define "shared". A width of 8 shows that the second sheet did not replace the
    // frame of the first.
    EXPECT_EQ(frames()->getSpriteFrameByName("shared")->getTexture()->getPixelsWide(), 8);
    EXPECT_EQ(frames()->getSpriteFrameByName("only2")->getTexture()->getPixelsWide(), 16);
    EXPECT_TRUE(frames()->isSheetLoaded("ui/one.plist"));

    // A second load of the same name does not read the file again.
    putSheet("two.plist", key("late", frame), format(1));
    frames()->loadSheet("two.plist");
    EXPECT_EQ(frames()->getSpriteFrameByName("late"), nullptr);
    // The three are "shared", "only1" and "only2"; the repeated name is counted once.
    EXPECT_EQ(frames()->getFrameCount(), 3u);
}

// An alias must give the very same frame object as the real name, and unloading the sheet must
// remove the frame, its alias and the loaded mark together.
TEST_F(SpriteFrameCacheTest, AliasesResolveUntilTheSheetIsUnloaded) {
    putSolidPng("s.png");
    putSheet("s.plist",
             key("real", dict(key("spriteSize", str("{4,4}")) + key("textureRect", str("{{0,0},{4,4}}")) +
                              key("aliases", "<array><string>nick</string></array>"))),
             format(3));
    frames()->loadSheet("s.plist");
    SpriteFrame* real = frames()->getSpriteFrameByName("real");
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(frames()->getSpriteFrameByName("nick"), real);
    // The test holds no reference of its own to the frame, so from here on it compares only fresh
    // lookups and leaves the old pointer alone.
    frames()->unloadSheet("s.plist");
    EXPECT_EQ(frames()->getSpriteFrameByName("real"), nullptr);
    EXPECT_EQ(frames()->getSpriteFrameByName("nick"), nullptr);
    EXPECT_FALSE(frames()->isSheetLoaded("s.plist"));
    EXPECT_EQ(frames()->getSpriteFrameByName("unknown"), nullptr);
}

TEST_F(SpriteFrameCacheTest, PolygonVerticesAndUvsFollowSpriteHeightAndTextureSize) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    putSolidPng("s.png");
    // These entries are shared by the four frames below, so they differ only in their vertex, UV
    // and triangle lists.
    const std::string common = key("spriteSize", str("{20,10}")) +
                               key("textureRect", str("{{0,0},{20,10}}")) + key("anchor", str("{0.25,0.75}"));
    // Only "poly" is consistent. "badIndex" refers to vertex 3 where the vertices are 0 to 2,
    // "badUV" has three numbers where three vertices need six, and "oddTriangles" has two indices,
    // which do not make a triangle.
    putSheet(
        "s.plist",
        key("poly", dict(common + key("vertices", str("0 0 20 0 20 10")) +
                         key("verticesUV", str("4 8 24 8 24 18")) + key("triangles", str("0 1 2")))) +
            key("badIndex", dict(common + key("vertices", str("0 0 20 0 20 10")) +
                                 key("verticesUV", str("4 8 24 8 24 18")) + key("triangles", str("0 1 3")))) +
            key("badUV", dict(common + key("vertices", str("0 0 20 0 20 10")) +
                              key("verticesUV", str("4 8 24")) + key("triangles", str("0 1 2")))) +
            key("oddTriangles",
                dict(common + key("vertices", str("0 0 20 0 20 10")) +
                     key("verticesUV", str("4 8 24 8 24 18")) + key("triangles", str("0 1")))),
        format(3) + key("size", str("{64,32}")));
    frames()->loadSheet("s.plist");
    SpriteFrame* poly = frames()->getSpriteFrameByName("poly");
    ASSERT_NE(poly, nullptr);
    ASSERT_TRUE(poly->hasGeometry());
    const auto& t = poly->getGeometry().getTriangles();
    ASSERT_EQ(t.vertCount, 3);
    ASSERT_EQ(t.indexCount, 3);
    // (v / s, (h - v) / s) with h = 10, s = 2; UV = (u / 64, v / 32).
    EXPECT_EQ(t.verts[0].vertices, Vec3(0, 5, 0));
    // The second vertex is (20, 0) in the sheet, measured from the top: x is 20 / 2 = 10 and y is
    // (10 - 0) / 2 = 5.
    EXPECT_EQ(t.verts[1].vertices, Vec3(10, 5, 0));
    EXPECT_EQ(t.verts[2].vertices, Vec3(10, 0, 0));
    // Texture coordinates are divided by the sheet's size of 64 x 32 and not by the content scale:
    // the second pair (24, 8) gives u = 0.375, and the third pair (24, 18) gives v = 0.5625.
    EXPECT_FLOAT_EQ(t.verts[1].texCoords.u, 24.0f / 64.0f);
    EXPECT_FLOAT_EQ(t.verts[2].texCoords.v, 18.0f / 32.0f);
    EXPECT_EQ(t.indices[2], 2);
    // Unlike the vertices, the geometry's rect stays in pixels, so the scale of 2 does not halve
    // it.
    EXPECT_TRUE(poly->getGeometry().rect.equals(Rect(0, 0, 20, 10)));
    EXPECT_EQ(poly->getAnchorPoint(), Vec2(0.25f, 0.75f));

    // Lists that do not match the vertices are refused: the frame keeps its quad.
    for (const char* name : {"badIndex", "badUV", "oddTriangles"}) {
        SCOPED_TRACE(name);
        // A refused mesh does not cost the frame itself: the name still resolves, only without a
        // geometry.
        ASSERT_NE(frames()->getSpriteFrameByName(name), nullptr);
        EXPECT_FALSE(frames()->getSpriteFrameByName(name)->hasGeometry());
    }
}

// The metadata has no size entry here. Dividing the UVs by a missing size of zero would give
// infinity, so the test asks for finite values without fixing what they are.
TEST_F(SpriteFrameCacheTest, PolygonWithoutTextureSizeHasFiniteUvs) {
    putSolidPng("s.png");
    putSheet("s.plist",
             key("poly", dict(key("spriteSize", str("{20,10}")) + key("textureRect", str("{{0,0},{20,10}}")) +
                              key("vertices", str("0 0 20 0 20 10")) +
                              key("verticesUV", str("4 8 24 8 24 18")) + key("triangles", str("0 1 2")))),
             format(3));
    frames()->loadSheet("s.plist");
    const auto& t = frames()->getSpriteFrameByName("poly")->getGeometry().getTriangles();
    ASSERT_EQ(t.vertCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(t.verts[i].texCoords.u));
        EXPECT_TRUE(std::isfinite(t.verts[i].texCoords.v));
    }
}

TEST_F(SpriteFrameCacheTest, PixelFormatAppliesToTheSheetTextureOnly) {
    putSolidPng("s.png");
    putSheet("s.plist", key("a", dict(key("frame", str("{{0,0},{4,4}}")))),
             format(1) + key("pixelFormat", str("RGBA4444")));
    // The default format is shared by textures loaded later, so its value is kept here and
    // compared after the load: the sheet's RGBA4444 must not leak into it.
    const PixelFormat before = Texture2D::getDefaultAlphaPixelFormat();
    frames()->loadSheet("s.plist");
    ASSERT_NE(frames()->getSpriteFrameByName("a"), nullptr);
    EXPECT_EQ(frames()->getSpriteFrameByName("a")->getTexture()->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), before);
    // The sheet's spelling RGBA5551 maps to the enumerator RGB5A1, and a name that is not
    // recognised gives NONE.
    EXPECT_EQ(SpriteFrameCache::pixelFormatFromName("RGBA5551"), PixelFormat::RGB5A1);
    EXPECT_EQ(SpriteFrameCache::pixelFormatFromName("BGRA"), PixelFormat::NONE);
}

// Each sheet has one well-formed frame and metadata that must make the loader refuse it, so a
// frame count of zero shows that the metadata alone stopped it.
TEST_F(SpriteFrameCacheTest, SheetsThatCannotBeUsedAddNothing) {
    putSolidPng("s.png");
    putSolidPng("outside.png");
    const std::string frame = key("a", dict(key("frame", str("{{0,0},{4,4}}"))));
    struct Case {
        const char* what;
        std::string metadata;
    };
    // The pictures behind the first three cases really exist. Seen from sub/, "../outside.png" is
    // the file written above, so that refusal comes from the path and not from a failed read.
    // Likewise s.png is present in sub/, which leaves format 4 as the only reason in the third
    // case.
    const Case cases[] = {
        {"texture above the resource folder", format(1) + key("textureFileName", str("../outside.png"))},
        {"absolute texture path", format(1) + key("textureFileName", str(root_ + "/s.png"))},
        {"unknown format", format(4) + key("textureFileName", str("s.png"))},
        {"missing texture", format(1) + key("textureFileName", str("nope.png"))},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each case is needed because a sheet name already marked as loaded would
        // be skipped and its metadata left unread.
        const std::string name = "sub/bad" + std::to_string(n++) + ".plist";
        putSolidPng("sub/s.png");
        putSheet(name, frame, c.metadata);
        frames()->loadSheet(name);
        EXPECT_EQ(frames()->getFrameCount(), 0u);
        // A sheet that was read but refused still counts as loaded, in contrast to the absent file
        // below, which does not.
        EXPECT_TRUE(frames()->isSheetLoaded(name));
    }
    frames()->loadSheet("absent.plist");
    EXPECT_FALSE(frames()->isSheetLoaded("absent.plist"));
}

// Names from files reach log lines escaped, so a newline in one cannot start a made-up line: a
// picture that is not one, a bitmap font that does not parse, a sheet whose texture path leaves
// its folder (and the sheet's own name).
TEST_F(SpriteFrameCacheTest, NamesFromFilesAreLoggedEscaped) {
    // The name holds a real line break. Written raw to the log, its second half would stand at the
    // start of a line.
    const std::string forged = "x\nforged: line";
    put(forged + ".png", "not a picture");
    // The zero byte is built with an explicit length, since a literal that begins with one would
    // convert to an empty string.
    put(forged + ".fnt", std::string(1, '\0') + "not a font");
    putSheet(forged + ".plist", key("a", dict(key("frame", str("{{0,0},{4,4}}")))),
             format(1) + key("textureFileName", str("../" + forged + ".png")));
    ::testing::internal::CaptureStdout();
    // The results of these calls are ignored, as only the lines they log are under test.
    Sprite::create(forged + ".png");
    BMFontConfiguration::create(forged + ".fnt");
    frames()->loadSheet(forged + ".plist");
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("\nforged: line"), std::string::npos) << log;
    size_t escaped = 0;
    // The doubled backslash searches for the visible text \x0a, not for a line break. Each search
    // starts one character after the last match, so the loop counts every escaped name and ends
    // when none is left.
    for (size_t at = log.find("x\\x0aforged: line"); at != std::string::npos;
         at = log.find("x\\x0aforged: line", at + 1))
        ++escaped;
    // Four names are expected: the picture, the font, the sheet's texture path and the sheet
    // itself.
    EXPECT_EQ(escaped, 4u) << log;
}

TEST_F(SpriteFrameCacheTest, NinePatchFramesRecordCapInsetsOnTheirTexture) {
    // 16 x 8 image: frame "b.9.png" at (0, 0, 10, 8) with top marks 3..6 and left marks 2..3;
    // frame "c.9.png" lies partly outside the image and gets none.
    putPng("np.png", 16, 8, [](int x, int y) {
        // The marks run along the frame's own top row and left column, from 3 to 6 across and from
        // 2 to 3 down.
        const bool top = y == 0 && x >= 3 && x <= 6;
        const bool left = x == 0 && (y == 2 || y == 3);
        // Marks are opaque black and the other pixels are white with zero alpha, the last byte of
        // the value being alpha.
        return (top || left) ? 0x000000FFu : 0xFFFFFF00u;
    });
    putSheet("np.plist",
             key("b.9.png", dict(key("frame", str("{{0,0},{10,8}}")))) +
                 key("c.9.png", dict(key("frame", str("{{10,0},{10,8}}")))) +
                 key("plain.png", dict(key("frame", str("{{0,0},{10,8}}")))),
             format(1));
    frames()->loadSheet("np.plist");
    SpriteFrame* b = frames()->getSpriteFrameByName("b.9.png");
    SpriteFrame* c = frames()->getSpriteFrameByName("c.9.png");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    Texture2D* texture = b->getTexture();
    // The inset starts where the runs start, at (3, 2), and takes their lengths: 6 - 3 + 1 = 4
    // wide and 3 - 2 + 1 = 2 high.
    EXPECT_TRUE(texture->getSpriteFrameCapInset(b).equals(Rect(3, 2, 4, 2)));
    // This frame spans x 10 to 20 in an image 16 wide. It is still created and usable, but its
    // inset is the zero rect.
    EXPECT_TRUE(texture->getSpriteFrameCapInset(c).equals(Rect::ZERO));
}

// A three-channel JPEG is decoded to a format other than RGBA8888, which the parser must turn down
// before it reads marks.
TEST_F(SpriteFrameCacheTest, NinePatchRefusesImagesThatAreNotRgba) {
    const fixtures::Bytes jpeg = fixtures::encodeJpeg(10, 8, fixtures::Bytes(10 * 8 * 3, 200), 3);
    put("rgb.jpg", std::string(jpeg.begin(), jpeg.end()));
    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageFile("rgb.jpg"));
    EXPECT_NE(image->getRenderFormat(), PixelFormat::RGBA8888);
    // The rect matches the 10 x 8 image exactly, so the refusal can only come from the pixel
    // format and not from the bounds.
    NinePatchImageParser parser(image, Rect(0, 0, 10, 8), false);
    EXPECT_FALSE(parser.frameFitsImage());
    EXPECT_TRUE(parser.readCapInsets().equals(Rect::ZERO));
    image->release();
}

TEST_F(SpriteFrameCacheTest, CloneKeepsEverythingButTheAnchor) {
    putSolidPng("s.png");
    Texture2D* texture = sceneTextureCache()->addImage("s.png");
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(1, 2, 3, 4), true, Vec2(5, 6), Size(7, 8));
    // The anchor is set before cloning, so the copy's missing anchor shows that clone leaves it
    // out.
    frame->setAnchorPoint(Vec2(0, 1));
    auto* copy = static_cast<SpriteFrame*>(frame->clone());
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_TRUE(copy->getRectInPixels().equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(copy->isRotated());
    EXPECT_EQ(copy->getOffsetInPixels(), Vec2(5, 6));
    EXPECT_FALSE(copy->hasAnchorPoint());
}

}  // namespace
}  // namespace engine::testing
