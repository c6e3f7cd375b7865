// Batch nodes and their sprites: a child Node::addChild refuses gets no quad (a sprite added twice
// included), a full batch node refuses one sprite more, sprites kept after their batch node goes
// are detached from it, and a new local z order re-sorts the atlas.
#include <gtest/gtest.h>

#include <string>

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

// The second add of a sprite is refused by Node::addChild and gives it no second quad: removing
// the sprite once leaves no descendant behind.
TEST_F(BatchLifetimeTest, SpriteAddedTwiceGetsOneQuad) {
    Texture2D* tex = texture();
    for (bool throughSprite : {false, true}) {
        for (bool byName : {false, true}) {
            SCOPED_TRACE(std::string(throughSprite ? "batched sprite" : "batch node") +
                         (byName ? ", by name" : ", by tag"));
            RefPtr<SpriteBatchNode> batch = SpriteBatchNode::create(tex);
            Node* parent = batch;
            if (throughSprite) {
                parent = Sprite::createFromTexture(tex);
                batch->addChild(parent);
            }
            Sprite* twice = Sprite::createFromTexture(tex);
            for (int pass = 0; pass < 2; ++pass) {
                if (byName)
                    parent->addChild(twice, 0, std::string("twice"));
                else
                    parent->addChild(twice, 0, 3);
            }
            const size_t expected = throughSprite ? 2u : 1u;
            EXPECT_EQ(batch->getDescendants().size(), expected);
            EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), static_cast<long>(expected));
            parent->removeChild(twice, true);
            drainPool();  // the sprite is gone
            EXPECT_EQ(batch->getDescendants().size(), expected - 1);
            batch->removeAllChildrenWithCleanup(true);
            EXPECT_TRUE(batch->getDescendants().empty());
        }
    }
}

// At its largest atlas a batch node refuses one sprite more, added to it or to a batched sprite:
// a sprite adopted without a quad would keep pointing at the batch node after it goes.
TEST_F(BatchLifetimeTest, FullBatchNodeRefusesOneSpriteMore) {
    Texture2D* tex = texture();
    RefPtr<SpriteBatchNode> batch = SpriteBatchNode::create(tex, TextureAtlas::MAX_QUADS);
    for (long i = 0; i < TextureAtlas::MAX_QUADS; ++i) {
        batch->addChild(Sprite::createFromTexture(tex));
        if (i % 1024 == 0)
            drainPool();
    }
    ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), TextureAtlas::MAX_QUADS);
    RefPtr<Sprite> extra = Sprite::createFromTexture(tex);
    Sprite* first = batch->getDescendants().front();
    batch->addChild(extra);
    first->addChild(extra);
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(extra->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), TextureAtlas::MAX_QUADS);
    batch = nullptr;
    drainPool();
    EXPECT_EQ(extra->getBatchNode(), nullptr);
    extra->setPosition(3, 4);
    extra->updateTransform();  // writes into no freed atlas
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
