// Scenes, cameras and layers: projections, render orders, passes per camera, the director's
// running scene, layer listeners and layer colours.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Touch.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestFixture.h"

namespace engine::testing {
namespace {

class SceneCameraTest : public SceneTest {
  protected:
    Scene* runScene() {
        Scene* scene = Scene::create();
        director()->runWithScene(scene);
        director()->setNextScene();
        return scene;
    }
};

void expectMatrixNear(const Mat4& a, const Mat4& b) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
}

TEST_F(SceneCameraTest, DefaultCameraFollowsTheProjectionSetting) {
    director()->setProjection(Director::Projection::_2D);
    Scene* scene = runScene();
    Camera* camera = scene->getDefaultCamera();
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), -1024.0f);
    EXPECT_FLOAT_EQ(camera->getFarPlane(), 1024.0f);
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0, 480, 0, 320, -1024, 1024, &orthographic);
    expectMatrixNear(camera->getProjectionMatrix(), orthographic);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));
    // A world point lands on the window at the same place in 2D.
    Vec2 onWindow = camera->project(Vec3(100, 50, 0));
    EXPECT_NEAR(onWindow.x, 100, 1e-3f);
    EXPECT_NEAR(onWindow.y, 50, 1e-3f);

    // The projection changes to 3D: the scene's default camera rebuilds itself.
    director()->setProjection(Director::Projection::_3D);
    float zEye = 320.0f / 1.1566f;
    EXPECT_FLOAT_EQ(director()->getZEye(), zEye);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_FLOAT_EQ(camera->getFOV(), 60.0f);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), 10.0f);
    EXPECT_FLOAT_EQ(camera->getFarPlane(), zEye + 160.0f);
    EXPECT_FLOAT_EQ(camera->getAspectRatio(), 1.5f);
    Vec3 position = camera->getPosition3D();
    EXPECT_FLOAT_EQ(position.x, 240.0f);
    EXPECT_FLOAT_EQ(position.z, zEye);
    // The window plane maps onto the window: the centre and a corner.
    Vec2 centre = camera->project(Vec3(240, 160, 0));
    EXPECT_NEAR(centre.x, 240, 1e-2f);
    EXPECT_NEAR(centre.y, 160, 1e-2f);
    // h / 1.1566 is close to, not exactly, the distance at which 60 degrees spans the window.
    Vec2 corner = camera->project(Vec3(480, 320, 0));
    EXPECT_NEAR(corner.x, 480, 0.5f);
    EXPECT_NEAR(corner.y, 320, 0.5f);
    // And back: unprojecting the window point at the plane's depth (0..1) gives the world point.
    Vec3 world;
    Vec4 clip;
    camera->getViewProjectionMatrix().transformVector(Vec4(480, 320, 0, 1), &clip);
    camera->unprojectGL(Vec3(corner.x, corner.y, (clip.z / clip.w + 1.0f) / 2.0f), &world);
    EXPECT_NEAR(world.x, 480, 1e-2f);
    EXPECT_NEAR(world.y, 320, 1e-2f);
}

TEST_F(SceneCameraTest, CamerasSortByRenderOrderAndKeepTheirEntryOrder) {
    Scene* scene = runScene();
    Camera* perspective = Camera::createPerspective(60, 1.5f, 1, 1000);
    EXPECT_EQ(perspective->getDepth(), -1);
    EXPECT_EQ(perspective->getRenderOrder(), 32511);
    EXPECT_EQ(scene->getDefaultCamera()->getRenderOrder(), 32512);
    Camera* first = Camera::create();
    Camera* second = Camera::create();
    scene->addChild(first);
    scene->addChild(perspective);
    scene->addChild(second);
    const std::vector<Camera*>& cameras = scene->getCameras();
    ASSERT_EQ(cameras.size(), 4u);
    EXPECT_EQ(cameras[0], perspective);
    EXPECT_EQ(cameras[1], scene->getDefaultCamera());
    EXPECT_EQ(cameras[2], first);
    EXPECT_EQ(cameras[3], second);

    // A depth change re-sorts; leaving the scene leaves the list.
    first->setDepth(3);
    EXPECT_EQ(scene->getCameras().back(), first);
    scene->removeChild(perspective);
    EXPECT_EQ(scene->getCameras().size(), 3u);
    EXPECT_EQ(perspective->getCameraScene(), nullptr);
}

