// Sprites and sprite batch nodes: geometry from sheet frames, texture coordinates, flipping,
// blending and colours, the batch node's atlas bookkeeping, and frames drawn and read back.
#include <gtest/gtest.h>

#include <cstring>

#include "SpriteSheetFixture.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteUtils.h"

namespace engine::testing {
namespace {

// Checks sprites cut from one small two-colour sheet, first alone and then under a batch node.
// Tests that use named frames call loadSheet first, which writes the picture and the sheet and
// fills the shared frame cache. The single-sprite tests read the corner positions, texture
// coordinates and colours of the sprite's quad. The batch tests follow those quads into the node's
// texture atlas, where their index is the drawing order, and visit the node to have them written.
// A few tests render a whole scene and read pixels back, comparing them with these colours,
// written as red, green, blue, alpha.
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kBlue = 0x0000FFFF;
constexpr uint32_t kClear = 0x00000000;

// Adds a common sheet to the file fixture. Loading is a separate call rather than part of the
// set-up, so the base64 test can do without it.
class SpriteTest : public SpriteFilesTest {
  protected:
    // sheet.png: 64 x 32, left half red, right half blue; frames "red", "blue", a trimmed frame
    // and a rotated one.
    void loadSheet() {
        // The colour depends on x alone, so a pixel read back or a texture rect's origin tells the
        // two halves apart.
        putPng("sheet.png", 64, 32, [](int x, int) { return x < 32 ? kRed : kBlue; });
        putSheet(
            "sheet.plist",
            key("red", dict(key("frame", str("{{0,0},{32,32}}")) + key("sourceSize", str("{32,32}")))) +
                key("blue", dict(key("frame", str("{{32,0},{32,32}}")) + key("sourceSize", str("{32,32}")))) +
                key("trimmed", dict(key("frame", str("{{2,4},{10,12}}")) + key("offset", str("{1,-1}")) +
                                    key("sourceSize", str("{14,16}")))) +
                key("turned", dict(key("frame", str("{{2,4},{10,12}}")) + key("sourceSize", str("{10,12}")) +
                                   key("rotated", boolean(true)))),
            format(2));
        // The frames stay in the shared cache, which is where sprites created by frame name find
        // them.
        SpriteFrameCache::getInstance()->loadSheet("sheet.plist");
    }
};

TEST_F(SpriteTest, TrimmedFrameIsPlacedByItsOffsetInsideTheUntrimmedBox) {
    loadSheet();
    Sprite* sprite = Sprite::createFromFrameName("trimmed");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(14, 16));
    // x: 1 + (14 - 10) / 2 = 3; y: -1 + (16 - 12) / 2 = 1.
    const VertexQuad& q = sprite->getQuad();
    // The quad covers only the trimmed 10 x 12 area: from (3, 1) it reaches (3 + 10, 1 + 12) =
    // (13, 13) inside the 14 x 16 box.
    EXPECT_EQ(q.bl.vertices, Vec3(3, 1, 0));
    EXPECT_EQ(q.br.vertices, Vec3(13, 1, 0));
    EXPECT_EQ(q.tl.vertices, Vec3(3, 13, 0));
    EXPECT_EQ(q.tr.vertices, Vec3(13, 13, 0));
    // The frame's rect is {2,4,10,12} in a 64 x 32 texture, so u runs from 2/64 to 12/64. v grows
    // downwards in the picture, so the lower corners get (4 + 12) / 32 and the upper ones 4/32.
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, 2.0f / 64);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, 16.0f / 32);
    EXPECT_FLOAT_EQ(q.tr.texCoords.u, 12.0f / 64);
    EXPECT_FLOAT_EQ(q.tr.texCoords.v, 4.0f / 32);

    // An unknown frame, an absent file and an empty name each give null instead of an empty
    // sprite, so callers have to check the result.
    EXPECT_EQ(Sprite::createFromFrameName("nope"), nullptr);
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(Sprite::create(""), nullptr);
}

