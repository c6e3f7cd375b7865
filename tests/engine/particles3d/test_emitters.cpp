/*
 * Covers how many particles emitters ask for, what state a new particle gets and where each shape
 * puts it. Counts are read by calling calculateRequestedParticles pass by pass; placement is
 * checked through initParticlePosition alone or through a started technique that emits. Emitters
 * keep state between calls, such as a left-over fraction, the time run so far and the place on a
 * circle or line, so the order of calls within a test matters. The last part covers emitters that
 * depend on something outside themselves: a master technique or a mesh.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "ParticleTestSupport.h"
#include "engine/3d/Bundle3DData.h"
#include "engine/particles3d/PUBehaviour.h"
#include "engine/particles3d/PUMeshSurfaceEmitter.h"
#include "engine/particles3d/PUSlaveEmitter.h"
#include "engine/particles3d/PUUtil.h"
#include "engine/renderer/GLProgram.h"

namespace engine::testing {
namespace {

using EmitterTest = ParticleSystemTest;

// Each call moves the emitter on by dt, so a second use on the same emitter carries on where the
// first stopped.
std::vector<unsigned int> counts(PUEmitter* emitter, float dt, int passes) {
    std::vector<unsigned int> result;
    for (int i = 0; i < passes; ++i)
        result.push_back(emitter->calculateRequestedParticles(dt));
    return result;
}

TEST_F(EmitterTest, RatesCarryTheirFractionAndForcedEmissionHappensOncePerStart) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    start(tech);
    emitter->setDynEmissionRate(fixed(10.0f));
    // 10 x 0.25 = 2.5 a pass: 2 go out and 0.5 is kept, so the next pass has 3. The steps are
    // exact in binary, so no rounding shifts a count.
    EXPECT_EQ(counts(emitter, 0.25f, 4), (std::vector<unsigned int>{2, 3, 2, 3}));
    // Nothing is left over from the line above. 0.625 gives 0, 1.25 gives 1, 0.875 gives 0 and 1.5
    // gives 1.
    EXPECT_EQ(counts(emitter, 0.0625f, 4), (std::vector<unsigned int>{0, 1, 0, 1}));

    emitter->setDynEmissionRate(fixed(2.5f));
    emitter->setForceEmission(true);
    // Forced emission takes the whole rate at once, cut from 2.5 to 2 and not scaled by dt, then
    // nothing until notifyStart.
    EXPECT_EQ(counts(emitter, 0.25f, 3), (std::vector<unsigned int>{2, 0, 0}));
    emitter->notifyStart();
    EXPECT_EQ(counts(emitter, 0.25f, 2), (std::vector<unsigned int>{2, 0}));

    emitter->setDynEmissionRate(nullptr);
    emitter->setForceEmission(false);
    EXPECT_EQ(counts(emitter, 1.0f, 2), (std::vector<unsigned int>{0, 0}));
}

TEST_F(EmitterTest, DurationAndRepeatDelaySwitchTheEmitterOffAndOn) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    emitter->setDynEmissionRate(fixed(2.0f));
    emitter->setDynDuration(fixed(2.0f));
    emitter->setDynRepeatDelay(fixed(1.0f));
    start(tech);
    // 0.5 s passes: on for four passes (the one crossing 2 s still emits), off for two (the
    // one ending the delay emits nothing), then on again.
    EXPECT_EQ(counts(emitter, 0.5f, 8), (std::vector<unsigned int>{1, 1, 1, 1, 0, 0, 1, 1}));
    // With a repeat delay the emitter only pauses, so it does not count as finished.
    EXPECT_FALSE(emitter->hasFinished());

    PUPointEmitter* once = PUPointEmitter::create();
    once->setDynDuration(fixed(0.5f));
    tech->addEmitter(once);
    once->notifyStart();
    // The default rate of 10 gives 5 for the half second. The duration is then used up, and no
    // repeat delay brings the emitter back.
    EXPECT_EQ(counts(once, 0.5f, 3), (std::vector<unsigned int>{5, 0, 0}));
    EXPECT_TRUE(once->hasFinished());

    PUPointEmitter* off = PUPointEmitter::create();
    off->setEnabled(false);
    tech->addEmitter(off);
    // notifyStart must not switch on an emitter that was disabled beforehand.
    off->notifyStart();
    EXPECT_EQ(counts(off, 1.0f, 2), (std::vector<unsigned int>{0, 0}));
    EXPECT_TRUE(off->hasFinished());
}

TEST_F(EmitterTest, StartStateComesFromTheAttributesAndRanges) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    // Scale 2 turns the default particle size of 50 into the 100 expected below.
    tech->setScaleX(2.0f);
    tech->setScaleY(2.0f);
    tech->setScaleZ(2.0f);
    emitter->setParticleColourRangeStart(Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    emitter->setParticleColourRangeEnd(Vec4(0.0f, 0.0f, 1.0f, 1.0f));
    emitter->setParticleTextureCoordsRangeStart(2);
    emitter->setParticleTextureCoordsRangeEnd(4);
    tech->setParticleQuota(400);
    start(tech);
    tech->forceEmission(emitter, 400);
    std::set<int> indices;
    // Each colour channel is drawn on its own. One blend factor for the whole colour would keep
    // red + blue at 1, and neither purple nor black could come up. Each of the two takes about 0.2
    // x 0.2 = 4 % of the draws, some 16 of the 400 particles.
    bool purple = false;
    bool black = false;
    for (PUParticle3D* particle : active(tech->getParticlePool())) {
        indices.insert(particle->textureCoordsCurrent);
        purple |= particle->colour.x > 0.8f && particle->colour.z > 0.8f;
        black |= particle->colour.x < 0.2f && particle->colour.z < 0.2f;
        EXPECT_EQ(particle->colour.w, 1.0f);
        // No dimension attributes: the default size times the system's scale.
        EXPECT_EQ(particle->width, 100.0f);
        EXPECT_EQ(particle->depth, 100.0f);
        EXPECT_EQ(particle->radius, 50.0f);
        EXPECT_EQ(particle->totalTimeToLive, 10.0f);
        EXPECT_EQ(particle->parentEmitter, emitter);
    }
    EXPECT_EQ(indices, (std::set<int>{2, 3, 4}));
    EXPECT_TRUE(purple);
    EXPECT_TRUE(black);
}

TEST_F(EmitterTest, AFixedAngleBoundsTheSpreadAndARandomOneIsTakenAsItComes) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    emitter->setDynVelocity(fixed(1.0f));
    // A fixed angle is the upper limit of a random spread, while a random attribute gives the
    // angle itself. With 20 at both ends it therefore turns each particle by 20 degrees.
    emitter->setDynAngle(fixed(20.0f));
    tech->setParticleQuota(200);
    start(tech);
    tech->forceEmission(emitter, 100);
    auto random = std::make_unique<PUDynamicAttributeRandom>();
    random->setMin(20.0f);
    random->setMax(20.0f);
    emitter->setDynAngle(std::move(random));
    tech->forceEmission(emitter, 100);
    const std::vector<PUParticle3D*> particles = active(tech->getParticlePool());
    float widest = 0.0f;
    for (size_t i = 0; i < particles.size(); ++i) {
        // At velocity 1 the direction is a unit vector, so its x is the cosine of the angle. The
        // clamp keeps a rounding error just above 1 from making acos return NaN.
        const float degrees = std::acos(std::clamp(particles[i]->direction.x, -1.0f, 1.0f)) * 57.29578f;
        // The active list is in order of emission: the first 100 came from the fixed angle, the
        // rest from the random one.
        if (i < 100) {
            EXPECT_LE(degrees, 20.01f);
            widest = std::max(widest, degrees);
        } else {
            EXPECT_NEAR(degrees, 20.0f, 0.01f);
        }
    }
    EXPECT_GT(widest, 15.0f);
}

TEST_F(EmitterTest, EmittingAnotherEmitterMarksItAndTheCopyKeepsTheSettings) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    PUPointEmitter* other = PUPointEmitter::create();
    other->setName("E");
    tech->addEmitter(other);
    emitter->setEmitsType(PUParticle3D::PT_EMITTER);
    emitter->setEmitsName("E");
    emitter->setDynDuration(fixed(3.0f));
    // The name is looked up at start: emitter finds the other one in its technique, keeps the
    // pointer and marks it for emission.
    start(tech);
    EXPECT_TRUE(other->isMarkedForEmission());
    EXPECT_EQ(emitter->getEmitsEntity(), other);

    auto* copy = static_cast<PUEmitter*>(emitter->clone());
    EXPECT_EQ(copy->getName(), "emitter");
    EXPECT_EQ(copy->getEmitsName(), "E");
    // The copy keeps the name but not the pointer, which belongs to the first technique; the name
    // allows a new lookup.
    EXPECT_EQ(copy->getEmitsEntity(), nullptr);
    EXPECT_EQ(copy->getDynVelocity()->getValue(0.0f), 10.0f);
    EXPECT_NE(copy->getDynVelocity(), emitter->getDynVelocity());
    EXPECT_EQ(copy->getDynDuration()->getValue(0.0f), 3.0f);
    EXPECT_EQ(copy->getParticleDirection(), Vec3(1.0f, 0.0f, 0.0f));
}

// --- Shape emitters ---------------------------------------------------------------------

TEST_F(EmitterTest, ShapesPlaceParticlesOnThemselves) {
    PUParticle3D particle;
    GEPUBoxEmitter* box = GEPUBoxEmitter::create();
    box->setWidth(10.0f);
    box->setHeight(0.0f);
    box->setDepth(0.0f);
    PUSphereSurfaceEmitter* sphere = PUSphereSurfaceEmitter::create();
    sphere->setRadius(10.0f);
    for (int i = 0; i < 50; ++i) {
        box->initParticlePosition(&particle);
        EXPECT_LE(std::fabs(particle.position.x), 5.0f);
        EXPECT_EQ(particle.position.y, 0.0f);
        EXPECT_EQ(particle.position.z, 0.0f);
        sphere->initParticlePosition(&particle);
        EXPECT_NEAR(particle.position.length(), 10.0f, 1e-4f);
    }
}

TEST_F(EmitterTest, ACircleStepsAroundAndTurnsToItsNormal) {
    PUCircleEmitter* circle = PUCircleEmitter::create();
    circle->setRandom(false);
    circle->setStep(0.5f);
    circle->setRadius(1.0f);
    circle->notifyStart();
    PUParticle3D particle;
    for (int i = 1; i <= 12; ++i) {
        circle->initParticlePosition(&particle);
        // The angle moves on before the particle is placed, so the first one sits at 0.5 and not
        // at 0. atan2 answers between -pi and pi, and remainder brings 0.5 x i into the same
        // range: step 7 gives 3.5 - 2 pi = -2.78.
        EXPECT_NEAR(std::atan2(particle.position.z, particle.position.x), std::remainder(0.5 * i, 2 * M_PI),
                    1e-5)
            << "step " << i;
    }
    circle->initParticlePosition(&particle);
    // The thirteenth step passes a full turn, and the stored angle is wrapped instead of growing:
    // 6.5 - 6.283 = 0.217.
    EXPECT_NEAR(circle->getCircleAngle(), 6.5 - 2 * M_PI, 1e-5);

    // Straight down is the awkward case: a turn of 180 degrees has no single axis, and x is the
    // one chosen.
    circle->setNormal(Vec3(0.0f, -1.0f, 0.0f));
    Quaternion halfTurn;
    Quaternion::createFromAxisAngle(Vec3(1.0f, 0.0f, 0.0f), static_cast<float>(M_PI), &halfTurn);
    EXPECT_EQ(circle->getOrientation(), halfTurn);
    circle->setNormal(Vec3());
    const Quaternion none = circle->getOrientation();
    EXPECT_EQ(Vec3(none.x, none.y, none.z), Vec3());
    EXPECT_FLOAT_EQ(none.w, 1.0f);
}

TEST_F(EmitterTest, ACircleRestartKeepsItsSwitchedOffState) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    PUCircleEmitter* circle = PUCircleEmitter::create();
    circle->setDynDuration(fixed(0.5f));
    GEPUBoxEmitter* box = GEPUBoxEmitter::create();
    box->setDynDuration(fixed(0.5f));
    tech->addEmitter(circle);
    tech->addEmitter(box);
    start(tech);
    // The first pass uses up the 0.5 s and the second finds the emitter off, so both are off
    // before the restart. Afterwards only the box asks for its default 10 again.
    counts(circle, 1.0f, 2);
    counts(box, 1.0f, 2);
    top_->startParticleSystem();
    EXPECT_EQ(circle->calculateRequestedParticles(1.0f), 0u);
    EXPECT_EQ(box->calculateRequestedParticles(1.0f), 10u);
}

TEST_F(EmitterTest, ALineStepsAlongItsEndThenStops) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    PULineEmitter* line = PULineEmitter::create();
    line->setEnd(Vec3(10.0f, 0.0f, 0.0f));
    line->setMinIncrement(1.0f);
    line->setMaxIncrement(2.0f);
    line->setDynEmissionRate(fixed(100.0f));
    tech->addEmitter(line);
    start(tech);  // hands the unit scale down: steps are times sqrt(3)
    line->notifyStart();
    PUParticle3D particle;
    line->initParticlePosition(&particle);
    EXPECT_EQ(particle.position, Vec3());
    float previous = 0.0f;
    int emitted = 1;
    while (line->calculateRequestedParticles(0.01f) > 0) {
        line->initParticlePosition(&particle);
        ++emitted;
        const float step = particle.position.x - previous;
        // The step is drawn between the two increments and multiplied by the length of the scale
        // vector, sqrt(3) for (1, 1, 1), which makes 1.73 to 3.46 units.
        EXPECT_GE(step, std::sqrt(3.0f) - 1e-4f);
        EXPECT_LE(step, 2.0f * std::sqrt(3.0f) + 1e-4f);
        EXPECT_EQ(particle.position.y, 0.0f);
        previous = particle.position.x;
        // Steps of at least 1.73 pass 10 by the sixth, so this limit only stops an endless loop.
        ASSERT_LT(emitted, 20);
    }
    EXPECT_GE(previous, 10.0f);  // the step that reached the end was still emitted
    EXPECT_EQ(line->calculateRequestedParticles(1.0f), 0u);
}

TEST_F(EmitterTest, AnUnsteppedLineSpreadsOverItsWholeLength) {
    PULineEmitter* line = PULineEmitter::create();
    line->setEnd(Vec3(10.0f, 0.0f, 0.0f));
    line->setMinIncrement(2.0f);
    line->setMaxIncrement(2.0f);
    line->notifyRescaled(Vec3(1.0f, 1.0f, 1.0f));
    PUParticle3D particle;
    float lowest = 10.0f;
    float highest = 0.0f;
    for (int i = 0; i < 100; ++i) {
        line->initParticlePosition(&particle);
        lowest = std::min(lowest, particle.position.x);
        highest = std::max(highest, particle.position.x);
    }
    EXPECT_LT(lowest, 1.0f);
    EXPECT_GT(highest, 9.0f);
}

TEST_F(EmitterTest, APositionEmitterEmitsEachListedPositionOncePerRun) {
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    PUPositionEmitter* positions = PUPositionEmitter::create();
    positions->setRandomized(false);
    positions->addPosition(Vec3(1.0f, 0.0f, 0.0f));
    positions->addPosition(Vec3(2.0f, 0.0f, 0.0f));
    positions->addPosition(Vec3(3.0f, 0.0f, 0.0f));
    // 1000 x 0.5 asks for 500 particles a pass, but the list holds three positions. Each is used
    // once, and the second update adds nothing.
    positions->setDynEmissionRate(fixed(1000.0f));
    positions->setDynVelocity(fixed(0.0f));
    tech->addEmitter(positions);
    start(tech);
    tech->update(0.5f);
    tech->update(0.5f);
    std::vector<float> xs;
    for (PUParticle3D* particle : active(tech->getParticlePool()))
        xs.push_back(particle->position.x);
    EXPECT_EQ(xs, (std::vector<float>{1.0f, 2.0f, 3.0f}));

    PUPositionEmitter* single = PUPositionEmitter::create();
    single->addPosition(Vec3(4.0f, 5.0f, 6.0f));
    PUParticle3D particle;
    single->initParticlePosition(&particle);
    EXPECT_EQ(particle.position, Vec3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(PUPositionEmitter::create()->calculateRequestedParticles(1.0f), 0u);
}

TEST(DirectionUtilities, PerpendicularsAndDeviations) {
    EXPECT_EQ(perpendicularVector(Vec3(2.0f, 0.0f, 0.0f)), Vec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(perpendicularVector(Vec3()), Vec3());
    std::srand(3);
    const Vec3 v(0.0f, 3.0f, 0.0f);
    EXPECT_EQ(deviateDirection(v, 0.0f, Vec3()), v);
    for (int i = 0; i < 20; ++i) {
        const Vec3 turned = deviateDirection(v, 0.5f, Vec3());
        EXPECT_NEAR(turned.length(), 3.0f, 1e-5f);
        // 0.5 radians is the exact angle of the turn and not a limit; only the side it leans to is
        // random. turned.y / 3 is the cosine of the angle to v.
        EXPECT_NEAR(std::acos(turned.y / 3.0f), 0.5f, 1e-4f);
    }
}

// --- Slave and mesh-surface emitters ----------------------------------------------------

TEST_F(EmitterTest, ASlaveEmitsOneParticlePerMasterParticleAtItsPlace) {
    PUPointEmitter* masterEmitter = nullptr;
    PUParticleSystem3D* master = makeTechnique(&masterEmitter);
    // The spread gives the master particles different directions, so a follower paired with the
    // wrong master would be noticed below.
    masterEmitter->setDynAngle(fixed(30.0f));
    PUPointEmitter* otherEmitter = PUPointEmitter::create();
    otherEmitter->setName("other");
    otherEmitter->setDynEmissionRate(fixed(0.0f));
    master->addEmitter(otherEmitter);

    PUParticleSystem3D* slaves = PUParticleSystem3D::create();
    slaves->setName("slaves");
    top_->addChild(slaves);
    PUSlaveEmitter* slave = PUSlaveEmitter::create();
    slave->setMasterTechniqueName("tech");
    slave->setMasterEmitterName("emitter");
    slave->setDynVelocity(fixed(1.0f));
    slaves->addEmitter(slave);
    PUBehaviour* follow = PUSlaveBehaviour::create();
    follow->setBehaviourType("Slave");
    slaves->addBehaviourTemplate(follow);
    start(master);
    slaves->update(0.0f);  // prepares: the slave listens to its master
    EXPECT_FALSE(slave->isEnabled());

    // The slave hears of each emission through its listener at once: no update of slaves comes
    // before its particles are counted.
    master->forceEmission(masterEmitter, 10);
    master->forceEmission(otherEmitter, 3);  // not the named master emitter
    const std::vector<PUParticle3D*> masters = active(master->getParticlePool());
    const std::vector<PUParticle3D*> followers = active(slaves->getParticlePool());
    ASSERT_EQ(followers.size(), 10u);
    // The master pool holds 13 particles, the ten of the named emitter first, so follower i
    // belongs to master i.
    for (size_t i = 0; i < followers.size(); ++i) {
        EXPECT_EQ(followers[i]->position, masters[i]->position);
        EXPECT_EQ(followers[i]->direction, masters[i]->direction);
        auto* behaviour = static_cast<PUSlaveBehaviour*>(followers[i]->behaviours.at(0));
        EXPECT_EQ(behaviour->getMasterParticle(), masters[i]);
    }
    // Still off after ten emissions: if it stayed on, updates of its own technique would emit
    // further particles.
    EXPECT_FALSE(slave->isEnabled());

    // Stopping takes the slave off its master's listeners.
    top_->startParticleSystem();
    EXPECT_TRUE(master->getListeners().empty());
}

TEST_F(EmitterTest, ASlaveWithoutItsMasterEmitsNothingAndOutlivesIt) {
    PUPointEmitter* masterEmitter = nullptr;
    PUParticleSystem3D* master = makeTechnique(&masterEmitter);
    // References of the test's own keep both systems past removeChild, so it can give up the
    // master's first.
    master->retain();
    PUParticleSystem3D* slaves = PUParticleSystem3D::create();
    slaves->retain();
    top_->addChild(slaves);
    PUSlaveEmitter* slave = PUSlaveEmitter::create();
    slave->setMasterTechniqueName("tech");
    slaves->addEmitter(slave);
    start(master);
    slaves->update(0.0f);
    EXPECT_EQ(master->getListeners().size(), 1u);
    // The master goes first; the slave must not reach back into it afterwards.
    top_->removeChild(master);
    master->release();
    top_->removeChild(slaves);
    slaves->release();

    PUParticleSystem3D* lonely = PUParticleSystem3D::create();
    PUSlaveEmitter* orphan = PUSlaveEmitter::create();
    orphan->setMasterTechniqueName("missing");
    lonely->addEmitter(orphan);
    // The name matches no technique, so there is no master to listen to, and the update has to
    // pass without a particle.
    lonely->startParticleSystem();
    lonely->update(0.25f);
    EXPECT_EQ(lonely->getAliveParticleCount(), 0);
}

// Two triangles of a unit square in the x-y plane, with normals along z.
MeshData squareMesh() {
    MeshData mesh;
    mesh.attributes = {{3, model_gl::kFloat, GLProgram::VERTEX_ATTRIB_POSITION, 12},
                       {3, model_gl::kFloat, GLProgram::VERTEX_ATTRIB_NORMAL, 12}};
    mesh.attributeCount = 2;
    // Six floats a vertex make four vertices, so index 9 below is out of range.
    mesh.vertices = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
    mesh.subMeshIndices = {{0, 1, 2, 0, 2, 3, 0, 1, 9}};  // the last triangle names no vertex
    mesh.subMeshCount = 1;
    return mesh;
}

TEST_F(EmitterTest, MeshSurfaceParticlesLieOnTheMeshAndNoMeshMeansNoParticles) {
    // The provider is static and shared by the emitters of this class, so the test resets it at
    // the end. Returning false means that there is no such mesh.
    PUMeshSurfaceEmitter::setMeshProvider([](const std::string& name, MeshDatas& meshes) {
        if (name != "square")
            return false;
        meshes.meshDatas.push_back(std::make_unique<MeshData>(squareMesh()));
        return true;
    });
    PUPointEmitter* emitter = nullptr;
    PUParticleSystem3D* tech = makeTechnique(&emitter);
    PUMeshSurfaceEmitter* surface = PUMeshSurfaceEmitter::create();
    surface->setMeshName("square");
    surface->setDynEmissionRate(fixed(40.0f));
    surface->setDynVelocity(fixed(0.0f));
    surface->setAutoDirection(true);
    surface->setDynAngle(fixed(0.0f));
    tech->addEmitter(surface);
    start(tech);
    ASSERT_NE(surface->getMeshInfo(), nullptr);
    // Three triangles go in and two count: the one with index 9 has to be dropped before its
    // vertex is read.
    EXPECT_EQ(surface->getMeshInfo()->getTriangleCount(), 2u);
    tech->update(0.5f);
    const std::vector<PUParticle3D*> particles = active(tech->getParticlePool());
    ASSERT_EQ(particles.size(), 20u);
    for (PUParticle3D* particle : particles) {
        EXPECT_GE(particle->position.x, 0.0f);
        EXPECT_LE(particle->position.x, 1.0f);
        EXPECT_GE(particle->position.y, 0.0f);
        EXPECT_LE(particle->position.y, 1.0f);
        EXPECT_EQ(particle->position.z, 0.0f);
        // Automatic direction takes the normal of the triangle, +z for both, and the angle of 0
        // adds no spread to it.
        EXPECT_EQ(particle->emissionDirection, Vec3(0.0f, 0.0f, 1.0f));
    }

    // A mesh that is not there: pooled particles must not come back at their old places.
    tech->setParticleQuota(500);
    surface->setMeshName("missing");
    top_->startParticleSystem();
    // At 40 a second each pass would ask for 20 particles, but without a mesh none may leave the
    // pool.
    tech->update(0.5f);
    tech->update(0.5f);
    EXPECT_EQ(tech->getAliveParticleCount(), 0);
    PUMeshSurfaceEmitter::resetMeshProvider();
}

TEST(MeshSurfaceInfo, HomogeneousPicksFavourTheFirstTrianglesAndStayInRange) {
    std::srand(11);
    MeshData mesh;
    mesh.attributes = {{3, model_gl::kFloat, GLProgram::VERTEX_ATTRIB_POSITION, 12}};
    for (int i = 0; i < 3; ++i)
        mesh.vertices.insert(mesh.vertices.end(), {float(i), float(i * i), 1.0f});
    std::vector<uint16_t> indices;
    // 101 copies of one triangle have the same size, so a preference among them can only come from
    // their place in the list.
    for (int i = 0; i < 101; ++i)
        indices.insert(indices.end(), {0, 1, 2});
    mesh.subMeshIndices = {indices};
    PUMeshSurfaceInfo info(PUMeshSurfaceDistribution::HOMOGENEOUS);
    info.addMesh(mesh, Quaternion(), Vec3(1.0f, 1.0f, 1.0f));
    ASSERT_EQ(info.getTriangleCount(), 101u);
    int low = 0;
    for (int i = 0; i < 2000; ++i) {
        const size_t index = info.pickTriangleIndex();
        ASSERT_LE(index, 100u);
        low += index < 50 ? 1 : 0;
    }
    // Indices 0 to 49 take between 90 % and 97.5 % of the picks. Even picks would give them 50 of
    // 101, about 990 of the 2000.
    EXPECT_GT(low, 1800);
    EXPECT_LT(low, 1950);
}

}  // namespace
}  // namespace engine::testing
