/*
 * Turns particles away from a plane, a box or a sphere by testing both where they are and where
 * the next step would take them. preUpdateAffector must run first: it stores the frame's velocity
 * scale and, for the box and the sphere, refreshes the geometry. updatePUAffector then looks for a
 * hit, steps the particle back if it is already on the wrong side, lets the collider's own
 * calculateDirectionAfterCollision respond and ends with markCollided. The step back has to
 * precede the response, because it relies on the direction that the response may change.
 */
#include "engine/particles3d/PUColliders.h"

#include "engine/particles3d/PUAffectorCreate.h"
#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/ParticleRandom.h"

namespace engine {

// --- Base ---------------------------------------------------------------------------------

void PUBaseCollider::populateAlignedBox(AABB& box, const Vec3& centre, float width, float height,
                                        float depth) {
    // The sizes are full extents, so a width of 100 around x = 10 spans -40 to 60.
    const Vec3 half(width * 0.5f, height * 0.5f, depth * 0.5f);
    box.set(centre - half, centre + half);
}

void PUBaseCollider::calculateRotationSpeedAfterCollision(PUParticle3D* particle) const {
    if (particle->particleType != PUParticle3D::PT_VISUAL)
        return;
    // With friction 0.25 the factor is 0.75 or -0.75: a quarter of the spin is lost and it may
    // reverse. Friction 0 keeps the speed but can still flip it, and friction 1 stops it. One draw
    // serves both speeds, so they flip together.
    const float sign = unitRandom() > 0.5f ? 1.0f - friction_ : friction_ - 1.0f;
    particle->rotationSpeed *= sign;
    particle->zRotationSpeed *= sign;
}

void PUBaseCollider::preUpdateAffector(float deltaTime) {
    // Without a system the scale falls back to 1, which leaves velocityScale_ equal to deltaTime.
    const float scale = getPUSystem() ? getPUSystem()->getParticleSystemScaleVelocity() : 1.0f;
    velocityScale_ = scale * deltaTime;
}

Vec3 PUBaseCollider::predict(const PUParticle3D* particle) const {
    return particle->position + particle->direction * velocityScale_;
}

// Takes back a step as long as the one predict adds, along the particle's present direction. Call
// it before that direction is altered, or the particle is moved along the wrong line.
void PUBaseCollider::moveBack(PUParticle3D* particle) const {
    particle->position -= particle->direction * velocityScale_;
}

void PUBaseCollider::markCollided(PUParticle3D* particle) const {
    calculateRotationSpeedAfterCollision(particle);
    particle->addEventFlags(PUParticle3D::PEF_COLLIDED);
}

void PUBaseCollider::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    // If the target is not a collider, just the PUAffector part is copied. velocityScale_ is left
    // out because preUpdateAffector computes it afresh.
    if (auto* collider = dynamic_cast<PUBaseCollider*>(affector)) {
        collider->friction_ = friction_;
        collider->bouncyness_ = bouncyness_;
        collider->intersectionType_ = intersectionType_;
        collider->collisionType_ = collisionType_;
    }
}

// --- Plane --------------------------------------------------------------------------------

PUPlaneCollider* PUPlaneCollider::create() {
    return finishCreatedAffector(new (std::nothrow) PUPlaneCollider(), "PlaneCollider");
}

void PUPlaneCollider::setNormal(const Vec3& normal) {
    normal_ = normal;
    plane_.setThrough(normal_, getDerivedPosition());
}

// updatePUAffector does not refresh plane_, so a rescale that shifts the derived position has to
// rebuild it here.
void PUPlaneCollider::notifyRescaled(const Vec3& /*scale*/) {
    plane_.setThrough(normal_, getDerivedPosition());
}

void PUPlaneCollider::updatePUAffector(PUParticle3D* particle, float deltaTime) {
    predictedPosition_ = predict(particle);
    if (intersectionType_ != IntersectionType::IT_POINT)
        return;  // a particle's box is not tested against the plane
    // A distance of exactly 0 counts as behind. With normal (0, 1, 0) through the origin, a
    // particle at y = 0.5 with direction (0, -10, 0) and velocityScale_ 0.1 is still in front but
    // predicted at y = -0.5, so it collides without being moved back.
    if (plane_.signedDistance(particle->position) <= 0.0f) {
        moveBack(particle);
    } else if (!(plane_.signedDistance(predictedPosition_) <= 0.0f)) {
        return;
    }
    calculateDirectionAfterCollision(particle, deltaTime);
    markCollided(particle);
}

