// Nine-slice geometry on a fake 100 x 100 texture: vertex and index layout, stretching, sizes
// below the caps, zero caps, nine-patch frames, rotated frames and simple rendering.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ui/Scale9Geometry.h"

namespace engine::ui {
namespace {

Scale9Input frame(const Size& preferred, const Rect& caps = Rect(10, 10, 20, 20)) {
    Scale9Input in;
    in.rect = Rect(0, 0, 40, 40);
    in.untrimmedSize = Size(40, 40);
    in.capInsets = caps;
    in.preferredSize = preferred;
    in.textureSize = Size(100, 100);
    return in;
}

std::vector<float> xs(const Scale9Geometry& g) {
    return {g.vertices[0].position.x, g.vertices[1].position.x, g.vertices[2].position.x,
            g.vertices[3].position.x};
}

TEST(Scale9GeometryTest, NineQuadsStretchOnlyTheCentre) {
    const Scale9Geometry g = buildScale9Geometry(frame(Size(100, 60)));
    ASSERT_EQ(g.vertices.size(), 16u);
    ASSERT_EQ(g.indices.size(), 54u);
    EXPECT_EQ(std::vector<uint16_t>(g.indices.begin(), g.indices.begin() + 6),
              (std::vector<uint16_t>{4, 0, 5, 1, 5, 0}));
    EXPECT_EQ(g.indices[6], 5) << "the next cell starts one column on";
    EXPECT_EQ(xs(g), (std::vector<float>{0, 10, 90, 100}));
    EXPECT_FLOAT_EQ(g.vertices[12].position.y, 60.0f);
    EXPECT_FLOAT_EQ(g.vertices[1].texCoord.x, 0.1f);
    EXPECT_FLOAT_EQ(g.vertices[0].texCoord.y, 0.4f) << "the bottom row samples the frame's bottom";
}

TEST(Scale9GeometryTest, SizeBelowTheCapsShrinksThem) {
    const Scale9Geometry g = buildScale9Geometry(frame(Size(10, 60)));
    EXPECT_EQ(xs(g), (std::vector<float>{0, 5, 5, 10}));
}

TEST(Scale9GeometryTest, ZeroCapsAreFinite) {
    // (5, 5, 0, 0): a zero-wide centre with a left cap smaller than the trim margin.
    for (const Rect& caps : {Rect(0, 0, 0, 0), Rect(5, 5, 0, 0), Rect(10, 10, 0, 0), Rect(0, 0, 40, 40)}) {
        Scale9Input in = frame(Size(5, 5), caps);
        in.offset = Vec2(3, 3);  // trimmed frame, so the trim adjustments run
        in.rect = Rect(0, 0, 30, 30);
        for (const Scale9Vertex& v : buildScale9Geometry(in).vertices) {
            EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y))
                << "caps " << caps.origin.x << "," << caps.size.width;
        }
    }
    EXPECT_EQ(xs(buildScale9Geometry(frame(Size(40, 40), Rect::ZERO))),
              (std::vector<float>{0, 40.0f / 3, 80.0f / 3, 40}))
        << "zero caps cut into thirds";
}

// Trimmed frames: a 40 x 40 image trimmed to 30 x 30, drawn at 100 x 60. The trim margins come
// from the offset; where a margin exceeds its cap, the first side (left, bottom) moves the first
// line in by the excess times (scale - 1) and the last side (right, top) shortens the centre.
TEST(Scale9GeometryTest, TrimmedFramesPlaceTheirLinesByTheMargins) {
    struct Case {
        const char* name;
        Vec2 offset;
        Rect caps;
        std::vector<float> x, y, u, v;
    };
    const Case cases[] = {
        // Margins left 8, right 2, bottom 8, top 2; caps left 5, right 15, top 5, bottom 15, centre
        // 20: scales 80 / 20 = 4 and 40 / 20 = 2. The left cap is 3 short: x0 = 8 + 3 x 3, the
        // centre 80 - 3 x 4 = 68.
        {"left margin over its cap",
         Vec2(3, 3),
         Rect(5, 5, 20, 20),
         {17, 17, 85, 98},
         {8, 15, 55, 58},
         {0, 0, 0.17f, 0.3f},
         {0.3f, 0.23f, 0.03f, 0}},
        // Margins left 2, right 8, bottom 2, top 8; caps 5 on every side, centre 30: scales 90 / 30
        // = 3 and 50 / 30. The right and top caps are 3 short: the centre loses 3 x 3 = 9 and
        // 3 x 5 / 3 = 5.
        {"right margin over its cap",
         Vec2(-3, -3),
         Rect(5, 5, 30, 30),
         {2, 5, 86, 86},
         {2, 5, 50, 50},
         {0, 0.03f, 0.3f, 0.3f},
         {0.3f, 0.27f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scale9Input in = frame(Size(100, 60), c.caps);
        in.rect = Rect(0, 0, 30, 30);
        in.offset = c.offset;
        const Scale9Geometry g = buildScale9Geometry(in);
        ASSERT_EQ(g.vertices.size(), 16u);
        for (size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(g.vertices[k].position.x, c.x[k], 1e-4f);
            EXPECT_NEAR(g.vertices[4 * k].position.y, c.y[k], 1e-4f);
            EXPECT_NEAR(g.vertices[k].texCoord.x, c.u[k], 1e-6f);
            EXPECT_NEAR(g.vertices[4 * k].texCoord.y, c.v[k], 1e-6f);
        }
    }
}

TEST(Scale9GeometryTest, NinePatchRotatedAndSimpleFrames) {
    Scale9Input patch = frame(Size(38, 38));
    patch.ninePatch = true;
    const Scale9Geometry p = buildScale9Geometry(patch);
    EXPECT_NEAR(p.vertices[0].texCoord.x, 0.013f, 1e-6f) << "1.3 pixels inside the frame";
    EXPECT_NEAR(p.vertices[3].texCoord.x, 0.393f, 1e-6f);

    Scale9Input rotated = frame(Size(40, 40));
    rotated.rotated = true;
    const Scale9Geometry r = buildScale9Geometry(rotated);
    EXPECT_FLOAT_EQ(r.vertices[1].texCoord.y, 0.1f) << "columns run along v";
    EXPECT_FLOAT_EQ(r.vertices[4].texCoord.x, 0.1f) << "rows run along u";

    Scale9Input simple = frame(Size(80, 20));
    simple.simple = true;
    const Scale9Geometry s = buildScale9Geometry(simple);
    ASSERT_EQ(s.vertices.size(), 4u);
    EXPECT_EQ(s.indices, (std::vector<uint16_t>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(s.vertices[3].position, Vec2(80, 20));
    EXPECT_EQ(s.vertices[3].texCoord, Vec2(0.4f, 0.0f));
}

}  // namespace
}  // namespace engine::ui
