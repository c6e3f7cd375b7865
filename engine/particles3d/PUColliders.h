// Colliders: affectors that keep particles on one side of a plane, a box or a sphere. A
// particle found at or behind the surface, or about to get there this frame, is moved back,
// bounced or made to flow along the surface, has its spin damped by the friction and is
// flagged as collided for the observers.
#pragma once

#include "engine/3d/BoundingVolumes.h"
#include "engine/particles3d/PUAffector.h"

namespace engine {

class PUAffectorManager;

// The plane is where normal.dot(point) + d equals 0. Normal (0, 1, 0) through (0, 5, 0) gives d =
// -5, so a point at y = 7 has distance 2.
struct PUCollisionPlane {
    Vec3 normal;
    float d = 0.0f;
    // The normal is kept as given (not normalised).
    void setThrough(const Vec3& planeNormal, const Vec3& point) {
        normal = planeNormal;
        d = -normal.dot(point);
    }
    // Positive on the side the normal points to. The value grows with the normal's length, so it
    // is a true distance just for a unit normal, though the sign holds for any non-zero one.
    float signedDistance(const Vec3& point) const { return normal.dot(point) + d; }
};

struct PUSphere {
    float radius = 1.0f;
    Vec3 centre;
};

// Holds the settings and steps the colliders share. A derived class that overrides
// preUpdateAffector must call this one too, or velocityScale_ goes stale and predict looks the
// wrong distance ahead.
class PUBaseCollider : public PUAffector {
  public:
    // The box collider handles both kinds; the plane and the sphere report no hit for IT_BOX.
    enum class IntersectionType { IT_POINT = 0, IT_BOX = 1 };
    // With CT_NONE the response changes nothing, but a hit still affects the spin and sets the
    // collided flag, and a particle on the wrong side is still stepped back.
    enum class CollisionType { CT_NONE = 0, CT_BOUNCE = 1, CT_FLOW = 2 };

    IntersectionType getIntersectionType() const { return intersectionType_; }
    void setIntersectionType(const IntersectionType& type) { intersectionType_ = type; }
    CollisionType getCollisionType() const { return collisionType_; }
    void setCollisionType(const CollisionType& type) { collisionType_ = type; }
    float getFriction() const { return friction_; }
    void setFriction(float friction) { friction_ = friction; }
    float getBouncyness() const { return bouncyness_; }
    void setBouncyness(float bouncyness) { bouncyness_ = bouncyness; }
    float getVelocityScale() const { return velocityScale_; }

    static void populateAlignedBox(AABB& box, const Vec3& centre, float width, float height, float depth);
    // Scales a visual particle's spin by 1 − friction or friction − 1, at random.
    void calculateRotationSpeedAfterCollision(PUParticle3D* particle) const;
    void preUpdateAffector(float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

  protected:
    PUBaseCollider() = default;
    // Where the motion step takes the particle this frame, and the step back from it.
    Vec3 predict(const PUParticle3D* particle) const;
    void moveBack(PUParticle3D* particle) const;
    void markCollided(PUParticle3D* particle) const;

    // Meant as a share from 0 to 1, but not clamped: a value of 3 would give spin factors of -2
    // and 2.
    float friction_ = 0.0f;
    // Share of the speed that a bounce keeps: 1 keeps it all, 0.5 halves it and 0 stops the
    // particle. Flow does not use it.
    float bouncyness_ = 1.0f;
    IntersectionType intersectionType_ = IntersectionType::IT_POINT;
    CollisionType collisionType_ = CollisionType::CT_BOUNCE;
    // Turns a direction into one frame's step; it stays at 1 until the first preUpdateAffector.
    float velocityScale_ = 1.0f;
};

class PUPlaneCollider : public PUBaseCollider {
  public:
    static PUPlaneCollider* create();
    const Vec3& getNormal() const { return normal_; }
    void setNormal(const Vec3& normal);
    const PUCollisionPlane& getPlane() const { return plane_; }
    void notifyRescaled(const Vec3& scale) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

