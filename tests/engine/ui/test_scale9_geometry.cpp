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