TEST_F(SceneCameraTest, EachCameraDrawsTheNodesItsFlagSees) {
    Scene* scene = runScene();
    std::vector<std::string> log;
    Camera* userCamera = Camera::create();
    userCamera->setCameraFlag(CameraFlag::USER1);
    userCamera->setDepth(1);
    scene->addChild(userCamera);
    RecordingNode* plain = RecordingNode::create(&log, "plain");
    RecordingNode* masked = RecordingNode::create(&log, "masked");
    masked->addChild(RecordingNode::create(&log, "child"));
    scene->addChild(plain);
    scene->addChild(masked);
    // Adding passes the parent's mask down; set the masks after.
    masked->setCameraMask(static_cast<uint16_t>(CameraFlag::USER1), false);

    std::vector<Camera*> visiting;
    struct Watcher : Node {
        std::vector<Camera*>* seen;
        void draw(Renderer*, const Mat4&, uint32_t) override { seen->push_back(Camera::getVisitingCamera()); }
    };
    auto* watcher = new Watcher();
    watcher->seen = &visiting;
    scene->addChild(watcher);
    watcher->setCameraMask(0xFFFF, false);
    watcher->release();

    using Stack = Director::MatrixStackType;
    const Mat4 projectionBefore = director()->getMatrix(Stack::PROJECTION);
    scene->render(nullptr, Mat4::IDENTITY, nullptr);
    // Default camera's pass, then the user camera's; children of a masked node are still visited.
    EXPECT_EQ(log, (std::vector<std::string>{"plain", "child", "masked"}));
    EXPECT_EQ(visiting, (std::vector<Camera*>{scene->getDefaultCamera(), userCamera}));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    // Each pass pushes and pops the projection stack.
    EXPECT_EQ(director()->getMatrix(Stack::PROJECTION), projectionBefore);
    userCamera->setVisible(false);
    log.clear();
    scene->render(nullptr, Mat4::IDENTITY, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"plain", "child"}));
}

TEST_F(SceneCameraTest, SceneKeepsItsDefaultCameraAndIsItsOwnRoot) {
    Scene* scene = runScene();
    scene->addChild(Node::create());
    scene->addChild(Node::create());
    scene->removeAllChildren();
    ASSERT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    EXPECT_EQ(scene->getScene(), nullptr);
    EXPECT_EQ(Camera::getDefaultCamera(), scene->getDefaultCamera());
    EXPECT_EQ(scene->getContentSize(), Size(480, 320));
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = -1>");
}

TEST_F(SceneCameraTest, DirectorSwitchesScenesAndKeepsItsMatrixStacks) {
    Scene* first = runScene();
    EXPECT_TRUE(first->isRunning());
    Scene* second = Scene::create();
    director()->replaceScene(second);
    EXPECT_EQ(director()->getRunningScene(), first);
    director()->setNextScene();
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(second->isRunning());
    EXPECT_EQ(director()->getRunningScene(), second);

    using Stack = Director::MatrixStackType;
    Mat4 moved;
    Mat4::createTranslation(1, 2, 3, &moved);
    director()->pushMatrix(Stack::MODELVIEW);
    director()->loadMatrix(Stack::MODELVIEW, moved);
    EXPECT_EQ(director()->getMatrix(Stack::MODELVIEW), moved);
    director()->popMatrix(Stack::MODELVIEW);
    EXPECT_TRUE(director()->getMatrix(Stack::MODELVIEW).isIdentity());
}