void PUPlaneCollider::calculateDirectionAfterCollision(PUParticle3D* particle, float deltaTime) const {
    const float length = particle->direction.length();
    if (collisionType_ == CollisionType::CT_BOUNCE) {
        particle->direction.normalize();
        // Mirrors the unit direction in the plane, which relies on normal_ having length 1.
        // Direction (3, -4, 0) with normal (0, 1, 0) becomes (0.6, -0.8, 0), then (0.6, 0.8, 0);
        // the old length 5 and bouncyness 0.5 scale it to (1.5, 2, 0).
        particle->direction -= normal_ * (2.0f * particle->direction.dot(normal_));
        particle->direction = particle->direction * (length * bouncyness_);
    } else if (collisionType_ == CollisionType::CT_FLOW) {
        particle->position += normal_ * (length * deltaTime);
    }
}

void PUPlaneCollider::copyAttributesTo(PUAffector* affector) {
    PUBaseCollider::copyAttributesTo(affector);
    if (auto* plane = dynamic_cast<PUPlaneCollider*>(affector)) {
        plane->normal_ = normal_;
        // The copy's plane passes through the copy's own derived position, not the source's.
        plane->plane_.setThrough(normal_, plane->getDerivedPosition());
    }
}

// --- Box ----------------------------------------------------------------------------------

PUBoxCollider* PUBoxCollider::create() {
    return finishCreatedAffector(new (std::nothrow) PUBoxCollider(), "BoxCollider");
}

void PUBoxCollider::preUpdateAffector(float deltaTime) {
    PUBaseCollider::preUpdateAffector(deltaTime);
    const Vec3& centre = getDerivedPosition();
    const Vec3& scale = affectorScale_;
    // box_ serves the containment tests and the six bounds serve the nearest-face search, so both
    // must come from the same centre and scaled sizes. Width 100, scale.x 2 and centre.x 10 give
    // -90 to 110.
    populateAlignedBox(box_, centre, width_ * scale.x, height_ * scale.y, depth_ * scale.z);
    xmin_ = centre.x - scale.x * width_ * 0.5f;
    xmax_ = centre.x + scale.x * width_ * 0.5f;
    ymin_ = centre.y - scale.y * height_ * 0.5f;
    ymax_ = centre.y + scale.y * height_ * 0.5f;
    zmin_ = centre.z - scale.z * depth_ * 0.5f;
    zmax_ = centre.z + scale.z * depth_ * 0.5f;
}

void PUBoxCollider::updatePUAffector(PUParticle3D* particle, float /*deltaTime*/) {
    predictedPosition_ = predict(particle);
    bool collided = false;
    if (intersectionType_ == IntersectionType::IT_POINT) {
        // innerCollision_ names the side to keep: when true, a particle outside the box has
        // collided; when false, one inside has. Comparing it with the containment result covers
        // both cases.
        if (innerCollision_ != box_.containPoint(particle->position)) {
            moveBack(particle);
            collided = true;
        } else {
            collided = innerCollision_ != box_.containPoint(predictedPosition_);
        }
    } else {
        // Any overlap counts as being inside here, so with innerCollision_ set a hit needs the two
        // boxes not to intersect at all.
        AABB particleBox;
        populateAlignedBox(particleBox, particle->position, particle->width, particle->height,
                           particle->depth);
        if (innerCollision_ != particleBox.intersects(box_)) {
            moveBack(particle);
            collided = true;
        } else {
            populateAlignedBox(particleBox, predictedPosition_, particle->width, particle->height,
                               particle->depth);
            collided = innerCollision_ != particleBox.intersects(box_);
        }
    }
    if (!collided)
        return;
    calculateDirectionAfterCollision(particle);
    markCollided(particle);
}

void PUBoxCollider::calculateDirectionAfterCollision(PUParticle3D* particle) const {
    const Vec3& p = particle->position;
    // Measured after any step back. In a box from -50 to 50, a particle at (45, 0, 0) has
    // distances 95, 5, 50, 50, 50, 50, so index 1 wins and the axis is x. Beyond a face its
    // distance is negative, and a tie keeps the lower index.
    const float distances[6] = {p.x - xmin_, xmax_ - p.x, p.y - ymin_, ymax_ - p.y, p.z - zmin_, zmax_ - p.z};
    int nearest = 0;
    for (int i = 1; i < 6; ++i)
        if (distances[i] < distances[nearest])
            nearest = i;
    // Each axis owns two neighbouring indices, so this choice depends on the order of the
    // distances array.
    float* component = nearest < 2   ? &particle->direction.x
                       : nearest < 4 ? &particle->direction.y
                                     : &particle->direction.z;
    if (collisionType_ == CollisionType::CT_BOUNCE) {
        *component = -*component;
        // Bouncyness scales the whole direction, not just the flipped part: (4, 2, 0) on an x face
        // with 0.5 becomes (-2, 1, 0).
        particle->direction = particle->direction * bouncyness_;
    } else if (collisionType_ == CollisionType::CT_FLOW) {
        *component = 0.0f;
        particle->direction = particle->direction * -friction_;
    }
}

