/*
 * Carries a contour's two vertices through a collider detector: adding the contour list builds one
 * body, and a matrix update fills that body's calculated vertices only while the detector is
 * active. The same matrix is applied before and after activation, so the two results differ by
 * that flag alone.
 */
#include <gtest/gtest.h>

#include "engine/core/AutoreleasePool.h"
#include "engine/layouts/armature/ColliderDetector.h"
#include "engine/layouts/armature/TransformHelp.h"

using namespace authoring;

TEST(ArmatureColliders, ActiveDetectorTakesContoursThroughTheMatrix) {
    ContourData* contour = ContourData::create();
    contour->addVertex(engine::Vec2(1.0f, 0.0f));
    contour->addVertex(engine::Vec2(0.0f, 2.0f));
    ColliderDetector* detector = ColliderDetector::create();
    ASSERT_NE(detector, nullptr);
    detector->retain();
    engine::Vector<ContourData*> contours{contour};
    detector->addContourDataList(contours);
    contour->release();
    ASSERT_EQ(detector->getColliderBodyList().size(), 1);
    ColliderBody* body = detector->getColliderBodyList().at(0);
    EXPECT_EQ(body->getReferenceCount(), 1u) << "the list holds the only reference";

    BaseData pose;
    pose.x = 10.0f;
    pose.y = 20.0f;
    pose.scaleX = 3.0f;
    pose.scaleY = 3.0f;
    engine::Mat4 matrix;
    nodeToMatrix(pose, matrix);
    detector->updateTransform(matrix);
    EXPECT_EQ(body->getCalculatedVertexList()[0], engine::Vec2(0.0f, 0.0f)) << "never activated";

    detector->setActive(true);
    detector->updateTransform(matrix);
    // The matrix scales by 3 and then moves by (10, 20), so (1, 0) becomes (3 + 10, 0 + 20) = (13,
    // 20).
    EXPECT_EQ(body->getCalculatedVertexList()[0], engine::Vec2(13.0f, 20.0f));
    EXPECT_EQ(body->getCalculatedVertexList()[1], engine::Vec2(10.0f, 26.0f));
    detector->release();
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}
