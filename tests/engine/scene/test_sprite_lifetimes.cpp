// A sprite changed while its draw command waits for the renderer (by a command drawn before it):
// a new polygon frame, program state or texture. The sprite is drawn as it was queued or as it was
// changed, never from the geometry or the program state the change let go of.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "SpriteSheetFixture.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"

namespace engine::testing {
namespace {

// Queues a custom command that runs a change when the renderer reaches it, before the commands
// queued after it are drawn.
class ChangingNode : public Node {
  public:
    static ChangingNode* create(std::function<void()> change) {
        auto* node = new ChangingNode();
        node->init();
        node->change_ = std::move(change);
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        command_.init(globalZOrder_, transform, flags);
        command_.func = change_;
        renderer->addCommand(&command_);
    }

  private:
    std::function<void()> change_;
    CustomCommand command_;
};

class SpriteLifetimeTest : public SpriteFilesTest {
  protected:
    // A 4 x 4 texture of one colour that nothing but its users holds.
    static RefPtr<Texture2D> solid(uint32_t rgba) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 16; ++i) {
            for (int shift : {24, 16, 8, 0})
                bytes.push_back(static_cast<uint8_t>(rgba >> shift));
        }
        auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
        EXPECT_TRUE(texture->initWithData(bytes.data(), static_cast<int64_t>(bytes.size()),
                                          PixelFormat::RGBA8888, 4, 4, Size(4, 4)));
        return texture;
    }
    // A frame of the whole texture drawn as a polygon mesh of 64 x 64 points.
    static SpriteFrame* polygonFrame(Texture2D* texture) {
        SpriteFrame* frame = SpriteFrame::create(texture, Rect(0, 0, 4, 4), false, Vec2(), Size(4, 4));
        std::vector<QuadVertex> vertices(4);
        const float corners[4][4] = {{0, 64, 0, 0}, {0, 0, 0, 1}, {64, 64, 1, 0}, {64, 0, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            vertices[i].vertices = Vec3(corners[i][0], corners[i][1], 0);
            vertices[i].texCoords = Tex2F{corners[i][2], corners[i][3]};
            vertices[i].colors = Color4B::WHITE;
        }
        SpriteGeometry geometry;
        geometry.setOwnedTriangles(std::move(vertices), {0, 1, 2, 3, 2, 1});
        geometry.rect = Rect(0, 0, 4, 4);
        frame->setGeometry(geometry);
        return frame;
    }
};

TEST_F(SpriteLifetimeTest, ChangedWhileQueuedIsDrawnAsQueuedOrAsChanged) {
    const struct {
        const char* name;
        bool ownState;  // the sprite draws with a program state it alone holds
        void (*change)(Sprite* sprite, Texture2D* other);
    } cases[] = {
        {"a new polygon frame", false,
         [](Sprite* sprite, Texture2D* other) { sprite->setSpriteFrame(polygonFrame(other)); }},
        {"a new program state", true,
         [](Sprite* sprite, Texture2D*) {
             sprite->setGLProgramState(GLProgramState::create(sprite->getGLProgramState()->getGLProgram()));
         }},
        {"a new texture", true, [](Sprite* sprite, Texture2D* other) { sprite->setTexture(other); }},
    };
    constexpr uint32_t kRed = 0xFF0000FF, kGreen = 0x00FF00FF;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        attachGLView();
        Director::getInstance()->setProjection(Director::Projection::_2D);
        Scene* scene = runScene();
        RefPtr<Texture2D> red = solid(kRed);
        RefPtr<Texture2D> green = solid(kGreen);
        Sprite* sprite = Sprite::createFromFrame(polygonFrame(red));
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(128, 128);
        if (c.ownState)
            sprite->setGLProgramState(GLProgramState::create(sprite->getGLProgramState()->getGLProgram()));
        scene->addChild(ChangingNode::create([&c, sprite, other = green.get()] { c.change(sprite, other); }));
        scene->addChild(sprite);
        red = nullptr;
        drainPool();  // the sprite alone holds its frame, geometry, texture and state
        renderScene(scene);
        const uint32_t drawn = pixel(128, 128);
        EXPECT_TRUE(test::colorsNear(drawn, kRed) || test::colorsNear(drawn, kGreen))
            << test::colorText(drawn);
        Director::destroyInstance();
        drainPool();
    }
}

}  // namespace
}  // namespace engine::testing