TEST_F(SpriteTest, RotatedFrameShowsUpright) {
    loadSheet();
    Sprite* sprite = Sprite::createFromFrameName("turned");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isTextureRectRotated());
    const VertexQuad& q = sprite->getQuad();
    // Stored as 12 x 10 at (2, 4): left 2/64, right 14/64, top 4/32, bottom 14/32.
    const float left = 2.0f / 64, right = 14.0f / 64, top = 4.0f / 32, bottom = 14.0f / 32;
    // The frame is stored turned a quarter clockwise, so its upright top edge lies along the right
    // side of the stored region. That is why both top corners take the right u, and why going from
    // left to right in the sprite moves down in the texture.
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, left);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, top);
    EXPECT_FLOAT_EQ(q.br.texCoords.u, left);
    EXPECT_FLOAT_EQ(q.br.texCoords.v, bottom);
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, right);
    EXPECT_FLOAT_EQ(q.tl.texCoords.v, top);
    EXPECT_FLOAT_EQ(q.tr.texCoords.u, right);
    EXPECT_FLOAT_EQ(q.tr.texCoords.v, bottom);
    // The quad keeps the upright size of 10 x 12, although the region in the texture is 12 x 10.
    EXPECT_EQ(q.tr.vertices, Vec3(10, 12, 0));
}

TEST_F(SpriteTest, FlippingMirrorsAndFlippingBackRestores) {
    loadSheet();
    Sprite* sprite = Sprite::createFromFrameName("trimmed");
    // This is a copy, as the sprite's own quad is changed by the flips that follow.
    const VertexQuad before = sprite->getQuad();
    sprite->setFlippedX(true);
    // Positions are mirrored inside the untrimmed width of 14, not the trimmed 10: 3 becomes 11
    // and 13 becomes 1, so the corner called left now lies on the right.
    EXPECT_EQ(sprite->getQuad().bl.vertices.x, 14 - 3);
    EXPECT_EQ(sprite->getQuad().br.vertices.x, 14 - 13);
    sprite->setFlippedX(true);  // unchanged: no second mirror
    EXPECT_EQ(sprite->getQuad().bl.vertices.x, 11);
    sprite->setFlippedY(true);
    // The same rule applies to the height: 1 becomes 16 - 1 = 15.
    EXPECT_EQ(sprite->getQuad().bl.vertices.y, 16 - 1);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    // The comparison is byte for byte. It can be that strict because the mirrored positions are
    // small whole numbers, which floats hold exactly, so mirroring twice leaves no rounding error.
    EXPECT_EQ(std::memcmp(&before, &sprite->getQuad(), sizeof(VertexQuad)), 0);

    // A frame set while flipped is mirrored through swapped texture coordinates and offset.
    sprite->setFlippedX(true);
    sprite->setSpriteFrame("trimmed");
    // The offset of 1 is negated before the trimmed area is centred: -1 + (14 - 10) / 2 = 1.
    EXPECT_EQ(sprite->getOffsetPosition().x, -1 + 2);
    // The left corner now takes the right edge of the frame, 12/64 instead of 2/64. Here the
    // texture coordinates carry the mirroring, where flipping after the frame was set moved the
    // corners.
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.texCoords.u, 12.0f / 64);
}

