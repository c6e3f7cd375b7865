// The quad render's six orientation types under a turned camera, with the particle's z rotation
// turning either the corners or the texture coordinates; the expected corners are worked out
// here from hand-derived axes and a rotation of our own.
#include <gtest/gtest.h>

#include <cmath>

#include "ParticleTestSupport.h"
#include "engine/scene/Camera.h"
#include "tests/engine/scene/SpriteSheetFixture.h"

namespace engine::testing {
namespace {

using Quad = PUParticle3DQuadRender;

Vec3 crossOf(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// v turned by angle (radians, counter-clockwise looking down the axis) about the axis through
// the origin (Rodrigues' formula).
Vec3 turned(const Vec3& v, Vec3 axis, float angle) {
    axis = axis * (1.0f / axis.length());
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float along = axis.x * v.x + axis.y * v.y + axis.z * v.z;
    return v * c + crossOf(axis, v) * s + axis * (along * (1.0f - c));
}

using QuadOrientationTest = SpriteFilesTest;

// The camera is turned a quarter about y: its right axis is (0, 0, -1), its up axis (0, 1, 0)
// and its backward axis (1, 0, 0). One particle 4 wide and 2 high at (10, 20, 30), with the
// top-right origin (so the upper-right corner sits on the particle before any turn), moving
// along (0, 3, 4) and oriented with the vector part (3, 4, 0).
TEST_F(QuadOrientationTest, EachTypeLaysTheQuadAlongItsAxesAndTheZRotationTurnsIt) {
    struct Case {
        const char* name;
        Quad::Type type;
        Quad::RotateType rotateType;
        float zRotation;
        Vec3 commonDirection;
        Vec3 commonUpVector;
        Vec3 right;  // the quad's axes before the z rotation
        Vec3 up;
        Vec3 facing;  // the axis the corners turn about
        Vec2 uvs[4];
    };
    const Vec3 defaultDirection(0, 0, 1);
    const Vec3 defaultUp(0, 1, 0);
    const Vec3 cameraBack(1, 0, 0);
    const Vec2 cell[4] = {Vec2(0.5f, 0.0f), Vec2(1.0f, 0.0f), Vec2(0.5f, 0.5f), Vec2(1.0f, 0.5f)};
    const Case cases[] = {
        {"point",
         Quad::POINT,
         Quad::VERTEX,
         0.5f,
         defaultDirection,
         defaultUp,
         Vec3(0, 0, -1),
         Vec3(0, 1, 0),
         cameraBack,
         {cell[0], cell[1], cell[2], cell[3]}},
        // A quarter turn of the texture coordinates about the cell's centre (0.75, 0.25); the
        // corners stay.
        {"point, texture turned",
         Quad::POINT,
         Quad::TEXTURE_COORDS,
         1.5707964f,
         defaultDirection,
         defaultUp,
         Vec3(0, 0, -1),
         Vec3(0, 1, 0),
         cameraBack,
         {Vec2(0.5f, 0.5f), Vec2(0.5f, 0.0f), Vec2(1.0f, 0.5f), Vec2(1.0f, 0.0f)}},
        // up = (0, -0.8, 0.6), right = up x backward.
        {"oriented common",
         Quad::ORIENTED_COMMON,
         Quad::VERTEX,
         0.5f,
         Vec3(0, -4, 3),
         defaultUp,
         Vec3(0, 0.6f, 0.8f),
         Vec3(0, -0.8f, 0.6f),
         cameraBack,
         {cell[0], cell[1], cell[2], cell[3]}},
        // up = the direction (0, 0.6, 0.8), right = direction x backward.
        {"oriented self",
         Quad::ORIENTED_SELF,
         Quad::VERTEX,
         0.5f,
         defaultDirection,
         defaultUp,
         Vec3(0, 0.8f, -0.6f),
         Vec3(0, 0.6f, 0.8f),
         cameraBack,
         {cell[0], cell[1], cell[2], cell[3]}},
        // up = the orientation's vector part (0.6, 0.8, 0), right = up x backward.
        {"oriented shape",
         Quad::ORIENTED_SHAPE,
         Quad::VERTEX,
         0.5f,
         defaultDirection,
         defaultUp,
         Vec3(0, 0, -1),
         Vec3(0.6f, 0.8f, 0),
         cameraBack,
         {cell[0], cell[1], cell[2], cell[3]}},
        // up = the common up vector, right = up x (0.6, 0, 0.8), facing along the common direction.
        {"perpendicular common",
         Quad::PERPENDICULAR_COMMON,
         Quad::VERTEX,
         0.5f,
         Vec3(3, 0, 4),
         Vec3(0, 2, 0),
         Vec3(0.8f, 0, -0.6f),
         Vec3(0, 1, 0),
         Vec3(3, 0, 4),
         {cell[0], cell[1], cell[2], cell[3]}},
        // Facing along the direction d = (0, 0.6, 0.8): right = (0, 1, 0) x d, up = d x right.
        {"perpendicular self",
         Quad::PERPENDICULAR_SELF,
         Quad::VERTEX,
         0.5f,
         defaultDirection,
         defaultUp,
         Vec3(1, 0, 0),
         Vec3(0, 0.8f, -0.6f),
         Vec3(0, 3, 4),
         {cell[0], cell[1], cell[2], cell[3]}},
    };
    attachGLView();
    runScene();
    Camera* camera = Camera::createPerspective(60.0f, 1.0f, 1.0f, 1000.0f);
    camera->setRotation3D(Vec3(0.0f, 90.0f, 0.0f));
    const Mat4 axes = camera->getNodeToWorldTransform();
    ASSERT_NEAR(axes.m[2], -1.0f, 1e-6f) << "the camera's right axis is (0, 0, -1)";
    ASSERT_NEAR(axes.m[5], 1.0f, 1e-6f);
    ASSERT_NEAR(axes.m[8], 1.0f, 1e-6f) << "the camera's backward axis is (1, 0, 0)";
    Camera::setVisitingCamera(camera);

    const Vec3 position(10.0f, 20.0f, 30.0f);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};  // lower left first
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PUParticleSystem3D* top = PUParticleSystem3D::create();
        PUParticleSystem3D* tech = PUParticleSystem3D::create();
        top->addChild(tech);
        PUPointEmitter* emitter = PUPointEmitter::create();
        emitter->setDynEmissionRate(fixed(0.0f));
        tech->addEmitter(emitter);
        Quad* render = Quad::create();
        render->setType(c.type);
        render->setRotateType(c.rotateType);
        render->setOrigin(Quad::TOP_RIGHT);
        render->setCommonDirection(c.commonDirection);
        render->setCommonUpVector(c.commonUpVector);
        tech->setRender(render);
        top->startParticleSystem();
        tech->update(0.0f);
        tech->forceEmission(emitter, 1);
        auto* particle = static_cast<PUParticle3D*>(tech->getParticlePool().getActiveParticleList().front());
        particle->position = position;
        particle->direction = Vec3(0.0f, 3.0f, 4.0f);
        particle->orientation = Quaternion(3.0f, 4.0f, 0.0f, 1.0f);
        particle->width = 4.0f;
        particle->height = 2.0f;
        particle->zRotation = c.zRotation;
        particle->lowerLeftUV = Vec2(0.5f, 0.0f);
        particle->upperRightUV = Vec2(1.0f, 0.5f);

        render->render(renderer_.get(), Mat4::IDENTITY, tech);
        ASSERT_EQ(render->getVertices().size(), 4u);
        // A positive z rotation turns the corners clockwise as seen from the facing side.
        const float cornerTurn = c.rotateType == Quad::VERTEX ? -c.zRotation : 0.0f;
        const Vec3 halfWidth = turned(c.right, c.facing, cornerTurn) * 2.0f;
        const Vec3 halfHeight = turned(c.up, c.facing, cornerTurn) * 1.0f;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            // The top-right origin shifts every corner by -halfWidth - halfHeight.
            const Vec3 expected =
                position + halfWidth * (corners[k][0] - 1.0f) + halfHeight * (corners[k][1] - 1.0f);
            const VertexInfo& vertex = render->getVertices()[k];
            EXPECT_NEAR(vertex.position.x, expected.x, 1e-4f);
            EXPECT_NEAR(vertex.position.y, expected.y, 1e-4f);
            EXPECT_NEAR(vertex.position.z, expected.z, 1e-4f);
            EXPECT_NEAR(vertex.uv.x, c.uvs[k].x, 1e-5f);
            EXPECT_NEAR(vertex.uv.y, c.uvs[k].y, 1e-5f);
        }
        renderer_->clean();
    }
    Camera::setVisitingCamera(nullptr);
}

}  // namespace
}  // namespace engine::testing
