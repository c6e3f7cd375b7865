// Batch nodes and their sprites: a child Node::addChild refuses gets no quad, sprites kept after
// their batch node goes are detached from it, and a new local z order re-sorts the atlas.
#include <gtest/gtest.h>

#include "SpriteSheetFixture.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"

namespace engine::testing {
namespace {

class BatchLifetimeTest : public SpriteFilesTest {
  protected:
    Texture2D* texture() {
        putSolidPng("white.png", 8, 8);
        return Director::getInstance()->getTextureCache()->addImage("white.png");
    }
};

TEST_F(BatchLifetimeTest, RefusedChildGetsNoQuad) {
    Texture2D* tex = texture();
    ASSERT_NE(tex, nullptr);
    RefPtr<SpriteBatchNode> batch = SpriteBatchNode::create(tex);
    Sprite* batched = Sprite::createFromTexture(tex);
    batch->addChild(batched);
    RefPtr<Node> elsewhere = Node::create();
    Sprite* owned = Sprite::createFromTexture(tex);
    elsewhere->addChild(owned);

    // Already has a parent: refused by Node::addChild, through the batch node and through a
    // batched sprite, by tag and by name.
    batch->addChild(owned, 0, 7);
    batch->addChild(owned, 0, std::string("owned"));
    batched->addChild(owned, 0, 7);
    batched->addChild(owned, 0, std::string("owned"));
    // A batched sprite under itself is refused too.
    batched->addChild(batched, 0, 1);
    EXPECT_EQ(owned->getParent(), elsewhere);
    EXPECT_EQ(owned->getBatchNode(), nullptr);
    ASSERT_EQ(batch->getDescendants().size(), 1u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1);

    // The refused sprite goes; the batch node must not reach it afterwards.
    elsewhere->removeChild(owned, true);
    drainPool();
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_TRUE(batch->getDescendants().empty());
}

TEST_F(BatchLifetimeTest, SpriteKeptAfterItsBatchNodeGoesIsDetached) {
    Texture2D* tex = texture();
    RefPtr<Sprite> kept;
    RefPtr<Sprite> grandchild;
    {
        RefPtr<SpriteBatchNode> batch = SpriteBatchNode::create(tex);
        kept = Sprite::createFromTexture(tex);
        grandchild = Sprite::createFromTexture(tex);
        batch->addChild(kept);
        kept->addChild(grandchild);
        drainPool();
    }
    EXPECT_EQ(kept->getBatchNode(), nullptr);
    EXPECT_EQ(kept->getTextureAtlas(), nullptr);
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(grandchild->getBatchNode(), nullptr);
    // Moving and recolouring write nothing into the freed atlas.
    kept->setPosition(3, 4);
    kept->updateTransform();
    grandchild->setOpacity(10);
    grandchild->updateTransform();
}

TEST_F(BatchLifetimeTest, NewLocalZOrderResortsTheAtlas) {
    Texture2D* tex = texture();
    SpriteBatchNode* batch = SpriteBatchNode::create(tex);
    Sprite* a = Sprite::createFromTexture(tex);
    Sprite* b = Sprite::createFromTexture(tex);
    Sprite* c = Sprite::createFromTexture(tex);
    batch->addChild(a);
    batch->addChild(b);
    batch->addChild(c);
    batch->sortAllChildren();
    a->setLocalZOrder(5);
    EXPECT_EQ(a->getLocalZOrder(), 5);
    batch->sortAllChildren();
    EXPECT_EQ(a->getAtlasIndex(), 2) << "drawn last, above its siblings";
    EXPECT_EQ(batch->getDescendants().back(), a);
    // The same for a sprite below a batched sprite.
    Sprite* low = Sprite::createFromTexture(tex);
    Sprite* high = Sprite::createFromTexture(tex);
    b->addChild(low, 1);
    b->addChild(high, 2);
    batch->sortAllChildren();
    low->setLocalZOrder(3);
    batch->sortAllChildren();
    EXPECT_LT(high->getAtlasIndex(), low->getAtlasIndex());
}

}  // namespace
}  // namespace engine::testing