TEST_F(SpriteTest, BlendAndColoursFollowPremultiplication) {
    loadSheet();
    Sprite* premultiplied = Sprite::createFromFrameName("red");
    ASSERT_TRUE(premultiplied->getTexture()->hasPremultipliedAlpha());
    // Premultiplied pixels already contain their alpha, so the source factor is one; multiplying
    // by alpha again would darken translucent edges.
    EXPECT_EQ(premultiplied->getBlendFunc().src, GLenum(GL_ONE));
    EXPECT_EQ(premultiplied->getBlendFunc().dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
    premultiplied->setOpacity(128);
    // The vertex colour has to be premultiplied too, so an opacity of 128 scales white from 255 to
    // 128 in the colour channels as well as in alpha.
    EXPECT_EQ(premultiplied->getQuad().tl.colors.r, 128);
    EXPECT_EQ(premultiplied->getQuad().tl.colors.a, 128);

    // The white stand-in of a sprite without texture is not premultiplied.
    Sprite* plain = Sprite::create();
    ASSERT_NE(plain->getTexture(), nullptr);
    EXPECT_EQ(plain->getTexture()->getPixelsWide(), 2);
    EXPECT_EQ(plain->getContentSize(), Size(0, 0));
    EXPECT_EQ(plain->getBlendFunc().src, GLenum(GL_SRC_ALPHA));
    EXPECT_FALSE(plain->isOpacityModifyRGB());
    // Without premultiplication the blend function applies alpha, so opacity changes the alpha
    // channel only and red stays at 255.
    plain->setOpacity(128);
    EXPECT_EQ(plain->getQuad().tl.colors.r, 255);
    EXPECT_EQ(plain->getQuad().tl.colors.a, 128);
}

TEST_F(SpriteTest, FrameFromAnimationIgnoresUnknownNamesAndIndices) {
    loadSheet();
    Sprite* sprite = Sprite::createFromFrameName("red");
    Animation* animation = Animation::create();
    // The animation has a single frame, so 0 is its only valid index and 5 is out of range.
    animation->addFrame(
        AnimationFrame::create(SpriteFrameCache::getInstance()->getSpriteFrameByName("blue")));
    AnimationCache::getInstance()->addAnimation(animation, "walk");
    sprite->setFrameFromAnimation("run", 0);
    sprite->setFrameFromAnimation("walk", 5);
    // The red frame starts at x 0 and the blue one at x 32, so the origin shows that neither the
    // unknown name nor the bad index changed the sprite.
    EXPECT_EQ(sprite->getTextureRect().origin.x, 0);
    sprite->setFrameFromAnimation("walk", 0);
    EXPECT_EQ(sprite->getTextureRect().origin.x, 32);
    EXPECT_TRUE(sprite->isFrameDisplayed(SpriteFrameCache::getInstance()->getSpriteFrameByName("blue")));
    // The animation cache is shared, so it is destroyed here to keep "walk" out of later tests.
    AnimationCache::destroyInstance();
}

TEST_F(SpriteTest, SpritesFromASheetAreDrawn) {
    loadSheet();
    attachGLView();
    Scene* scene = runScene();
    Sprite* red = Sprite::createFromFrameName("red");
    red->setPosition(40, 40);
    scene->addChild(red);
    Sprite* blue = Sprite::createFromFrameName("blue");
    blue->setPosition(100, 40);
    // The blue frame is one solid colour, so flipping must not change the pixel read back; colour
    // from the red half would mean wrong texture coordinates.
    blue->setFlippedX(true);
    scene->addChild(blue);
    Sprite* offscreen = Sprite::createFromFrameName("red");
    offscreen->setPosition(-500, -500);
    scene->addChild(offscreen);
    renderScene(scene);
    EXPECT_PIXEL_NEAR(pixel(40, 40), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(100, 40), kBlue, 2);
    // The sprites are 32 wide and centred at 40 and 100, so they cover 24 to 56 and 84 to 116, and
    // 70 lies in the gap.
    EXPECT_PIXEL_NEAR(pixel(70, 40), kClear, 2);
    // The flag is read after rendering, as the sprite's bounds are tested when it is drawn.
    EXPECT_FALSE(offscreen->isInsideBounds());
}

// ---- Batch node ----

TEST_F(SpriteTest, BatchAtlasGrowsByAThird) {
    loadSheet();
    SpriteBatchNode* batch = SpriteBatchNode::create(
        SpriteFrameCache::getInstance()->getSpriteFrameByName("red")->getTexture(), 0);
    ASSERT_NE(batch, nullptr);
    // A requested capacity of 0 is replaced by the default of 29 quads.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    for (int i = 0; i < 29; ++i)
        batch->addChild(Sprite::createFromFrameName("red"));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    batch->addChild(Sprite::createFromFrameName("red"));
    // The first 29 sprites fill the atlas exactly, and the thirtieth makes it grow: (29 + 1) * 4 /
    // 3 = 40.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 30);
    // A batch node cannot do without a texture, so a null one gives no node.
    EXPECT_EQ(SpriteBatchNode::create(nullptr), nullptr);
}

TEST_F(SpriteTest, BatchKeepsAtlasIndicesInDrawingOrder) {
    loadSheet();
    Texture2D* texture = SpriteFrameCache::getInstance()->getSpriteFrameByName("red")->getTexture();
    SpriteBatchNode* batch = SpriteBatchNode::create(texture);
    Sprite* a = Sprite::createFromFrameName("red");
    Sprite* b = Sprite::createFromFrameName("red");
    Sprite* c = Sprite::createFromFrameName("red");
    batch->addChild(a);
    batch->addChild(b);
    batch->addChild(c);
    batch->removeChild(a, true);
    // Removing the first sprite must close the gap in the atlas: the others move down from 1 and 2
    // to 0 and 1, and the quad count drops to 2.
    EXPECT_EQ(b->getAtlasIndex(), 0);
    EXPECT_EQ(c->getAtlasIndex(), 1);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(a->getBatchNode(), nullptr);

    // Children below b: z -1 goes before b, z 1 after it.
    Sprite* below = Sprite::createFromFrameName("blue");
    Sprite* above = Sprite::createFromFrameName("blue");
    // The child with z 1 is added before the one with z -1, so the order checked below has to come
    // from z and not from insertion.
    b->addChild(above, 1);
    b->addChild(below, -1);
    // Sorting settles the atlas indices of the whole tree, so it comes before they are read:
    // below, b, above, c get 0 to 3.
    batch->sortAllChildren();
    EXPECT_EQ(below->getAtlasIndex(), 0);
    EXPECT_EQ(b->getAtlasIndex(), 1);
    EXPECT_EQ(above->getAtlasIndex(), 2);
    EXPECT_EQ(c->getAtlasIndex(), 3);
    // The list of descendants has to follow the same order as the atlas, nested children included.
    const auto& order = batch->getDescendants();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], below);
    EXPECT_EQ(order[3], c);
}

