/*
 * Runs the plane, box and sphere colliders on single particles by calling preUpdateAffector and
 * then updatePUAffector directly, without a particle system. One table covers bounce, flow,
 * friction and inner collision, and compares the hit flag, position and direction with expected
 * values. Further tests look at the damping of spin, at the moment a plane takes over its
 * affector's position, and at a collider that leaves its particle alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "AffectorTestSupport.h"
#include "ParticleTestSupport.h"
#include "engine/particles3d/PUColliders.h"

namespace engine::testing {
namespace {

using ColliderTest = ParticleSystemTest;

// One frame of a collider (outside any system, so the velocity scale is dt) on one particle.
struct CollisionCase {
    const char* name;
    std::function<PUBaseCollider*()> make;
    Vec3 position;
    Vec3 direction;
    // Whether PEF_COLLIDED must be set afterwards. It tells a hit from a miss even where the
    // position and direction stay as they were.
    bool collides;
    Vec3 expectedPosition;
    Vec3 expectedDirection;
};

// The plane goes through the origin and faces up. Bouncyness 0.5 halves the speed on reflection:
// -10 comes back as 5.
PUBaseCollider* plane(PUBaseCollider::CollisionType type) {
    PUPlaneCollider* collider = PUPlaneCollider::create();
    collider->setNormal(Vec3(0.0f, 1.0f, 0.0f));
    collider->setBouncyness(0.5f);
    collider->setCollisionType(type);
    return collider;
}

// inner turns the test round: a particle outside the box collides, and one that stays inside is
// left alone.
PUBaseCollider* box(PUBaseCollider::CollisionType type, bool inner, float friction = 0.0f) {
    PUBoxCollider* collider = PUBoxCollider::create();
    collider->setCollisionType(type);
    collider->setInnerCollision(inner);
    collider->setFriction(friction);
    return collider;
}

PUBaseCollider* sphere(PUBaseCollider::CollisionType type) {
    PUSphereCollider* collider = PUSphereCollider::create();
    collider->setCollisionType(type);
    return collider;
}

TEST_F(ColliderTest, CollidersMoveBackBounceAndFlowAsTheirSurfaceSays) {
    using CT = PUBaseCollider::CollisionType;
    const float r = 100.0f * (3.0f * 0.3333f);  // 99.99: the scale average uses 0.3333
    // A frame's step is direction x 0.1. Behind the plane, y -1 goes back by its step of -1 to 0.
    // At y 0.5 the next step would end at -0.5, so the particle turns round without being moved;
    // at y 2 it would end at 1, no hit. With friction, the box takes the step (0.2, 0.4, 0.6)
    // back, clears the y speed and turns x and z round at half speed. A sphere flow puts the
    // particle on the surface, except from the centre, which gives no direction to push along.
    const CollisionCase cases[] = {
        {"plane bounce behind",
         [] { return plane(CT::CT_BOUNCE); },
         {0, -1, 0},
         {0, -10, 0},
         true,
         {0, 0, 0},
         {0, 5, 0}},
        {"plane bounce about to cross",
         [] { return plane(CT::CT_BOUNCE); },
         {0, 0.5f, 0},
         {0, -10, 0},
         true,
         {0, 0.5f, 0},
         {0, 5, 0}},
        {"plane clear",
         [] { return plane(CT::CT_BOUNCE); },
         {0, 2, 0},
         {0, -10, 0},
         false,
         {0, 2, 0},
         {0, -10, 0}},
        {"plane flow",
         [] { return plane(CT::CT_FLOW); },
         {0, -1, 0},
         {0, -10, 0},
         true,
         {0, 1, 0},
         {0, -10, 0}},
        {"box bounce inside",
         [] { return box(CT::CT_BOUNCE, false); },
         {45, 0, 0},
         {10, 0, 0},
         true,
         {44, 0, 0},
         {-10, 0, 0}},
        {"box inner, outside",
         [] { return box(CT::CT_BOUNCE, true); },
         {60, 0, 0},
         {0, 0, 0},
         true,
         {60, 0, 0},
         {0, 0, 0}},
        {"box inner, staying inside",
         [] { return box(CT::CT_BOUNCE, true); },
         {0, 0, 0},
         {10, 0, 0},
         false,
         {0, 0, 0},
         {10, 0, 0}},
        {"box flow with friction",
         [] { return box(CT::CT_FLOW, false, 0.5f); },
         {0, 49, 0},
         {2, 4, 6},
         true,
         {-0.2f, 48.6f, -0.6f},
         {-1, 0, -3}},
        {"sphere just inside R",
         [] { return sphere(CT::CT_BOUNCE); },
         {99.985f, 0, 0},
         {1, 0, 0},
         true,
         {99.885f, 0, 0},
         {-1, 0, 0}},
        {"sphere just outside R",
         [] { return sphere(CT::CT_BOUNCE); },
         {99.995f, 0, 0},
         {1, 0, 0},
         false,
         {99.995f, 0, 0},
         {1, 0, 0}},
        {"sphere flow",
         [] { return sphere(CT::CT_FLOW); },
         {10, 0, 0},
         {0, 0, 0},
         true,
         {r, 0, 0},
         {0, 0, 0}},
        {"sphere flow at the centre",
         [] { return sphere(CT::CT_FLOW); },
         {0, 0, 0},
         {0, 0, 0},
         true,
         {0, 0, 0},
         {0, 0, 0}},
    };
    for (const CollisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        PUBaseCollider* collider = c.make();
        PUParticle3D particle;
        particle.position = c.position;
        particle.direction = c.direction;
        collider->preUpdateAffector(0.1f);
        collider->updatePUAffector(&particle, 0.1f);
        EXPECT_EQ(particle.hasEventFlags(PUParticle3D::PEF_COLLIDED), c.collides);
        // A tolerance of 0.002 still tells a surface at 99.99 from one at 100.
        expectNear(particle.position, c.expectedPosition, 2e-3f);
        expectNear(particle.direction, c.expectedDirection);
    }
}

TEST_F(ColliderTest, FrictionDampsTheSpinOfVisualParticlesOnly) {
    PUSphereCollider* collider = PUSphereCollider::create();
    collider->setFriction(0.25f);
    collider->preUpdateAffector(0.1f);
    for (int i = 0; i < 8; ++i) {
        PUParticle3D particle;
        particle.rotationSpeed = 2.0f;
        particle.zRotationSpeed = 2.0f;
        collider->updatePUAffector(&particle, 0.1f);
        // Friction 0.25 leaves 2 x 0.75 = 1.5. The collision may also reverse the spin, so only
        // its size is compared here; the next check wants both speeds to have the same sign.
        EXPECT_EQ(std::fabs(particle.rotationSpeed), 1.5f);
        EXPECT_EQ(particle.zRotationSpeed, particle.rotationSpeed);
    }
    PUParticle3D emitterParticle;
    // The same collision must leave the spin of an emitter particle at 2, since the damping is for
    // visual particles.
    emitterParticle.particleType = PUParticle3D::PT_EMITTER;
    emitterParticle.rotationSpeed = 2.0f;
    collider->updatePUAffector(&emitterParticle, 0.1f);
    EXPECT_EQ(emitterParticle.rotationSpeed, 2.0f);
}

TEST_F(ColliderTest, APlaneFollowsItsAffectorAndTheInterParticleColliderIsInert) {
    PUPlaneCollider* collider = PUPlaneCollider::create();
    collider->setNormal(Vec3(0.0f, 1.0f, 0.0f));
    collider->setPosition(Vec3(0.0f, 5.0f, 0.0f));
    // setPosition alone leaves the plane at the origin. notifyRescaled is what rebuilds it at y 5,
    // from where the origin lies 5 units behind.
    EXPECT_EQ(collider->getPlane().signedDistance(Vec3()), 0.0f);
    collider->notifyRescaled(Vec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(collider->getPlane().signedDistance(Vec3()), -5.0f);
    PUPlaneCollider* copy = PUPlaneCollider::create();
    // The copy has to carry the moved plane over, as no notifyRescaled is called on it here.
    collider->copyAttributesTo(copy);
    EXPECT_EQ(copy->getPlane().signedDistance(Vec3()), -5.0f);

    PUParticle3DInterParticleCollider* inert = PUParticle3DInterParticleCollider::create();
    PUParticle3D particle;
    particle.direction = Vec3(1.0f, 0.0f, 0.0f);
    inert->preUpdateAffector(0.1f);
    inert->updatePUAffector(&particle, 0.1f);
    EXPECT_EQ(particle.direction, Vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(particle.eventFlags, 0u);
    for (const char* type : {"PlaneCollider", "BoxCollider", "SphereCollider", "InterParticleCollider"})
        EXPECT_NE(PUAffectorManager::Instance()->createAffector(type), nullptr) << type;
}

}  // namespace
}  // namespace engine::testing