void PUBoxCollider::copyAttributesTo(PUAffector* affector) {
    PUBaseCollider::copyAttributesTo(affector);
    if (auto* box = dynamic_cast<PUBoxCollider*>(affector)) {
        // box_ and the bounds are not copied; the target's own preUpdateAffector has to fill them
        // before it tests particles.
        box->width_ = width_;
        box->height_ = height_;
        box->depth_ = depth_;
        box->innerCollision_ = innerCollision_;
    }
}

// --- Sphere -------------------------------------------------------------------------------

PUSphereCollider* PUSphereCollider::create() {
    return finishCreatedAffector(new (std::nothrow) PUSphereCollider(), "SphereCollider");
}

void PUSphereCollider::preUpdateAffector(float deltaTime) {
    PUBaseCollider::preUpdateAffector(deltaTime);
    sphere_.centre = getDerivedPosition();
}

void PUSphereCollider::updatePUAffector(PUParticle3D* particle, float /*deltaTime*/) {
    predictedPosition_ = predict(particle);
    // A sphere has one radius, so the three scales are averaged: radius 100 with scale (1, 2, 3)
    // gives 199.98.
    const float radius = radius_ * ((affectorScale_.x + affectorScale_.y + affectorScale_.z) * 0.3333f);
    if (intersectionType_ != IntersectionType::IT_POINT)
        return;  // a particle's box is not tested against the sphere
    Vec3 offset = particle->position - derivedPosition_;
    float distance = offset.length();
    // A distance equal to the radius counts as inside. After the step back, offset still describes
    // the position before it, so flow places the particle from that point.
    if (innerCollision_ == (distance > radius)) {
        moveBack(particle);
    } else {
        // From here offset and distance describe the predicted position, so the response works
        // from the point that caused the hit.
        offset = predictedPosition_ - derivedPosition_;
        distance = offset.length();
        if (innerCollision_ != (distance > radius))
            return;
    }
    calculateDirectionAfterCollision(particle, offset, distance, radius);
    markCollided(particle);
}

void PUSphereCollider::calculateDirectionAfterCollision(PUParticle3D* particle, const Vec3& offset,
                                                        float distance, float radius) const {
    if (collisionType_ == CollisionType::CT_BOUNCE) {
        const float length = particle->direction.length();
        particle->direction.normalize();
        Vec3 normal = offset;
        normal.normalize();
        // The result is the same whether the normal points inwards or outwards, so hits from
        // either side share this formula.
        particle->direction += normal * (-2.0f * particle->direction.dot(normal));
        particle->direction = particle->direction * (length * bouncyness_);
    } else if (collisionType_ == CollisionType::CT_FLOW) {
        // At the very centre there is no direction to push along; the particle stays put.
        if (distance > 0.0f)
            particle->position = derivedPosition_ + offset * (radius / distance);
    }
}

void PUSphereCollider::copyAttributesTo(PUAffector* affector) {
    PUBaseCollider::copyAttributesTo(affector);
    if (auto* sphere = dynamic_cast<PUSphereCollider*>(affector)) {
        sphere->radius_ = radius_;
        // This brings the source's centre along too; the target's next preUpdateAffector replaces
        // it with its own.
        sphere->sphere_ = sphere_;
        sphere->innerCollision_ = innerCollision_;
    }
}

// --- Inter-particle -----------------------------------------------------------------------

PUParticle3DInterParticleCollider* PUParticle3DInterParticleCollider::create() {
    return finishCreatedAffector(new (std::nothrow) PUParticle3DInterParticleCollider(),
                                 "InterParticleCollider");
}

void PUParticle3DInterParticleCollider::copyAttributesTo(PUAffector* affector) {
    PUBaseCollider::copyAttributesTo(affector);
    if (auto* collider = dynamic_cast<PUParticle3DInterParticleCollider*>(affector)) {
        collider->adjustment_ = adjustment_;
        collider->response_ = response_;
    }
}

// Each lambda calls create() when it is invoked, so registering builds no collider by itself. The
// names match those passed to finishCreatedAffector and should be changed together.
void registerPUColliders(PUAffectorManager& manager) {
    manager.registerType("PlaneCollider", [] { return static_cast<PUAffector*>(PUPlaneCollider::create()); });
    manager.registerType("BoxCollider", [] { return static_cast<PUAffector*>(PUBoxCollider::create()); });
    manager.registerType("SphereCollider",
                         [] { return static_cast<PUAffector*>(PUSphereCollider::create()); });
    manager.registerType("InterParticleCollider", [] {
        return static_cast<PUAffector*>(PUParticle3DInterParticleCollider::create());
    });
}

}  // namespace engine
