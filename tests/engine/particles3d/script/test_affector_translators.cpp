/*
 * Turns particle script text into affector objects and checks the values they end up with. Text
 * goes through PUScriptCompiler to a node list, PUTranslateManager fills a new particle system
 * from that list, and the tests fetch affectors from the system's first child, by name or as the
 * sole entry. Getter results are reduced to floats, so long tables of rows can share one
 * comparison. The last test leaves the manager out and calls type translators directly on compiled
 * nodes, with contexts it sets itself. The systems are autoreleased, so pointers into them hold
 * until the current pool is cleared.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/particles3d/PUAppearanceAffectors.h"
#include "engine/particles3d/PUColliders.h"
#include "engine/particles3d/PUDynamicAttribute.h"
#include "engine/particles3d/PUForceAffectors.h"
#include "engine/particles3d/PUForceField.h"
#include "engine/particles3d/PUMotionAffectors.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PUShapeEmitters.h"
#include "engine/particles3d/ParticleRandom.h"
#include "engine/particles3d/script/PUAffectorTranslator.h"
#include "engine/particles3d/script/PUForceAffectorTranslators.h"
#include "engine/particles3d/script/PUMotionAffectorTranslators.h"
#include "engine/scene/Director.h"

namespace engine::testing {
namespace {

// One technique with an affector of every type, each with its own keywords (short and
// type-prefixed forms mixed) and a few that its type must not take.
const char* kEveryAffector = R"(system Table
{
    technique Tech
    {
        visual_particle_quota 40
        emitter Point
        {
            emission_rate 50
            time_to_live 2
            velocity 5
        }
        affector LinearForce Linear
        {
            force_aff_vector 0 -9.8 0
            force_application average
            gravity 3
        }
        affector SineForce Sine
        {
            force_vector 1 2 3
            min_frequency 2
            sinef_aff_frequency_max 4
            force_application sum
        }
        affector Gravity Gravity
        {
            gravity 3
            force_vector 1 2 3
        }
        affector Jet Jet
        {
            acceleration dyn_random
            {
                min 1
                max 5
            }
        }
        affector Jet JetFixed
        {
            jet_aff_accel 7
        }
        affector Vortex Vortex
        {
            rotation_axis 0 1 0
            vortex_aff_speed 2
        }
        affector ForceField Field
        {
            forcefield_type realtime
            delta 0.5
            force 200
            octaves 4
            frequency 2
            amplitude 3
            persistence 0.25
            forcefield_size 32
            worldsize 10 20 30
            ignore_negative_y true
            movement 1 0 0
            movement_frequency 4
        }
        affector PlaneCollider Plane
        {
            position 0 -5 0
            normal 0 1 0
            friction 0.5
            collision_bouncyness 0.8
            collision_type flow
            intersection box
        }
        affector BoxCollider Box
        {
            box_width 2
            box_collider_height 3
            box_depth 4
            inner_collision true
            collision_type none
        }
        affector SphereCollider Sphere
        {
            sphere_collider_radius 5
            inner_collision yes
            collision_intersection box
        }
        affector InterParticleCollider Inter
        {
            ip_adjustment 2
            collision_response angle_based_velocity
            friction 0.5
        }
        affector Randomiser Randomiser
        {
            max_deviation_x 1
            rand_aff_max_deviation_y 2
            max_deviation_z 3
            time_step 0.5
            use_direction false
        }
        affector GeometryRotator Rotator
        {
            use_own_rotation true
            rotation_speed 3
            geom_rot_axis 0 0 1
        }
        affector GeometryRotator RandomRotator
        {
            rotation_speed dyn_random
            {
                min 6
                max 6
            }
        }
        affector VelocityMatching Matching
        {
            velocity_matching_radius 7
        }
        affector FlockCentering Flock
        {
            radius 3
        }
        affector CollisionAvoidance Avoid
        {
            avoidance_radius 9
        }
        affector Align Align
        {
            resize true
        }
        affector PathFollower Path
        {
            path_follower_point 0 0 0
            path_follower_point 1 0 0
            path_follower_point 1 1 0
        }
        affector Line Line
        {
            max_deviation 2
            time_step 0.5
            line_aff_end 0 10 0
            drift 0.25
        }
        affector ParticleFollower Follower
        {
            min_distance 1
            follower_max_distance 6
        }
        affector TextureAnimator Animator
        {
            time_step 0.5
            texture_coords_start 65538
            end_texture_coords_range 5
            texture_animation_type up_down
            texture_animation_type sideways
            texture_start_random false
        }
        affector Colour Colour
        {
            time_colour 0 1 0 0
            colour_aff_time_colour 0.5 0 1 0 1
            time_colour 1 0 0
            time_colour 1 0 0 1 1 1
            colour_operation multiply
        }
        affector TextureRotator TexRot
        {
            tex_rot_use_own_rotation true
            rotation 0.5
            rotation_speed dyn_random
            {
                min 2
                max 2
            }
        }
        affector ScaleVelocity ScaleVel
        {
            velocity_scale 2
            since_start_system true
            stop_at_flip true
        }
        affector Scale Scale
        {
            xyz_scale 2
            x_scale 3
            y_scale dyn_curved_linear
            {
                control_point 0 0
                control_point 1 10
            }
            since_start_system true
        }
        affector Dummy01 NotMade
        {
            force_vector 1 1 1
        }
    }
}
)";

// Fixture with static helpers that run a script and look up the result. The helpers return null
// instead of asserting, so a test has to check the pointer before it uses it.
class AffectorTranslators : public ::testing::Test {
  protected:
    // Both random sources, the C library's and the particle engine's, start from a fixed seed, so
    // a run with random attributes repeats the same way whatever test ran before.
    void SetUp() override {
        std::srand(3);
        particleRandomEngine().seed(3);
    }
    // The pool is emptied first, so the autoreleased systems of the test are let go while the
    // Director still exists; destroying it afterwards gives the next test a fresh one.
    void TearDown() override {
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        Director::destroyInstance();
    }

    // Compiles and translates a script held in memory; the top-level system (autoreleased).
    static PUParticleSystem3D* translate(const std::string& text) {
        // A new compiler for each call lets the fixed name affectors.pu serve any number of texts.
        // A compiler that was kept would add the nodes of a name it has already seen, and a later
        // script would carry the affectors of an earlier one.
        PUScriptCompiler compiler;
        bool first = false;
        const PUAbstractNodeList* nodes = compiler.compileText(text, "affectors.pu", first);
        PUParticleSystem3D* system = PUParticleSystem3D::create();
        // Text that yields no nodes still gives a system, only without children. The failure then
        // shows up as a null from techniqueOf, not as a null system here.
        if (nodes)
            PUTranslateManager::getInstance()->translateParticleSystem(system, nodes);
        return system;
    }
    static PUParticleSystem3D* techniqueOf(PUParticleSystem3D* system) {
        // Takes the first child only, so a script with several techniques is seen through its
        // first one. The cast is unchecked and relies on translation having added a particle
        // system as that child.
        return system->getChildrenCount() ? static_cast<PUParticleSystem3D*>(system->getChildren().at(0))
                                          : nullptr;
    }
    // Looks an affector up by its script name and then checks its class. The result is null both
    // when no affector has the name and when the first one with it is not a T, so a non-null
    // result proves name and type together. Names must differ within a technique, because the
    // search stops at the first match.
    template <typename T>
    static T* find(PUParticleSystem3D* technique, const std::string& name) {
        for (Particle3DAffector* affector : technique->getAffectors()) {
            auto* pu = static_cast<PUAffector*>(affector);
            if (pu->getName() == name)
                return dynamic_cast<T*>(pu);
        }
        return nullptr;
    }
    // A script with one affector of the type holding the given property lines.
    static PUAffector* one(const std::string& type, const std::string& lines) {
        // The lines are pasted between the braces of an affector named A. A nested block in them
        // needs its own line breaks, as in "acceleration dyn_random\n{\nmin 2\n}", since the text
        // is compiled exactly as it stands.
        PUParticleSystem3D* technique = techniqueOf(
            translate("system S\n{\ntechnique\n{\naffector " + type + " A\n{\n" + lines + "\n}\n}\n}\n"));
        // Exactly one affector is required, so an unknown type, which makes none, and a script
        // that somehow makes two both come back as null. The technique is tested first because the
        // size call needs it.
        return technique && technique->getAffectors().size() == 1
                   ? static_cast<PUAffector*>(technique->getAffectors().at(0))
                   : nullptr;
    }
};

// Reads an attribute at x, which matters for curves. A missing attribute gives -12345, a number no
// row expects, so it is reported as an ordinary mismatch with its label and does not crash the
// test.
float attributeValue(PUDynamicAttribute* attribute, float x = 0.0f) {
    return attribute ? attribute->getValue(x) : -12345.0f;
}

// Works in three stages: all affectors are found by name and type, their settings are compared in
// one table, and then the technique is run to see that the stored settings reach the force field
// and that particles live under all the affectors at once.
TEST_F(AffectorTranslators, EveryAffectorTypeReadsItsPropertiesFromAScript) {
    PUParticleSystem3D* system = translate(kEveryAffector);
    PUParticleSystem3D* tech = techniqueOf(system);
    ASSERT_NE(tech, nullptr);
    EXPECT_EQ(tech->getAffectors().size(), 26u);  // 24 types, two rotators; "Dummy01" makes nothing

    // Lookup goes by the names given in the script, so the blocks there can be reordered without
    // touching this list. Renaming one, or changing its type word, makes its pointer null.
    auto* linear = find<PULinearForceAffector>(tech, "Linear");
    auto* sine = find<PUSineForceAffector>(tech, "Sine");
    auto* gravity = find<PUGravityAffector>(tech, "Gravity");
    auto* jet = find<PUJetAffector>(tech, "Jet");
    auto* jetFixed = find<PUJetAffector>(tech, "JetFixed");
    auto* vortex = find<PUVortexAffector>(tech, "Vortex");
    auto* field = find<PUForceFieldAffector>(tech, "Field");
    auto* plane = find<PUPlaneCollider>(tech, "Plane");
    auto* box = find<PUBoxCollider>(tech, "Box");
    auto* sphere = find<PUSphereCollider>(tech, "Sphere");
    auto* inter = find<PUParticle3DInterParticleCollider>(tech, "Inter");
    auto* randomiser = find<PURandomiser>(tech, "Randomiser");
    auto* rotator = find<PUGeometryRotator>(tech, "Rotator");
    auto* randomRotator = find<PUGeometryRotator>(tech, "RandomRotator");
    auto* matching = find<PUVelocityMatchingAffector>(tech, "Matching");
    auto* flock = find<PUFlockCenteringAffector>(tech, "Flock");
    auto* avoid = find<PUCollisionAvoidanceAffector>(tech, "Avoid");
    auto* align = find<PUAlignAffector>(tech, "Align");
    auto* path = find<PUPathFollower>(tech, "Path");
    auto* line = find<PULineAffector>(tech, "Line");
    auto* follower = find<PUParticleFollower>(tech, "Follower");
    auto* animator = find<PUTextureAnimator>(tech, "Animator");
    auto* colour = find<PUColorAffector>(tech, "Colour");
    auto* texRot = find<PUTextureRotator>(tech, "TexRot");
    auto* scaleVel = find<PUScaleVelocityAffector>(tech, "ScaleVel");
    auto* scale = find<PUScaleAffector>(tech, "Scale");
    // Every pointer has to be checked before the table below, because building the rows already
    // dereferences them. The list type is spelled out since the pointers have different classes
    // and a braced list of them would not deduce a common one.
    for (PUAffector* affector : std::initializer_list<PUAffector*>{
             linear, sine,  gravity,    jet,      jetFixed,      vortex,   field,    plane, box,
             sphere, inter, randomiser, rotator,  randomRotator, matching, flock,    avoid, align,
             path,   line,  follower,   animator, colour,        texRot,   scaleVel, scale})
        ASSERT_NE(affector, nullptr);

    using FA = PUBaseForceAffector::ForceApplication;
    using IT = PUBaseCollider::IntersectionType;
    using CT = PUBaseCollider::CollisionType;
    // Brings integers, enum values and bools to float so that they fit the rows; true becomes 1
    // and false 0. Enum results are compared with the same conversion of the expected enumerator,
    // not with a bare number.
    auto f = [](auto v) { return static_cast<float>(v); };
    // One comparison of the table. All of them share the float type, so a new setting needs one
    // more line and no assertion of its own.
    struct Row {
        // Printed when the row fails; it is the sole hint to which setting differs, as the loop
        // has one source line for all rows.
        const char* what;
        float actual;
        float expected;
    };
    // Some expected numbers are derived. The plane passes through (0, -5, 0) with normal (0, 1,
    // 0), so its d is -(1 * -5) = 5. The y scale runs from 0 at 0 to 10 at 1 and gives 5 at 0.5. A
    // random attribute with equal min and max has one possible value, such as 6 for the second
    // rotator. Four time_colour values are a time and three colours, which leaves alpha at 0; a
    // fifth sets it. The map's at() throws if an entry is missing.
    const Row rows[] = {
        {"linear force y", linear->getForceVector().y, -9.8f},
        {"linear application (average)", f(linear->getForceApplication()), f(FA::FA_AVERAGE)},
        {"sine force z (base keyword)", sine->getForceVector().z, 3.0f},
        {"sine min frequency", sine->getFrequencyMin(), 2.0f},
        {"sine max frequency", sine->getFrequencyMax(), 4.0f},
        {"sine application (sum is no word)", f(sine->getForceApplication()), f(FA::FA_ADD)},
        {"gravity", gravity->getGravity(), 3.0f},
        {"jet random acceleration min",
         dynamic_cast<PUDynamicAttributeRandom&>(*jet->getDynAcceleration()).getMin(), 1.0f},
        {"jet random acceleration max",
         dynamic_cast<PUDynamicAttributeRandom&>(*jet->getDynAcceleration()).getMax(), 5.0f},
        {"jet fixed acceleration", attributeValue(jetFixed->getDynAcceleration()), 7.0f},
        {"vortex axis y", vortex->getRotationVector().y, 1.0f},
        {"vortex speed", attributeValue(vortex->getRotationSpeed()), 2.0f},
        {"field type", f(field->getForceFieldType()), f(PUForceField::FF_REALTIME_CALC)},
        {"field delta", field->getDelta(), 0.5f},
        {"field force", field->getScaleForce(), 200.0f},
        {"field octaves", f(field->getOctaves()), 4.0f},
        {"field frequency", f(field->getFrequency()), 2.0f},
        {"field amplitude", f(field->getAmplitude()), 3.0f},
        {"field persistence", f(field->getPersistence()), 0.25f},
        {"field size", f(field->getForceFieldSize()), 32.0f},
        {"field world size z", field->getWorldSize().z, 30.0f},
        {"field ignores negative y", f(field->getIgnoreNegativeY()), 1.0f},
        {"field ignores negative x", f(field->getIgnoreNegativeX()), 0.0f},
        {"field movement x", field->getMovement().x, 1.0f},
        {"field movement frequency", field->getMovementFrequency(), 4.0f},
        {"plane normal y", plane->getNormal().y, 1.0f},
        {"plane placed through its position", plane->getPlane().d, 5.0f},
        {"plane friction", plane->getFriction(), 0.5f},
        {"plane bouncyness", plane->getBouncyness(), 0.8f},
        {"plane collision type", f(plane->getCollisionType()), f(CT::CT_FLOW)},
        {"plane intersection", f(plane->getIntersectionType()), f(IT::IT_BOX)},
        {"box width", box->getWidth(), 2.0f},
        {"box height", box->getHeight(), 3.0f},
        {"box depth", box->getDepth(), 4.0f},
        {"box inner collision", f(box->isInnerCollision()), 1.0f},
        {"box collision type (none is no word)", f(box->getCollisionType()), f(CT::CT_BOUNCE)},
        {"sphere radius", sphere->getRadius(), 5.0f},
        {"sphere inner collision (yes is not true)", f(sphere->isInnerCollision()), 0.0f},
        {"sphere intersection", f(sphere->getIntersectionType()), f(IT::IT_BOX)},
        {"inter adjustment", inter->getAdjustment(), 2.0f},
        {"inter response", f(inter->getInterParticleCollisionResponse()),
         f(PUParticle3DInterParticleCollider::InterParticleCollisionResponse::IPCR_ANGLE_BASED_VELOCITY)},
        {"inter friction (not its keyword)", inter->getFriction(), 0.0f},
        {"randomiser x", randomiser->getMaxDeviationX(), 1.0f},
        {"randomiser y", randomiser->getMaxDeviationY(), 2.0f},
        {"randomiser z", randomiser->getMaxDeviationZ(), 3.0f},
        {"randomiser time step", randomiser->getTimeStep(), 0.5f},
        {"randomiser direction", f(randomiser->isRandomDirection()), 0.0f},
        {"rotator own speed", f(rotator->useOwnRotationSpeed()), 1.0f},
        {"rotator speed", attributeValue(rotator->getRotationSpeed()), 3.0f},
        {"rotator axis z", rotator->getRotationAxis().z, 1.0f},
        {"random rotator speed", attributeValue(randomRotator->getRotationSpeed()), 6.0f},
        {"matching radius", matching->getRadius(), 7.0f},
        {"avoidance radius", avoid->getRadius(), 9.0f},
        {"align resize", f(align->isResize()), 1.0f},
        {"path points", f(path->getPath().getNumPoints()), 3.0f},
        {"path third point y", path->getPath().getPoint(2).y, 1.0f},
        {"line deviation", line->getMaxDeviation(), 2.0f},
        {"line time step", line->getTimeStep(), 0.5f},
        {"line end y", line->getEnd().y, 10.0f},
        {"line drift", line->getDrift(), 0.25f},
        {"follower min", follower->getMinDistance(), 1.0f},
        {"follower max", follower->getMaxDistance(), 6.0f},
        {"animator time step", animator->getAnimationTimeStep(), 0.5f},
        {"animator start (low 16 bits of 65538)", f(animator->getTextureCoordsStart()), 2.0f},
        {"animator end", f(animator->getTextureCoordsEnd()), 5.0f},
        {"animator type (sideways is no word)", f(animator->getTextureAnimationType()),
         f(PUTextureAnimator::TAT_UP_DOWN)},
        {"animator start random", f(animator->isStartRandom()), 0.0f},
        {"colour entries (3 and 6 values add none)", f(colour->getTimeAndColour().size()), 2.0f},
        {"colour at 0: red", colour->getTimeAndColour().at(0.0f).x, 1.0f},
        {"colour at 0: alpha of four values", colour->getTimeAndColour().at(0.0f).w, 0.0f},
        {"colour at 0.5: green", colour->getTimeAndColour().at(0.5f).y, 1.0f},
        {"colour at 0.5: alpha", colour->getTimeAndColour().at(0.5f).w, 1.0f},
        {"colour operation", f(colour->getColourOperation()), f(PUColorAffector::CAO_MULTIPLY)},
        {"texture rotator own speed", f(texRot->useOwnRotationSpeed()), 1.0f},
        {"texture rotator rotation", attributeValue(texRot->getRotation()), 0.5f},
        {"texture rotator random speed", attributeValue(texRot->getRotationSpeed()), 2.0f},
        {"scale velocity", attributeValue(scaleVel->getDynScaleVelocity()), 2.0f},
        {"scale velocity since start", f(scaleVel->isSinceStartSystem()), 1.0f},
        {"scale velocity stop at flip", f(scaleVel->isStopAtFlip()), 1.0f},
        {"scale xyz", attributeValue(scale->getDynScaleXYZ()), 2.0f},
        {"scale x", attributeValue(scale->getDynScaleX()), 3.0f},
        {"scale y curve at 0.5", attributeValue(scale->getDynScaleY(), 0.5f), 5.0f},
        {"scale z default", attributeValue(scale->getDynScaleZ()), 1.0f},
        {"scale since start", f(scale->isSinceStartSystem()), 1.0f},
    };
    // A small tolerance covers decimals such as -9.8 and the interpolated curve. The checks do not
    // stop at a failure, so one run lists all settings that are wrong.
    for (const Row& row : rows)
        EXPECT_NEAR(row.actual, row.expected, 1e-5f) << row.what;
    // The flock affector is checked through its type string, which has no place among the float
    // rows.
    EXPECT_EQ(flock->getAffectorType(), "FlockCentering");

    // Reading the script generated no field; preparing hands the stored settings to it.
    EXPECT_EQ(field->getForceField().getCalculation(), nullptr);
    // Starting and then updating by zero seconds takes the technique through its preparation
    // without moving time on. The field's calculation is null before this point and must exist
    // after it.
    system->startParticleSystem();
    tech->update(0.0f);
    // Has to stop the test on null, since the next two lines read through the pointer.
    ASSERT_NE(field->getForceField().getCalculation(), nullptr);
    // The calculation must hold the script's own 4 octaves, not the 2 that a field has when its
    // script sets none.
    EXPECT_EQ(field->getForceField().getCalculation()->getOctaves(), 4);
    EXPECT_EQ(field->getForceField().getCalculation()->getWorldSize(), Vec3(10.0f, 20.0f, 30.0f));
    // Every configured affector then works on live particles.
    for (int frame = 0; frame < 10; ++frame)
        tech->update(0.05f);
    // Ten steps of 0.05 make half a second; at 50 particles per second that is about 25, under the
    // quota of 40, and a lifetime of 2 seconds keeps them from ageing out. Asking just for more
    // than zero keeps the check free of emission rounding.
    EXPECT_GT(tech->getAliveParticleCount(), 0);
}

// Properties that must not be taken: values that do not read (nan, inf, words, out of
// range), a wrong number of values, counts out of bounds. Each row is a one-affector script;
// the getter shows the value left by the script.
TEST_F(AffectorTranslators, ValuesThatDoNotFitLeaveTheDefault) {
    // One script and one value read back from it. The expected number is the affector's default
    // where the script's value is refused, and the value itself in the few rows that show what is
    // still accepted.
    struct Case {
        const char* type;
        // Pasted by one() into the affector's block; rows with an attribute block carry its line
        // breaks and braces in the string.
        const char* lines;
        // A std::function, because the lambdas below have a closure type each and could not share
        // an array otherwise.
        std::function<float(PUAffector*)> get;
        float expected;
    };
    // These getters use static_cast, which checks nothing, so the type word of a row must name the
    // class its getter expects. For octaves, 70000 keeps its low 16 bits, 70000 - 65536 = 4464,
    // while -1 does not turn into 65535 but leaves the default 2.
    auto octaves = [](PUAffector* a) {
        return static_cast<float>(static_cast<PUForceFieldAffector*>(a)->getOctaves());
    };
    // The rows for this getter mark the accepted range from both sides: 128 is taken, while 129
    // and 0 leave 64. The number 4294967295 is what -1 becomes in 32 unsigned bits, and both
    // spellings are refused alike.
    auto fieldSize = [](PUAffector* a) {
        return static_cast<float>(static_cast<PUForceFieldAffector*>(a)->getForceFieldSize());
    };
    auto gravity = [](PUAffector* a) { return static_cast<PUGravityAffector*>(a)->getGravity(); };
    auto jet = [](PUAffector* a) {
        return attributeValue(static_cast<PUJetAffector*>(a)->getDynAcceleration());
    };
    // Gives -1 when the acceleration is not a random attribute. The rows expect 3 and 0, so a
    // block that was dropped as a whole cannot pass for one whose min was merely refused.
    auto jetMin = [](PUAffector* a) {
        auto* random =
            dynamic_cast<PUDynamicAttributeRandom*>(static_cast<PUJetAffector*>(a)->getDynAcceleration());
        return random ? random->getMin() : -1.0f;
    };
    auto randomiserStep = [](PUAffector* a) { return static_cast<PURandomiser*>(a)->getTimeStep(); };
    auto lineStep = [](PUAffector* a) { return static_cast<PULineAffector*>(a)->getTimeStep(); };
    auto animatorStep = [](PUAffector* a) {
        return static_cast<PUTextureAnimator*>(a)->getAnimationTimeStep();
    };
    // With -1 in the script the expected result is 0: the negative number must not wrap into a
    // large unsigned coordinate.
    auto animatorEnd = [](PUAffector* a) {
        return static_cast<float>(static_cast<PUTextureAnimator*>(a)->getTextureCoordsEnd());
    };
    // Reading x alone is enough to catch a partial write. The rows begin with 4, so if a line with
    // two or four values were taken in part, x would be 4 and not 0.
    auto force = [](PUAffector* a) { return static_cast<PULinearForceAffector*>(a)->getForceVector().x; };
    auto colours = [](PUAffector* a) {
        return static_cast<float>(static_cast<PUColorAffector*>(a)->getTimeAndColour().size());
    };
    // An empty map gives -1, which tells "no entry was added" from "an entry was added at time 0".
    // The rows using it hold one time_colour line, so the first entry is that line's.
    auto firstColourTime = [](PUAffector* a) {
        const auto& map = static_cast<PUColorAffector*>(a)->getTimeAndColour();
        return map.empty() ? -1.0f : map.begin()->first;
    };
    // Green is the second colour component. In "0.5 1 lots 0" the time is 0.5, red is 1 and green
    // is the word that does not read, so the entry exists and its green stays 0. An absent entry
    // would give -1.
    auto firstColourGreen = [](PUAffector* a) {
        const auto& map = static_cast<PUColorAffector*>(a)->getTimeAndColour();
        return map.empty() ? -1.0f : map.begin()->second.y;
    };
    auto scaleVelocity = [](PUAffector* a) {
        return attributeValue(static_cast<PUScaleVelocityAffector*>(a)->getDynScaleVelocity());
    };
    // Refusal works on two levels here. A wrong number of values drops the whole line, so "gravity
    // 2 3" leaves 1 and does not take the 2. A single bad number inside an attribute block drops
    // that line alone: after "min nan" the later "min 3" still counts, and with "min -inf" the min
    // stays 0 though the max is read.
    const Case cases[] = {
        // Counts: 16 bits kept for octaves as the format has it; a size is checked before use.
        {"ForceField", "octaves 3", octaves, 3.0f},
        {"ForceField", "octaves 70000", octaves, 4464.0f},
        {"ForceField", "octaves -1", octaves, 2.0f},
        {"ForceField", "forcefield_size 128", fieldSize, 128.0f},
        {"ForceField", "forcefield_size -1", fieldSize, 64.0f},
        {"ForceField", "forcefield_size 4294967295", fieldSize, 64.0f},
        {"ForceField", "forcefield_size 129", fieldSize, 64.0f},
        {"ForceField", "forcefield_size 0", fieldSize, 64.0f},
        {"TextureAnimator", "texture_coords_end -1", animatorEnd, 0.0f},
        // Rates and steps: nan, inf and out-of-range numbers never arrive.
        {"Gravity", "gravity inf", gravity, 1.0f},
        {"Gravity", "gravity 1e99", gravity, 1.0f},
        {"Gravity", "gravity -2.00000000000000000", gravity, -2.0f},  // a long word: nothing read before it
        {"Jet", "acceleration nan", jet, 1.0f},
        {"Jet", "acceleration dyn_random\n{\nmin nan\nmax 4\nmin 3\n}", jetMin, 3.0f},
        {"Jet", "acceleration dyn_random\n{\nmin -inf\nmax 4\n}", jetMin, 0.0f},
        {"Randomiser", "time_step nan", randomiserStep, 0.0f},
        {"Line", "time_step -inf", lineStep, 0.1f},
        {"TextureAnimator", "time_step_animation NaN", animatorStep, 0.0f},
        {"ScaleVelocity", "velocity_scale infinity", scaleVelocity, 1.0f},
        // Values past the property's own are never read, whatever follows in the block.
        {"Gravity", "gravity", gravity, 1.0f},
        {"Gravity", "gravity 2 3", gravity, 1.0f},
        {"LinearForce", "force_vector 4 2", force, 0.0f},
        {"LinearForce", "force_vector 4 2 1 0", force, 0.0f},
        {"Colour", "time_colour 0.5 1 0", colours, 0.0f},
        {"Colour", "time_colour", colours, 0.0f},
        // A time that is no number puts the entry at 0; a colour value that is none leaves 0.
        {"Colour", "time_colour soon 0 1 0 1", firstColourTime, 0.0f},
        {"Colour", "time_colour nan 0 1 0 1", firstColourTime, 0.0f},
        {"Colour", "time_colour 0.5 1 lots 0", firstColourGreen, 0.0f},
    };
    // A fresh script is compiled and translated for each row, so no value can carry over from the
    // row before.
    for (const Case& c : cases) {
        PUAffector* affector = one(c.type, c.lines);
        // Stops the whole test on null because the getter would dereference it. The message names
        // the row, as the loop gives no other clue.
        ASSERT_NE(affector, nullptr) << c.type << ": " << c.lines;
        // Exact equality is fine here: the results are stored defaults or numbers read straight
        // from the script, with no arithmetic in between.
        EXPECT_EQ(c.get(affector), c.expected) << c.type << ": " << c.lines;
        // Releases the row's system, so the table does not pile up systems until TearDown. The
        // affector pointer is dead after this line, which is why the getter has to run first.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// Puts the same property name into two affector types. The vortex must take the block as its own
// speed, and the jet's acceleration must stay untouched by it.
TEST_F(AffectorTranslators, AttributeBlocksStayWithTheirType) {
    // "rotation_speed" blocks belong to rotators and vortices; in a jet it is no attribute of
    // the jet's and goes on to the translate manager, which has no translator for it.
    PUParticleSystem3D* tech = techniqueOf(translate(R"(system S
{
    technique
    {
        affector Jet J
        {
            rotation_speed dyn_random
            {
                min 8
                max 8
            }
        }
        affector Vortex V
        {
            rotation_speed dyn_curved_linear
            {
                control_point 0 0
                control_point 1 4
            }
        }
    }
}
)"));
    // The script names no technique, so it is reached as the first child.
    ASSERT_NE(tech, nullptr);
    auto* jet = find<PUJetAffector>(tech, "J");
    auto* vortex = find<PUVortexAffector>(tech, "V");
    ASSERT_NE(jet, nullptr);
    ASSERT_NE(vortex, nullptr);
    // The default is 1, while the stray block could give nothing but 8, so a leak into the
    // acceleration would be plain to see.
    EXPECT_EQ(attributeValue(jet->getDynAcceleration()), 1.0f);
    // The curve goes from 0 at 0 to 4 at 1, so halfway it gives 2. Reading at 0.5 also shows that
    // both control points arrived.
    EXPECT_EQ(attributeValue(vortex->getRotationSpeed(), 0.5f), 2.0f);
}

// Writes five points more than the limit, with each point's x equal to its index, so the points
// that were kept can be told by their x.
TEST_F(AffectorTranslators, APathTakesAtMostItsPointLimit) {
    std::string lines;
    for (unsigned int i = 0; i < PUPathFollowerTranslator::kMaxPathPoints + 5; ++i)
        lines += "path_follower_point " + std::to_string(i) + " 0 0\n";
    // A null from one() passes through dynamic_cast as null, so the next line covers a failed
    // script and a wrong type together.
    auto* path = dynamic_cast<PUPathFollower*>(one("PathFollower", lines));
    ASSERT_NE(path, nullptr);
    // Has to hold before the last point is read, because that index exists only when the path is
    // full.
    ASSERT_EQ(path->getPath().getNumPoints(), PUPathFollowerTranslator::kMaxPathPoints);
    // The last kept point has x = limit - 1. The first points written therefore stay and the later
    // ones are dropped; if newer points replaced older ones, x would be higher.
    EXPECT_EQ(path->getPath().getPoint(PUPathFollowerTranslator::kMaxPathPoints - 1).x,
              static_cast<float>(PUPathFollowerTranslator::kMaxPathPoints - 1));
}

// A type translator writes only into an affector of its own class, found through a parent
// context of the affector kind; anything else is refused, never cast.
TEST_F(AffectorTranslators, ATranslatorsTargetIsTyped) {
    // Drives the translators by hand. The nodes come from the compiler, but the manager does not
    // run, so the parent node carries exactly the context that the test sets.
    PUScriptCompiler compiler;
    bool first = false;
    const PUAbstractNodeList* nodes = compiler.compileText(
        "affector Gravity\n{\ngravity 3\nacceleration dyn_random\n{\nmin 2\nmax 2\n}\n}\n", "typed.pu",
        first);
    ASSERT_NE(nodes, nullptr);
    // The script has one top-level object, the affector block, which is what the unchecked cast
    // relies on. Its children follow the text: first the gravity line, then the acceleration
    // block.
    auto* object = static_cast<PUObjectAbstractNode*>((*nodes)[0].get());
    PUAbstractNode* gravityLine = object->children[0].get();
    PUAbstractNode* accelerationBlock = object->children[1].get();

    PUGravityAffectorTranslator gravityTranslator;
    PUJetAffectorTranslator jetTranslator;
    // The node reads well and the keyword fits, so the refusal can only come from the parent's
    // empty context.
    EXPECT_FALSE(gravityTranslator.translateChildProperty(&compiler, gravityLine));  // no context at all

    PUJetAffector* jet = PUJetAffector::create();
    // The jet is handed over as PUAffector*, the base class that goes with the Affector kind. The
    // translator therefore has to find out the concrete class by itself.
    object->context.set(PUContextKind::Affector, static_cast<PUAffector*>(jet));
    EXPECT_FALSE(gravityTranslator.translateChildProperty(&compiler, gravityLine));  // a jet is no gravity
    // The same context that the gravity translator refused serves the jet translator, so the
    // refusal above was about the class and not about a broken context.
    EXPECT_TRUE(jetTranslator.translateChildObject(&compiler, accelerationBlock));
    EXPECT_EQ(attributeValue(jet->getDynAcceleration()), 2.0f);

    // Now the kind itself is wrong. The jet translator must turn the block away on the strength of
    // the kind, since the stored pointer is no affector.
    PUPointEmitter* emitter = PUPointEmitter::create();
    object->context.set(PUContextKind::Emitter, static_cast<PUEmitter*>(emitter));
    EXPECT_FALSE(jetTranslator.translateChildObject(&compiler, accelerationBlock));  // an emitter's block

    // With a gravity affector in place the line refused twice above is accepted, and its value 3
    // arrives.
    PUGravityAffector* gravity = PUGravityAffector::create();
    object->context.set(PUContextKind::Affector, static_cast<PUAffector*>(gravity));
    EXPECT_TRUE(gravityTranslator.translateChildProperty(&compiler, gravityLine));
    EXPECT_EQ(gravity->getGravity(), 3.0f);
    // The shared force translator does not know the gravity keyword; taking it is left to the
    // gravity translator, even when the target is a gravity affector.
    EXPECT_FALSE(PUBaseForceAffectorTranslator().translateChildProperty(&compiler, gravityLine));
    // Drops the link to the gravity affector, so the node keeps no pointer to an object the test
    // is finished with.
    object->context.clear();
}

}  // namespace
}  // namespace engine::testing