// A batched sprite that moves, turns invisible or changes colour has its quad in the atlas rewritten
// when the batch node draws next; sprites that did not change keep theirs.
TEST_F(SpriteTest, BatchRewritesTheQuadsOfChangedSpritesWhenItDraws) {
    loadSheet();
    SpriteBatchNode* batch =
        SpriteBatchNode::create(SpriteFrameCache::getInstance()->getSpriteFrameByName("red")->getTexture());
    Sprite* moving = Sprite::createFromFrameName("red");
    Sprite* still = Sprite::createFromFrameName("red");
    batch->addChild(moving);
    batch->addChild(still);
    still->setPosition(50, 0);
    // The first visit writes both quads. Cleaning then drops the queued command without drawing
    // it, so each later visit starts from an empty queue.
    batch->visit(renderer_.get(), Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
    renderer_->clean();
    // This points into the atlas's own storage, so later writes show through it. No sprite is
    // added afterwards, so the atlas has no cause to grow and move its quads.
    VertexQuad* quads = batch->getTextureAtlas()->getQuads();
    const float movingLeft = quads[0].bl.vertices.x;
    const VertexQuad stillBefore = quads[1];

    moving->setPosition(30, 0);
    // Flags of 0 say that nothing above the batch changed, so the rewrite must come from the
    // sprite's own changed state.
    batch->visit(renderer_.get(), Mat4::IDENTITY, 0);
    renderer_->clean();
    EXPECT_FLOAT_EQ(quads[0].bl.vertices.x, movingLeft + 30);
    EXPECT_EQ(0, std::memcmp(&quads[1], &stillBefore, sizeof stillBefore)) << "an unchanged sprite's quad";

    moving->setColor(Color3B(0, 255, 0));
    moving->setOpacity(255);
    batch->visit(renderer_.get(), Mat4::IDENTITY, 0);
    renderer_->clean();
    EXPECT_EQ(quads[0].tl.colors.g, 255);
    EXPECT_EQ(quads[0].tl.colors.r, 0);

    // The quad collapses to a point at the origin, which covers no pixels even though the atlas is
    // still drawn as a whole.
    moving->setVisible(false);
    batch->visit(renderer_.get(), Mat4::IDENTITY, 0);
    renderer_->clean();
    EXPECT_EQ(quads[0].tr.vertices.x, 0.0f) << "an invisible sprite's quad is zeroed";
    EXPECT_EQ(quads[0].tr.vertices.y, 0.0f);
    EXPECT_EQ(quads[0].bl.vertices.x, 0.0f);
}

TEST_F(SpriteTest, BatchedSpritesAreDrawnWithOneCommand) {
    loadSheet();
    Scene* scene = runScene();
    SpriteBatchNode* batch =
        SpriteBatchNode::create(SpriteFrameCache::getInstance()->getSpriteFrameByName("red")->getTexture());
    scene->addChild(batch);
    Sprite* red = Sprite::createFromFrameName("red");
    red->setPosition(40, 40);
    batch->addChild(red);
    Sprite* blue = Sprite::createFromFrameName("blue");
    blue->setPosition(100, 100);
    batch->addChild(blue);
    renderScene(scene);
    // Both colours come from one texture, which is what lets sprites with different frames share a
    // batch.
    EXPECT_PIXEL_NEAR(pixel(40, 40), kRed, 2);
    EXPECT_PIXEL_NEAR(pixel(100, 100), kBlue, 2);
    EXPECT_PIXEL_NEAR(pixel(100, 40), kClear, 2);

    batch->visit(renderer_.get(), Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
    // Two sprites lead to a single queued command, as the batch node draws its atlas as a whole.
    EXPECT_EQ(renderer_->getRenderQueue(0).size(), 1u);
    renderer_->clean();

    SpriteBatchNode* empty =
        SpriteBatchNode::create(SpriteFrameCache::getInstance()->getSpriteFrameByName("red")->getTexture());
    // A batch without sprites has nothing in its atlas and must not queue a command at all.
    empty->visit(renderer_.get(), Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
    EXPECT_EQ(renderer_->getRenderQueue(0).size(), 0u);
    renderer_->clean();
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// ---- Sprites from base64 images ----

TEST_F(SpriteTest, Base64SpritesDecodeOnceWhenCached) {
    // The picture is a 4 x 2 PNG with four channels, 32 bytes in all, each set to 255: opaque
    // white.
    const std::string text = base64(fixtures::encodePng(4, 2, fixtures::Bytes(4 * 2 * 4, 255)));
    Sprite* first = createSpriteFromBase64Cached(text.c_str(), "builtin-bar");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getContentSize(), Size(4, 2));
    // Same key: the cached texture, even with text that would not decode.
    Sprite* second = createSpriteFromBase64Cached("AAAA", "builtin-bar");
    ASSERT_NE(second, nullptr);
    // Equal texture pointers show that the key alone decided the result and that the second text
    // was not used.
    EXPECT_EQ(second->getTexture(), first->getTexture());

    // The uncached call makes a new texture each time, even for text that has been decoded before.
    Sprite* uncached = createSpriteFromBase64(text.c_str());
    ASSERT_NE(uncached, nullptr);
    EXPECT_NE(uncached->getTexture(), first->getTexture());

    EXPECT_EQ(createSpriteFromBase64("AAAA"), nullptr);
    // The text accepted under the cached key fails under a new one, because here it has to be
    // decoded.
    EXPECT_EQ(createSpriteFromBase64Cached("AAAA", "other"), nullptr);
    // Null text is answered with null, like text that does not decode.
    EXPECT_EQ(createSpriteFromBase64(nullptr), nullptr);
}

}  // namespace
}  // namespace engine::testing