TEST_F(SceneCameraTest, ScreenPointHitTestThroughTheCamera) {
    director()->setProjection(Director::Projection::_2D);
    Scene* scene = runScene();
    Camera* camera = scene->getDefaultCamera();
    Node* node = Node::create();
    node->setPosition(100, 50);
    scene->addChild(node);
    Mat4 worldToLocal = node->getWorldToNodeTransform();
    Vec3 hit;
    EXPECT_TRUE(isScreenPointInRect(Vec2(105, 60), camera, worldToLocal, Rect(0, 0, 20, 20), &hit));
    EXPECT_NEAR(hit.x, 5, 1e-3f);
    EXPECT_NEAR(hit.y, 10, 1e-3f);
    EXPECT_FALSE(isScreenPointInRect(Vec2(95, 60), camera, worldToLocal, Rect(0, 0, 20, 20), nullptr));
    EXPECT_FALSE(isScreenPointInRect(Vec2(105, 60), nullptr, worldToLocal, Rect(0, 0, 20, 20), nullptr));
    EXPECT_FALSE(isScreenPointInRect(Vec2(105, 60), camera, worldToLocal, Rect(0, 0, 0, 20), nullptr));
}

// ---- Layers ----

TEST_F(SceneCameraTest, OneByOneLayerSwallowsTheTouchesItClaims) {
    Scene* scene = runScene();
    Layer* layer = Layer::create();
    scene->addChild(layer);
    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    layer->setTouchEnabled(true);
    int laterSaw = 0;
    EventListenerTouchOneByOne* later = EventListenerTouchOneByOne::create();
    later->onTouchBegan = [&](Touch*, Event*) {
        ++laterSaw;
        return true;
    };
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(later, 1);

    Touch* touch = new Touch();
    touch->setTouchInfo(0, 10, 10);
    EventTouch* event = new EventTouch();
    event->setEventCode(EventTouch::EventCode::BEGAN);
    event->addTouch(touch);
    director()->getEventDispatcher()->dispatchEvent(event);
    EXPECT_EQ(laterSaw, 0);

    layer->setSwallowsTouches(false);
    director()->getEventDispatcher()->dispatchEvent(event);
    EXPECT_EQ(laterSaw, 1);
    event->release();
    touch->release();
}

// A node that runs a function whenever a camera pass visits it.
class VisitHookNode : public Node {
  public:
    static VisitHookNode* create(std::function<void()> hook) {
        auto* node = new VisitHookNode();
        node->init();
        node->hook_ = std::move(hook);
        node->autorelease();
        return node;
    }
    void visit(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        hook_();
        Node::visit(renderer, transform, flags);
    }

  private:
    std::function<void()> hook_;
};

// A began touch at (10, 10), delivered by the director's dispatcher.
void dispatchTouchBegan() {
    RefPtr<Touch> touch = new Touch();
    touch->release();
    touch->setTouchInfo(0, 10, 10);
    RefPtr<EventTouch> event = new EventTouch();
    event->release();
    event->setEventCode(EventTouch::EventCode::BEGAN);
    event->addTouch(touch);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(event);
}

