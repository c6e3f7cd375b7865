// Sprites made from a geometry (the polygon meshes of sheets) and the frame forwards.
#include <gtest/gtest.h>

#include <vector>

#include "SpriteSheetFixture.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteGeometry.h"

namespace engine::testing {
namespace {

using SpriteForwardsTest = SpriteFilesTest;

// Builds sprites straight from a polygon mesh and sets sprite frames through the short setFrame
// and getFrame pair. The helper makes a three-vertex geometry of 16 x 8 pixels whose file name
// picks the texture, so a test has to write that picture before it initialises a sprite. Sprites
// made with new are released by hand at the end of each step.
SpriteGeometry triangleOf(const std::string& file) {
    SpriteGeometry geometry;
    std::vector<QuadVertex> verts(3);
    verts[1].vertices = Vec3(16, 0, 0);
    verts[2].vertices = Vec3(0, 8, 0);
    geometry.setOwnedTriangles(std::move(verts), {0, 1, 2});
    geometry.rect = Rect(0, 0, 16, 8);
    geometry.fileName = file;
    return geometry;
}

TEST_F(SpriteForwardsTest, GeometryGivesTextureMeshAndContentSize) {
    putSolidPng("mesh.png", 16, 8, 0xFF0000FF);
    auto* sprite = new Sprite();
    ASSERT_TRUE(sprite->initWithGeometry(triangleOf("mesh.png")));
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 16);
    EXPECT_EQ(sprite->getContentSize(), Size(16, 8));
    EXPECT_EQ(sprite->getGeometry().getTriangles().vertCount, 3);
    EXPECT_EQ(sprite->getGeometry().getTriangles().indexCount, 3);
    EXPECT_TRUE(sprite->getGeometry().ownsArrays()) << "a deep copy";
    sprite->release();

    // Under a content scale the size is in points.
    Director::getInstance()->setContentScaleFactor(2.0f);
    // The geometry's rect stays 16 x 8 pixels, and dividing by the scale of 2 gives the expected 8
    // x 4 points.
    auto* scaled = new Sprite();
    ASSERT_TRUE(scaled->initWithGeometry(triangleOf("mesh.png")));
    EXPECT_EQ(scaled->getContentSize(), Size(8, 4));
    scaled->release();
    Director::getInstance()->setContentScaleFactor(1.0f);

    // Both an empty name and the name of an absent file make the initialiser return false. The
    // object still belongs to the caller after that, hence the release.
    for (const char* file : {"", "missing.png"}) {
        auto* refused = new Sprite();
        EXPECT_FALSE(refused->initWithGeometry(triangleOf(file))) << file;
        refused->release();
    }
}

TEST_F(SpriteForwardsTest, FrameForwardsToTheSpriteFrame) {
    putSolidPng("frames.png", 32, 32);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("frames.png");
    ASSERT_NE(texture, nullptr);
    // The frame covers 16 x 16 of a 32 x 32 texture, so the content size checked at the end shows
    // that the frame took effect.
    SpriteFrame* frame = SpriteFrame::create(texture, Rect(0, 0, 16, 16), false, Vec2::ZERO, Size(16, 16));
    Sprite* sprite = Sprite::createFromTexture(texture);
    sprite->setFrame(frame);
    EXPECT_EQ(sprite->getSpriteFrame(), frame);
    EXPECT_EQ(sprite->getFrame(), frame);
    const Sprite* constant = sprite;
    EXPECT_EQ(constant->getFrame(), frame);
    EXPECT_EQ(sprite->getContentSize(), Size(16, 16));
}

}  // namespace
}  // namespace engine::testing