  private:
    PUPlaneCollider() = default;
    void calculateDirectionAfterCollision(PUParticle3D* particle, float deltaTime) const;
    Vec3 normal_;
    Vec3 predictedPosition_;
    // Derived from normal_ and the derived position, so code that changes normal_ has to rebuild
    // it as setNormal does.
    PUCollisionPlane plane_;
};

class PUBoxCollider : public PUBaseCollider {
  public:
    static PUBoxCollider* create();
    float getWidth() const { return width_; }
    // A new size reaches the collision tests at the next preUpdateAffector, which rebuilds the
    // box.
    void setWidth(float width) { width_ = width; }
    float getHeight() const { return height_; }
    void setHeight(float height) { height_ = height; }
    float getDepth() const { return depth_; }
    void setDepth(float depth) { depth_ = depth; }
    bool isInnerCollision() const { return innerCollision_; }
    void setInnerCollision(bool inner) { innerCollision_ = inner; }
    void preUpdateAffector(float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

  private:
    PUBoxCollider() = default;
    void calculateDirectionAfterCollision(PUParticle3D* particle) const;
    float width_ = 100.0f;
    float height_ = 100.0f;
    float depth_ = 100.0f;
    // Face positions after scaling. They are all 0 until preUpdateAffector fills them, so it must
    // run before updatePUAffector.
    float xmin_ = 0.0f, xmax_ = 0.0f, ymin_ = 0.0f, ymax_ = 0.0f, zmin_ = 0.0f, zmax_ = 0.0f;
    AABB box_;
    Vec3 predictedPosition_;
    bool innerCollision_ = false;
};

class PUSphereCollider : public PUBaseCollider {
  public:
    static PUSphereCollider* create();
    float getRadius() const { return radius_; }
    // Takes the unscaled radius; updatePUAffector applies the affector's scale at each test, so a
    // new value counts from the next particle tested.
    void setRadius(float radius) {
        radius_ = radius;
        sphere_.radius = radius;
    }
    bool isInnerCollision() const { return innerCollision_; }
    void setInnerCollision(bool inner) { innerCollision_ = inner; }
    void preUpdateAffector(float deltaTime) override;
    void updatePUAffector(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

  private:
    PUSphereCollider() = default;
    // offset runs from the sphere's centre to the point that caused the hit, and distance must be
    // its length: flow multiplies offset by radius / distance to land on the surface, so an offset
    // of length 50 with radius 100 is doubled.
    void calculateDirectionAfterCollision(PUParticle3D* particle, const Vec3& offset, float distance,
                                          float radius) const;
    float radius_ = 100.0f;
    PUSphere sphere_;
    Vec3 predictedPosition_;
    bool innerCollision_ = false;
};

// Keeps and copies its settings; particles do not collide with one another.
class PUParticle3DInterParticleCollider : public PUBaseCollider {
  public:
    enum class InterParticleCollisionResponse { IPCR_AVERAGE_VELOCITY = 0, IPCR_ANGLE_BASED_VELOCITY = 1 };
    static PUParticle3DInterParticleCollider* create();
    float getAdjustment() const { return adjustment_; }
    void setAdjustment(float adjustment) { adjustment_ = adjustment; }
    InterParticleCollisionResponse getInterParticleCollisionResponse() const { return response_; }
    void setInterParticleCollisionResponse(InterParticleCollisionResponse response) { response_ = response; }
    void copyAttributesTo(PUAffector* affector) override;

  private:
    PUParticle3DInterParticleCollider() = default;
    float adjustment_ = 1.0f;
    InterParticleCollisionResponse response_ = InterParticleCollisionResponse::IPCR_AVERAGE_VELOCITY;
};

// Call this before the manager is asked to create one of these colliders by name.
void registerPUColliders(PUAffectorManager& manager);

}  // namespace engine