// Cameras and the scene itself go from inside the walks over them: a visit in one render pass
// removes a later camera, a touch listener asked for one camera removes another, and a touch
// listener destroys the director (and the running scene with it). A camera that left is not
// walked; the scene and the cameras live through the walk.
TEST_F(SceneCameraTest, CamerasAndTheSceneRemovedFromInsideTheirWalks) {
    {
        Scene* scene = runScene();
        Camera* later = Camera::create();
        later->setDepth(1);
        later->setCameraFlag(CameraFlag::USER1);
        scene->addChild(later);
        std::vector<const Camera*> passes;
        scene->addChild(VisitHookNode::create([&passes, later] {
            passes.push_back(Camera::getVisitingCamera());
            if (later->getParent() != nullptr)
                later->removeFromParent();
        }));
        drainPool();  // the scene alone holds the later camera
        scene->render(nullptr, Mat4::IDENTITY);
        EXPECT_EQ(passes, std::vector<const Camera*>{scene->getDefaultCamera()});
    }
    {
        Scene* scene = runScene();
        Camera* first = Camera::create();
        first->setDepth(1);
        first->setCameraFlag(CameraFlag::USER1);
        scene->addChild(first);
        Camera* second = Camera::create();
        second->setDepth(2);
        second->setCameraFlag(CameraFlag::USER2);
        scene->addChild(second);
        Node* target = Node::create();
        scene->addChild(target);
        target->setCameraMask(static_cast<uint16_t>(CameraFlag::USER1) |
                              static_cast<uint16_t>(CameraFlag::USER2));
        int asked = 0;
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&asked, first](Touch*, Event*) {
            ++asked;  // asked for the last camera first, which removes the earlier one
            if (first->getParent() != nullptr)
                first->removeFromParent();
            return false;
        };
        director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, target);
        drainPool();
        dispatchTouchBegan();
        EXPECT_EQ(asked, 1);
    }
    {
        // A visit that removes the node being visited's parent: the parent's visit goes on
        // (its children read its transform).
        Scene* scene = runScene();
        Node* parent = Node::create();
        scene->addChild(parent);
        int visits = 0;
        parent->addChild(VisitHookNode::create([&visits, parent] {
            ++visits;
            if (parent->getParent() != nullptr)
                parent->removeFromParent();
        }));
        parent->addChild(Node::create());
        drainPool();
        scene->render(nullptr, Mat4::IDENTITY);
        EXPECT_EQ(visits, 1);
    }
    {
        // While the scene leaves, an exit callback removes a camera the exit has not reached (it
        // never leaves, the scene having stopped): the camera unregisters when it goes.
        Scene* scene = runScene();
        Node* first = Node::create();
        scene->addChild(first);
        Camera* camera = Camera::create();
        scene->addChild(camera);
        first->setOnExitCallback([camera] { camera->removeFromParent(); });
        drainPool();
        ASSERT_EQ(scene->getCameras().size(), 2u);
        scene->onExit();
        EXPECT_TRUE(scene->getCameras().empty()) << "the default camera left, the removed one went";
        first->setOnExitCallback(nullptr);
    }
    {
        Scene* scene = runScene();
        Node* target = Node::create();
        scene->addChild(target);
        int asked = 0;
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&asked](Touch*, Event*) {
            ++asked;
            Director::destroyInstance();
            return true;
        };
        director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, target);
        drainPool();  // the director alone holds the scene
        dispatchTouchBegan();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(Director::getInstanceIfAny(), nullptr);
    }
}

TEST_F(SceneCameraTest, ChangingTheTouchModeLeavesOneListenerOfTheNewKind) {
    Scene* scene = runScene();
    Layer* layer = Layer::create();
    scene->addChild(layer);
    EventDispatcher* dispatcher = director()->getEventDispatcher();
    layer->setTouchEnabled(true);
    layer->setTouchEnabled(true);
    EXPECT_TRUE(dispatcher->hasEventListener(kListenerIdTouchAllAtOnce));
    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    EXPECT_TRUE(dispatcher->hasEventListener(kListenerIdTouchOneByOne));
    EXPECT_FALSE(dispatcher->hasEventListener(kListenerIdTouchAllAtOnce));
    layer->setTouchEnabled(false);
    EXPECT_FALSE(dispatcher->hasEventListener(kListenerIdTouchOneByOne));
    layer->setKeyboardEnabled(true);
    EXPECT_TRUE(dispatcher->hasEventListener(kListenerIdKeyboard));
    layer->setKeyboardEnabled(false);
    EXPECT_FALSE(dispatcher->hasEventListener(kListenerIdKeyboard));
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(dispatcher->hasEventListener(kListenerIdAcceleration));
}

}  // namespace
}  // namespace engine::testing
