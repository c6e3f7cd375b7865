// Sprite geometry copies and the nine-patch mark parser on small RGBA images made in memory.
#include <gtest/gtest.h>

#include <vector>

#include "SceneTestFixture.h"
#include "engine/renderer/Image.h"
#include "engine/scene/SpriteGeometry.h"

namespace engine::testing {
namespace {

// An RGBA image of w x h transparent pixels with the given pixels opaque.
Image* markedImage(int w, int h, const std::vector<std::pair<int, int>>& opaque) {
    std::vector<unsigned char> data(static_cast<size_t>(w) * h * 4, 0);
    // Each pixel takes four bytes with alpha last. For pixel (3, 0) in an image 10 wide the index
    // is (0 * 10 + 3) * 4 + 3 = 15.
    for (auto [x, y] : opaque)
        data[(static_cast<size_t>(y) * w + x) * 4 + 3] = 255;
    auto* image = new Image();
    EXPECT_TRUE(image->initWithRawData(data.data(), static_cast<int64_t>(data.size()), w, h, 8));
    // The pool takes over the reference, so callers can pass the image straight to a parser
    // without releasing it.
    image->autorelease();
    return image;
}

using SpriteGeometryTest = SceneTest;

// setQuad only points the geometry at the caller's four vertices, so the quad has to outlive it.
// Copying the geometry has to allocate arrays of its own instead of sharing that pointer.
TEST_F(SpriteGeometryTest, CopyOfQuadOwnsItsArraysAndLeavesQuadAlone) {
    VertexQuad quad{};
    quad.tl.vertices = Vec3(1, 2, 0);
    SpriteGeometry geometry;
    geometry.setQuad(&quad);
    EXPECT_FALSE(geometry.ownsArrays());
    {
        // The copy lives in an inner scope so that its destructor runs before the quad and the
        // first geometry are checked again.
        SpriteGeometry copy(geometry);
        EXPECT_TRUE(copy.ownsArrays());
        ASSERT_EQ(copy.getTriangles().vertCount, 4);
        EXPECT_NE(copy.getTriangles().verts, &quad.tl);
        EXPECT_EQ(copy.getTriangles().verts[0].vertices.x, 1.0f);
        EXPECT_EQ(copy.getTriangles().indices[5], 1);
    }
    EXPECT_EQ(quad.tl.vertices.y, 2.0f);
    EXPECT_EQ(geometry.getTriangles().verts, &quad.tl);

    // setQuad over an owned polygon drops the polygon first.
    SpriteGeometry polygon;
    // Five vertices and three indices differ from a quad's four and six, so counts left over from
    // the polygon would show.
    polygon.setOwnedTriangles(std::vector<QuadVertex>(5), {0, 1, 2});
    polygon.setQuad(&quad);
    EXPECT_EQ(polygon.getTriangles().vertCount, 4);
    EXPECT_EQ(polygon.getTriangles().indexCount, 6);
}

// The path needs at least one character before ".9.png", and the suffix is matched with its case.
TEST_F(SpriteGeometryTest, NinePatchPathNeedsANameBeforeTheSuffix) {
    EXPECT_TRUE(NinePatchImageParser::isNinePatchPath("a.9.png"));
    EXPECT_FALSE(NinePatchImageParser::isNinePatchPath(".9.png"));
    EXPECT_FALSE(NinePatchImageParser::isNinePatchPath("a.9.PNG"));
    EXPECT_FALSE(NinePatchImageParser::isNinePatchPath("a.png"));
}

// Each scan gives the start of the run and the position just past its end, so marks at 3 to 6
// become {3, 7}, with a length of 7 - 3 = 4. A row without marks gives {0, 0} and an empty inset.
TEST_F(SpriteGeometryTest, RunsOfMarksGiveCapInsets) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> opaque;
        Rect frame;
        bool rotated;
        std::pair<int, int> h, v;
        Rect insets;
    };
    // Image 10 x 8; marks in the frame's top row and left column.
    const Case cases[] = {
        {"run 3..6 in the top row",
         {{3, 0}, {4, 0}, {5, 0}, {6, 0}, {0, 2}, {0, 3}},
         Rect(0, 0, 10, 8),
         false,
         {3, 7},
         {2, 4},
         Rect(3, 2, 4, 2)},
        {"run reaching the last pixel",
         {{7, 0}, {8, 0}, {9, 0}, {0, 5}, {0, 6}, {0, 7}},
         Rect(0, 0, 10, 8),
         false,
         {7, 10},
         {5, 8},
         Rect(7, 5, 3, 3)},
        {"no marks", {}, Rect(0, 0, 10, 8), false, {0, 0}, {0, 0}, Rect(0, 0, 0, 0)},
        // Rotated frame 4 wide, 6 high stored as 6 x 4 at (2, 1): the vertical scan runs down the
        // stored region's last column (x 7) over the frame's width.
        {"rotated takes x from the run's start",
         {{3, 1}, {4, 1}, {7, 2}, {7, 3}},
         Rect(2, 1, 4, 6),
         true,
         {1, 3},
         {1, 3},
         Rect(1, 3, 2, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Positions count from the corner of the stored region, not of the image. In the rotated
        // case the marks at x 3 and 4 lie in a region starting at x 2, giving {1, 3}; those at y 2
        // and 3, with the region starting at y 1, give {1, 3} as well.
        NinePatchImageParser parser(markedImage(10, 8, c.opaque), c.frame, c.rotated);
        EXPECT_EQ(parser.scanHorizontalMarks(), c.h);
        EXPECT_EQ(parser.scanVerticalMarks(), c.v);
        EXPECT_TRUE(parser.readCapInsets().equals(c.insets));
    }
}

TEST_F(SpriteGeometryTest, CapInsetsAreInPoints) {
    director()->setContentScaleFactor(2.0f);
    NinePatchImageParser parser(markedImage(10, 8, {{3, 0}, {4, 0}, {5, 0}, {6, 0}}), Rect(0, 0, 10, 8),
                                false);
    // The run starts at 3 and is 4 long, so a scale of 2 gives 1.5 and 2. The left column has no
    // marks, which leaves y and height at 0.
    EXPECT_TRUE(parser.readCapInsets().equals(Rect(1.5f, 0, 2, 0)));
}

TEST_F(SpriteGeometryTest, FramesOutsideTheImageOrNotRgbaAreRefused) {
    Image* image = markedImage(10, 8, {{3, 0}});
    // Each rect breaks one rule: 5 + 10 passes the width of 10, 4 + 8 passes the height of 8, the
    // third starts at a negative x and the fourth has no width.
    for (const Rect& frame : {Rect(5, 0, 10, 8), Rect(0, 4, 10, 8), Rect(-1, 0, 4, 4), Rect(0, 0, 0, 4)}) {
        NinePatchImageParser parser(image, frame, false);
        EXPECT_FALSE(parser.frameFitsImage());
        EXPECT_TRUE(parser.readCapInsets().equals(Rect::ZERO));
    }
    // Rotated, the stored region is height x width.
    EXPECT_FALSE(NinePatchImageParser(image, Rect(0, 0, 4, 12), true).frameFitsImage());
    // A frame of 8 x 10 is stored as 10 x 8 and just fills the image; unrotated it would be too
    // high.
    EXPECT_TRUE(NinePatchImageParser(image, Rect(0, 0, 8, 10), true).frameFitsImage());

    // A null image counts as one that the frame does not fit, so the parser can be built and asked
    // without a check by the caller.
    EXPECT_FALSE(NinePatchImageParser(nullptr, Rect(0, 0, 2, 2), false).frameFitsImage());
}

}  // namespace
}  // namespace engine::testing
