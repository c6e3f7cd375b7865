// Lights: turning from a direction, the world direction they shine along, spot cosines, and the
// running scene's light list.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/3d/Light.h"
#include "engine/scene/Scene.h"
#include "tests/engine/scene/SceneTestFixture.h"

namespace engine::testing {
namespace {

using LightTest = SceneTest;

// Creates each kind of light and checks what it reports back, then follows lights in and out of a
// scene's list. A direction is turned into angles about x and y at creation and read back as a
// world direction, so the first test checks the whole round trip. The last test calls onEnter and
// onExit on the scene itself, and the scene must be entered before a light added under it can be
// listed.
struct DirectionCase {
    Vec3 direction;
    float aboutX;
    float aboutY;
};

TEST_F(LightTest, DirectionalLightTurnsToFaceItsDirection) {
    // Angles are degrees from a light facing -z: (0, 1, -1) rises as much as it goes forward, so
    // 45 about x, and (1, 0, 0) needs -90 about y.
    const DirectionCase cases[] = {
        {Vec3(0, 0, -1), 0, 0},     {Vec3(1, 0, 0), 0, -90}, {Vec3(-1, 0, 0), 0, 90},
        {Vec3(0, -1, 0), -90, 180},  // atan2(-0, -0) is -180 or 180: only the x turn matters here
        {Vec3(0, 1, -1), 45, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.direction.x << "," << c.direction.y << "," << c.direction.z);
        DirectionLight* light = DirectionLight::create(c.direction, Color3B(255, 0, 0));
        ASSERT_NE(light, nullptr);
        const Vec3 rotation = light->getRotation3D();
        EXPECT_NEAR(rotation.x, c.aboutX, 1e-3);
        if (c.direction.x != 0 || c.direction.z != 0) {
            EXPECT_NEAR(rotation.y, c.aboutY, 1e-3);
        }
        EXPECT_FLOAT_EQ(rotation.z, 0);

        // Shines along the direction it was made with (normalised).
        Vec3 expected = c.direction;
        // The list holds a direction that is not of unit length: (0, 1, -1) must come back as
        // about (0, 0.707, -0.707).
        expected.normalize();
        const Vec3 world = light->getDirectionInWorld();
        EXPECT_NEAR(world.x, expected.x, 1e-5);
        EXPECT_NEAR(world.y, expected.y, 1e-5);
        EXPECT_NEAR(world.z, expected.z, 1e-5);
    }
}

TEST_F(LightTest, CreatesCarryTheirSettingsAndDefaults) {
    SpotLight* spot = SpotLight::create(Vec3(0, 0, -1), Vec3(1, 2, 3), Color3B(1, 2, 3), 0.0f, 0.5f, 40.0f);
    // Angles go in as radians and are kept as cosines: cos 0 is 1, cos 0.5 about 0.8776.
    EXPECT_FLOAT_EQ(spot->getCosInnerAngle(), 1.0f);
    EXPECT_NEAR(spot->getCosOuterAngle(), 0.8776f, 1e-4);
    EXPECT_FLOAT_EQ(spot->getRange(), 40.0f);
    EXPECT_EQ(spot->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_EQ(spot->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(spot->getLightType(), LightType::SPOT);

    PointLight* point = PointLight::create(Vec3(4, 5, 6), Color3B::WHITE, 10.0f);
    EXPECT_EQ(point->getPosition3D(), Vec3(4, 5, 6));
    EXPECT_FLOAT_EQ(point->getRange(), 10.0f);
    EXPECT_EQ(point->getLightType(), LightType::POINT);

    AmbientLight* ambient = AmbientLight::create(Color3B(9, 9, 9));
    EXPECT_EQ(ambient->getLightType(), LightType::AMBIENT);
    // Pins the number behind the enumerator, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(ambient->getLightType()), 3);
    EXPECT_FLOAT_EQ(ambient->getIntensity(), 1.0f);
    EXPECT_EQ(ambient->getLightFlag(), LightFlag::LIGHT0);
    EXPECT_TRUE(ambient->isEnabled());
}

TEST_F(LightTest, RunningSceneListsEachLightOnceWhileItIsInside) {
    Scene* scene = Scene::create();
    scene->onEnter();
    Node* holder = Node::create();
    scene->addChild(holder);

    AmbientLight* light = AmbientLight::create(Color3B::WHITE);
    // The light is a grandchild of the scene, so listing must not depend on being a direct child.
    holder->addChild(light);
    ASSERT_EQ(scene->getLights().size(), 1u);
    EXPECT_EQ(scene->getLights()[0], light);

    // Entering again while listed adds nothing.
    light->onEnter();
    EXPECT_EQ(scene->getLights().size(), 1u);

    PointLight* second = PointLight::create(Vec3(), Color3B::WHITE, 1);
    scene->addChild(second);
    // This reference keeps the light alive between its removal and its return to the holder.
    light->retain();
    holder->removeChild(light);
    ASSERT_EQ(scene->getLights().size(), 1u);
    EXPECT_EQ(scene->getLights()[0], second);

    holder->addChild(light);
    light->release();
    EXPECT_EQ(scene->getLights().size(), 2u);

    scene->onExit();
    EXPECT_TRUE(scene->getLights().empty());
}

}  // namespace
}  // namespace engine::testing
