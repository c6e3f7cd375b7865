/*
 * Checks the particle script layer from the single value readers up to whole effects. The plain
 * tests pass hand-made nodes, or text compiled by PUScriptCompiler, straight to the translators.
 * The ScriptEffects tests write scripts and materials into a temporary folder, build
 * PUParticleSystem3D trees from them and read the settings back through getters. The material
 * cache, the translate manager and the autorelease pool are shared singletons, so that fixture
 * clears state in TearDown. The script layer has to be registered before an effect is created,
 * which a static initialiser does here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/PUChainRenders.h"
#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUDynamicAttribute.h"
#include "engine/particles3d/PUEmitter.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PUShapeEmitters.h"
#include "engine/particles3d/PUSlaveEmitter.h"
#include "engine/particles3d/script/PUAffectorTranslator.h"
#include "engine/particles3d/script/PUEmitterTranslator.h"
#include "engine/particles3d/script/PUMaterialCache.h"
#include "engine/particles3d/script/PURendererTranslator.h"
#include "engine/particles3d/script/PUScriptTranslator.h"
#include "engine/scene/Director.h"
#include "tests/engine/platform/TempFolders.h"

namespace engine::testing {
namespace {

// Effects are made from script files through the script layer.
[[maybe_unused]] const bool kTranslatorScripts = (registerPUScriptLayer(), true);

// Makes a value node without a parent, so a reader can be tried on one word without compiling a
// script.
PUAtomAbstractNode atom(const std::string& value) {
    PUAtomAbstractNode node(nullptr);
    node.value = value;
    return node;
}

// The readers return false when a word does not fit. The float and unsigned checks also pin that a
// refused word leaves the output as it was, so a default stored there beforehand survives.
TEST(ScriptReaders, ReadNumbersWordsAndVectors) {
    // Starts away from the expected result, so a reader that returns true without writing would be
    // noticed.
    float f = -7.0f;
    // The number is taken from the front of the word and the rest is dropped: "12abc" gives 12.
    EXPECT_TRUE(PUScriptTranslator::getFloat(atom("12abc"), &f));
    EXPECT_FLOAT_EQ(f, 12.0f);
    // Leading spaces and an exponent are accepted: -2.5e1 is -25.
    EXPECT_TRUE(PUScriptTranslator::getFloat(atom("  -2.5e1"), &f));
    EXPECT_FLOAT_EQ(f, -25.0f);
    EXPECT_TRUE(PUScriptTranslator::getFloat(atom("0,5"), &f));  // no locale decimal comma
    EXPECT_FLOAT_EQ(f, 0.0f);
    // Refused are words with no number at the front, the special float names, a doubled sign and a
    // number beyond the float range (1e99, where a float ends near 3.4e38). f is set to 3 again
    // for each word, so a write on failure would show.
    for (const char* bad : {"", "x1", "nan", "inf", "-infinity", "1e99", "+-1"}) {
        f = 3.0f;
        EXPECT_FALSE(PUScriptTranslator::getFloat(atom(bad), &f)) << bad;
        EXPECT_FLOAT_EQ(f, 3.0f) << bad;
    }
    int i = 0;
    EXPECT_TRUE(PUScriptTranslator::getInt(atom("-4x"), &i));
    EXPECT_EQ(i, -4);
    // The value is above 2147483647, the largest 32-bit int, and is refused instead of being cut
    // down.
    EXPECT_FALSE(PUScriptTranslator::getInt(atom("99999999999"), &i));
    unsigned int u = 5;
    EXPECT_FALSE(PUScriptTranslator::getUInt(atom("-1"), &u));  // no wrap to a huge count
    EXPECT_EQ(u, 5u);
    // 4294967295 is 2^32 - 1, the largest 32-bit unsigned value. One more must fail; wrapping
    // would turn it into 0.
    EXPECT_TRUE(PUScriptTranslator::getUInt(atom("4294967295"), &u));
    EXPECT_EQ(u, 4294967295u);
    EXPECT_FALSE(PUScriptTranslator::getUInt(atom("4294967296"), &u));
    // These words are read successfully but mean false, because the match is on the exact
    // lower-case "true". A script line such as "enabled yes" therefore switches a thing off. b
    // starts as true so that false has to be written.
    for (const char* word : {"True", "1", "yes", "false"}) {
        bool b = true;
        EXPECT_TRUE(PUScriptTranslator::getBoolean(atom(word), &b));
        EXPECT_FALSE(b) << word;
    }
    bool b = false;
    EXPECT_TRUE(PUScriptTranslator::getBoolean(atom("true"), &b));
    EXPECT_TRUE(b);

    PUPropertyAbstractNode prop(nullptr);
    // The property owns its values through unique_ptr, and each value has the property as its
    // parent. The four numbers 1 to 4 differ, so a mixed-up component order would show below.
    for (const char* v : {"1", "2", "3", "4"}) {
        auto value = std::make_unique<PUAtomAbstractNode>(&prop);
        value->value = v;
        prop.values.push_back(std::move(value));
    }
    Quaternion q;
    // Quaternions are written w first: 1 goes to w and 4 to z.
    EXPECT_TRUE(PUScriptTranslator::getQuaternion(prop.values.begin(), prop.values.end(), &q));
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.z, 4.0f);
    Vec3 v3;
    // The vector reader takes the first three values and ignores the fourth. With a range of two
    // values it fails.
    EXPECT_TRUE(PUScriptTranslator::getVector3(prop.values.begin(), prop.values.end(), &v3));
    EXPECT_EQ(v3.z, 3.0f);
    EXPECT_FALSE(PUScriptTranslator::getVector3(prop.values.begin(), prop.values.begin() + 2, &v3));
    // Validation is stricter about the count than the readers: four numbers pass as a colour or a
    // quaternion but not as a three-number vector, although getVector3 has just read one from
    // them.
    EXPECT_TRUE(PUScriptTranslator::validateProperty(nullptr, prop, "", VAL_COLOUR));
    EXPECT_FALSE(PUScriptTranslator::validateProperty(nullptr, prop, "", VAL_STRING));
    EXPECT_TRUE(PUScriptTranslator::validateProperty(nullptr, prop, "", VAL_QUATERNION));
    EXPECT_FALSE(PUScriptTranslator::validateProperty(nullptr, prop, "", VAL_VECTOR3));
    PUPropertyAbstractNode empty(nullptr);
    // The count check is no demand for an exact number, since no values pass against 1. A check
    // for a bool does need a value.
    EXPECT_TRUE(PUScriptTranslator::validatePropertyValueCount(nullptr, empty, "", 1));
    EXPECT_FALSE(PUScriptTranslator::validateProperty(nullptr, empty, "", VAL_BOOL));
}

// The manager chooses a translator by the object's kind together with its parent's kind. Null
// means that the object is not allowed where it stands.
TEST(ScriptRouting, ObjectsGoToTheTranslatorOfTheirKindAndParent) {
    PUScriptCompiler compiler;
    bool first = false;
    // System s holds technique t, emitter Point and alias a, in that order. Technique t holds
    // emitter Box, which holds technique x, and alias a holds a technique and another Box. The
    // child indexes below rely on this order.
    const PUAbstractNodeList* nodes = compiler.compileText(
        "system s {\n technique t {\n emitter Box {\n technique x {\n}\n}\n}\n"
        "emitter Point {\n}\nalias a {\n technique {\n}\n emitter Box {\n}\n}\n}\n",
        "route.pu", first);
    ASSERT_NE(nodes, nullptr);
    auto* system = static_cast<PUObjectAbstractNode*>((*nodes)[0].get());
    auto* technique = static_cast<PUObjectAbstractNode*>(system->children[0].get());
    auto* emitter = static_cast<PUObjectAbstractNode*>(technique->children[0].get());
    auto* nested = emitter->children[0].get();
    auto* stray = system->children[1].get();
    auto* alias = static_cast<PUObjectAbstractNode*>(system->children[2].get());
    PUTranslateManager* manager = PUTranslateManager::getInstance();
    EXPECT_TRUE(manager->getTranslator(system)->isParticleSystemTranslator());
    EXPECT_NE(dynamic_cast<PUTechniqueTranslator*>(manager->getTranslator(technique)), nullptr);
    EXPECT_NE(dynamic_cast<PUEmitterTranslator*>(manager->getTranslator(emitter)), nullptr);
    EXPECT_EQ(manager->getTranslator(nested), nullptr);  // a technique inside an emitter
    EXPECT_EQ(manager->getTranslator(stray), nullptr);   // an emitter directly in a system
    EXPECT_EQ(manager->getTranslator(alias), nullptr);
    // The alias has no translator of its own, yet a technique and an emitter directly inside it
    // both get one, although an emitter directly in a system does not.
    EXPECT_NE(manager->getTranslator(alias->children[0].get()), nullptr);
    EXPECT_NE(manager->getTranslator(alias->children[1].get()), nullptr);
}

// Adds the clean-up of the engine's shared state to the temporary folders, so that an effect or
// material from one test cannot turn up in the next.
class ScriptEffects : public TempFolders {
  protected:
    // The order matters: autoreleased objects are let go while the Director still exists, and the
    // base class has its turn last.
    void TearDown() override {
        PUMaterialCache::Instance()->reset();
        PUParticleSystem3D::resetLoadedMaterialFolders();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        Director::destroyInstance();
        TempFolders::TearDown();
    }
};

TEST_F(ScriptEffects, MaterialFoldersFillTheCacheOncePerFile) {
    // Fire sets most of the properties, Plain has an empty body, and Blend mixes good values with
    // ones that do not fit. The word "stray" between two blocks must not stop the blocks after it
    // from being read.
    put("fx/materials/a.material",
        "material Fire\n{\n technique\n {\n  pass\n  {\n   scene_blend add\n"
        "   depth_write off\n   specular 0.5 0.5 0.5 1 20\n   ambient 0.2 0.2 0.2\n"
        "   texture_unit\n   {\n    texture flame.png\n    tex_address_mode repeat\n   }\n"
        "  }\n }\n}\nstray\nmaterial Plain\n{\n}\n"
        "material Blend\n{\n technique\n {\n  pass\n  {\n   scene_blend src_colour one\n"
        "   specular 1 1\n   depth_write maybe\n  }\n }\n}\n");
    // This one lies in a subfolder and has an upper-case extension. Finding Pair later shows that
    // the search goes down into folders and ignores the case of the extension.
    put("fx/materials/sub/b.MATERIAL",
        "material Pair\n{\n technique\n {\n  pass\n  {\n   scene_blend one zero\n  }\n }\n}\n");
    put("fx/materials/c.mat", "material Skipped\n{\n}\n");
    put("fx/materials/material.txt", "material Skipped2\n{\n}\n");
    // The link offers the subfolder a second time under another path, and the count below has to
    // hold with it in place.
    std::filesystem::create_directory_symlink(bundle_ + "/fx/materials/sub", bundle_ + "/fx/materials/link");
    PUMaterialCache* cache = PUMaterialCache::Instance();
    // A false result does not mean that nothing was loaded: the four materials Fire, Plain, Blend
    // and Pair are in the cache all the same. The two files with other extensions add nothing.
    EXPECT_FALSE(cache->loadMaterialsFromFolder(bundle_ + "/fx/materials"));
    EXPECT_EQ(cache->size(), 4u);
    EXPECT_EQ(cache->getMaterial("Skipped"), nullptr);

    const PUMaterial* fire = cache->getMaterial("Fire");
    ASSERT_NE(fire, nullptr);
    // The single word "add" stands for the pair GL_ONE, GL_ONE.
    EXPECT_EQ(fire->blendFunc.src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(fire->blendFunc.dst, static_cast<GLenum>(GL_ONE));
    EXPECT_FALSE(fire->depthWrite);
    EXPECT_TRUE(fire->depthTest);
    // Of five specular numbers the first four are the colour, here with w 1, and the fifth is the
    // shininess, 20.
    EXPECT_EQ(fire->specularColor.w, 1.0f);
    EXPECT_EQ(fire->shininess, 20.0f);
    EXPECT_EQ(fire->ambientColor.x, 1.0f);  // three numbers change nothing
    EXPECT_EQ(fire->textureFile, "flame.png");
    EXPECT_EQ(fire->wrapMode, static_cast<GLenum>(GL_REPEAT));

    // An empty block still makes a material. It keeps the defaults: GL_ONE with GL_ZERO, which
    // draws over what is there without blending, and no texture.
    const PUMaterial* plain = cache->getMaterial("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->blendFunc.src, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(plain->blendFunc.dst, static_cast<GLenum>(GL_ZERO));
    EXPECT_TRUE(plain->textureFile.empty());

    const PUMaterial* blend = cache->getMaterial("Blend");
    ASSERT_NE(blend, nullptr);
    // Two words set source and destination separately, so src_colour and one become GL_SRC_COLOR
    // and GL_ONE.
    EXPECT_EQ(blend->blendFunc.src, static_cast<GLenum>(GL_SRC_COLOR));
    EXPECT_EQ(blend->blendFunc.dst, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(blend->specularColor.x, 1.0f);
    EXPECT_EQ(blend->specularColor.z, 0.0f);
    // "maybe" is neither on nor off, so depth writing keeps its default.
    EXPECT_TRUE(blend->depthWrite);

    const PUMaterial* pair = cache->getMaterial("Pair");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->blendFunc.dst, static_cast<GLenum>(GL_ZERO));

    EXPECT_FALSE(cache->loadMaterialsFromFolder(bundle_ + "/fx/materials"));
    EXPECT_EQ(cache->size(), 4u);  // each file is translated once

    put("other/x.material",
        "material Fire\n{\n technique\n {\n  pass\n  {\n   depth_check off\n"
        "  }\n }\n}\n");
    // Loading succeeds although Fire is already known. The later block's "depth_check off" has no
    // effect on the cached material.
    EXPECT_TRUE(cache->loadMaterials(bundle_ + "/other/x.material"));
    EXPECT_TRUE(cache->getMaterial("Fire")->depthTest);  // the first name wins
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

// A translator used on its own, with no cache set on it, must leave the node's context empty, so
// nothing later can take a material from it.
TEST_F(ScriptEffects, MaterialBlocksWithoutACacheAreRefused) {
    PUScriptCompiler compiler;
    bool first = false;
    const PUAbstractNodeList* nodes = compiler.compileText("material M\n{\n}\n", "m.material", first);
    ASSERT_NE(nodes, nullptr);
    GEPUMaterialTranslator translator;
    translator.translate(&compiler, (*nodes)[0].get());
    EXPECT_EQ((*nodes)[0]->context.kind, PUContextKind::None);
}

// Mixes settings that fit with ones that must be refused, so the test can tell a stored value from
// a kept default. Among the latter are quotas out of range, a colour of three numbers, an angle of
// nan, an emits line without values and an unknown emitter type. The Slave names its master Core,
// which stands in the other technique.
const char* kEffect = R"(system Demo
{
    scale 2 2 2
    keep_local true
    technique Flames
    {
        visual_particle_quota 20
        emitted_emitter_quota 4294967295
        emitted_technique_quota -1
        material Fire
        default_particle_width 3
        emitter Box Core
        {
            box_width 4
            emission_rate 30
            time_to_live dyn_random
            {
                min 1
                max 5
            }
            velocity dyn_curved_linear
            {
                control_point 1 10
                control_point 0 0
            }
            texture_coords 65537
            colour 1 0 0
            emits emitter_particle Sparks
            enabled yes
            angle nan
        }
        emitter Circle
        {
            angle 30
            circle_em_normal 0 0 1
            emits
        }
        emitter Position
        {
            add_position 1 0 0
            add_position 2 0 0
            add_position 3 0 0
        }
        emitter Unknown Nothing
        {
            emission_rate 10
        }
    }
    technique
    {
        material Nowhere
        emitter Slave
        {
            master_emitter_name Core
            colour 0 1 0 1
        }
    }
}
)";

TEST_F(ScriptEffects, AScriptBuildsItsTechniquesAndEmitters) {
    put("fx/materials/fire.material",
        "material Fire\n{\n technique\n {\n  pass\n  {\n   scene_blend add\n  }\n }\n}\n");
    // The test does not load the materials itself. Creating the system from fx/scripts has to find
    // Fire in the neighbouring fx/materials folder, which the GL_ONE check on the blend function
    // confirms.
    const std::string path = put("fx/scripts/demo.pu", kEffect);
    for (int round = 0; round < 2; ++round) {  // the cached nodes translate again the same way
        PUParticleSystem3D* system = PUParticleSystem3D::create(path);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->getName(), "Demo");
        EXPECT_EQ(system->getScaleX(), 2.0f);
        // The children of the system are its techniques in script order, so index 0 is Flames and
        // index 1 the one without a name.
        ASSERT_EQ(system->getChildrenCount(), 2);
        auto* flames = static_cast<PUParticleSystem3D*>(system->getChildren().at(0));
        auto* second = static_cast<PUParticleSystem3D*>(system->getChildren().at(1));
        EXPECT_EQ(flames->getName(), "Flames");
        EXPECT_EQ(flames->getParticleQuota(), 20u);
        // 4294967295 can be read as an unsigned int, so the quota must have a lower limit of its
        // own. The -1 already fails in the unsigned reader. Both quotas stay at their defaults, 50
        // and 10.
        EXPECT_EQ(flames->getEmittedEmitterQuota(), 50u);  // too large: refused
        EXPECT_EQ(flames->getEmittedSystemQuota(), 10u);   // negative: refused
        EXPECT_EQ(flames->getMaterialName(), "Fire");
        EXPECT_EQ(flames->getBlendFunc().dst, static_cast<GLenum>(GL_ONE));
        EXPECT_EQ(second->getMaterialName(), "Nowhere");
        // An unknown material name is still stored, but the blend function stays at its default.
        EXPECT_EQ(second->getBlendFunc().dst, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));

        ASSERT_EQ(flames->getEmitters().size(), 3u);  // the unknown type makes nothing
        PUEmitter* core = flames->getEmitters().at(0);
        EXPECT_EQ(core->getName(), "Core");
        EXPECT_EQ(static_cast<GEPUBoxEmitter*>(core)->getWidth(), 4.0f);
        EXPECT_EQ(core->getDynEmissionRate()->getValue(), 30.0f);
        // The cast yields null for another kind of attribute, so it proves that the dyn_random
        // block was used and not a plain number.
        auto* ttl = dynamic_cast<PUDynamicAttributeRandom*>(core->getDynTotalTimeToLive());
        ASSERT_NE(ttl, nullptr);
        EXPECT_EQ(ttl->getMin(), 1.0f);
        EXPECT_EQ(ttl->getMax(), 5.0f);
        // The index is kept in 16 bits: 65537 - 65536 = 1.
        EXPECT_EQ(core->getParticleTextureCoords(), 1);
        EXPECT_EQ(core->getParticleColour().y, 1.0f);  // three numbers: left as it was
        EXPECT_EQ(core->getEmitsType(), 2);
        EXPECT_EQ(core->getEmitsName(), "Sparks");
        // "enabled yes" is read as false, as with the other booleans.
        EXPECT_FALSE(core->isEnabled());

        auto* circle = static_cast<PUCircleEmitter*>(flames->getEmitters().at(1));
        EXPECT_EQ(circle->getNormal().z, 1.0f);
        EXPECT_EQ(circle->getEmitsType(), 0);
        auto* position = static_cast<PUPositionEmitter*>(flames->getEmitters().at(2));
        // Repeated add_position lines add up instead of replacing each other, and they keep their
        // order: index 2 holds the third line, with x 3.
        ASSERT_EQ(position->getPositions().size(), 3u);
        EXPECT_EQ(position->getPositions()[2].x, 3.0f);

        ASSERT_EQ(second->getEmitters().size(), 1u);
        auto* slave = static_cast<PUSlaveEmitter*>(second->getEmitters().at(0));
        // The master is kept as a name, so the script can refer to an emitter of another
        // technique.
        EXPECT_EQ(slave->getMasterEmitterName(), "Core");
        EXPECT_EQ(slave->getParticleColour().y, 1.0f);
        // Releases this round's autoreleased system. The pointers taken above must not be used
        // after this, and the next round builds a new tree.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// The Line and SphereSurface emitters' own properties and the settings every emitter reads:
// orientation written w first, direction, auto direction, forced emission, and the colour and
// texture-coordinate ranges (seen on an emitted particle).
TEST_F(ScriptEffects, LineAndSphereSurfaceEmittersAndTheCommonSettings) {
    // Both ends of each range are equal, so a random pick between them has one possible result and
    // the emitted particle can be compared exactly. An emission rate of 0 keeps the emitters from
    // adding particles of their own.
    const std::string path = put("fx/scripts/shapes.pu", R"(system Shapes
{
    technique
    {
        emitter Line L
        {
            emission_rate 0
            line_em_end 4 5 6
            line_em_max_increment 3
            line_em_min_increment 1
            line_em_max_deviation 0.5
            orientation 0.5 0.1 0.2 0.3
            direction 0 1 0
            auto_direction true
            force_emission true
            start_colour_range 0 0.5 1 1
            end_colour_range 0 0.5 1 1
            start_texture_coords_range 5
            end_texture_coords_range 5
        }
        emitter SphereSurface S
        {
            emission_rate 0
            sphere_surface_em_radius 7
        }
    }
}
)");
    PUParticleSystem3D* system = PUParticleSystem3D::create(path);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->getChildrenCount(), 1);
    auto* tech = static_cast<PUParticleSystem3D*>(system->getChildren().at(0));
    ASSERT_EQ(tech->getEmitters().size(), 2u);
    auto* line = dynamic_cast<PULineEmitter*>(tech->getEmitters().at(0));
    auto* sphere = dynamic_cast<PUSphereSurfaceEmitter*>(tech->getEmitters().at(1));
    ASSERT_TRUE(line && sphere);
    EXPECT_EQ(line->getEnd(), Vec3(4, 5, 6));
    EXPECT_EQ(line->getMaxIncrement(), 3.0f);
    EXPECT_EQ(line->getMinIncrement(), 1.0f);
    EXPECT_EQ(line->getMaxDeviation(), 0.5f);
    EXPECT_EQ(sphere->getRadius(), 7.0f);
    // The four numbers differ, so reading them as x, y, z, w would fail here: the first, 0.5,
    // belongs to w.
    const Quaternion& q = line->getParticleOrientation();
    EXPECT_EQ(q.w, 0.5f);
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.y, 0.2f);
    EXPECT_EQ(q.z, 0.3f);
    EXPECT_EQ(line->getParticleDirectionAsGiven(), Vec3(0, 1, 0));
    EXPECT_TRUE(line->isAutoDirection());
    EXPECT_TRUE(line->isForceEmission());
    // The sphere's block does not mention forced emission, so this is the default and shows that
    // the line's setting stays with the line.
    EXPECT_FALSE(sphere->isForceEmission());

    system->startParticleSystem();
    tech->update(0.0f);
    // With both rates at 0 and an update of 0 seconds, this call accounts for the single particle
    // expected in the pool. The count is asserted first because front() on an empty list is
    // undefined.
    tech->forceEmission(line, 1);
    ASSERT_EQ(tech->getParticlePool().getActiveDataSize(), 1u);
    auto* particle = static_cast<PUParticle3D*>(tech->getParticlePool().getActiveParticleList().front());
    EXPECT_EQ(particle->colour, Vec4(0, 0.5f, 1, 1)) << "a range of one colour";
    EXPECT_EQ(particle->textureCoordsCurrent, 5) << "a range of one index";
    system->stopParticleSystem();
}

// Adds no effect to the base class, so the test sees just the settings that affectors have in
// common.
class PlainAffector : public PUAffector {
  public:
    // The object is autoreleased, so whoever wants to keep it beyond the next clearing of the pool
    // must retain it.
    static PUAffector* create() {
        auto* affector = new PlainAffector();
        affector->autorelease();
        return affector;
    }
};

TEST_F(ScriptEffects, AffectorsTakeTheirCommonSettings) {
    // Has to come before the script is loaded, because the script's type word is looked up among
    // the registered types.
    PUAffectorManager::Instance()->registerType("TestPlain", [] { return PlainAffector::create(); });
    // The first word after "affector" is the type, the second the name, and a third is ignored.
    // The second block leaves out the name and gives "enabled" no value.
    const std::string path = put("fx/scripts/aff.pu", R"(system A
{
    technique
    {
        affector TestPlain Pusher Ignored
        {
            enabled yes
            position 1 2
            mass_affector 3
            exclude_emitter E1 E2 E1
            affect_specialisation special_ttl_decrease
            affect_specialisation Special_default
        }
        affector TestPlain
        {
            position 1 2 3
            enabled
        }
        affector testplain
        {
        }
    }
    affector TestPlain
    {
    }
}
)");
    PUParticleSystem3D* system = PUParticleSystem3D::create(path);
    // The affector written directly in the system adds no child, so the technique is the only one.
    ASSERT_EQ(system->getChildrenCount(), 1);
    auto* technique = static_cast<PUParticleSystem3D*>(system->getChildren().at(0));
    // The technique has three blocks but gets two affectors: type words are matched by case, and
    // "testplain" is not a registered type.
    ASSERT_EQ(technique->getAffectors().size(), 2u);
    auto* first = static_cast<PUAffector*>(technique->getAffectors().at(0));
    EXPECT_EQ(first->getName(), "Pusher");
    EXPECT_EQ(first->getAffectorType(), "TestPlain");
    EXPECT_FALSE(first->isEnabled());
    // E1 is listed twice but stored once, at its first place.
    EXPECT_EQ(first->getExcludedEmitters(), (std::vector<std::string>{"E1", "E2"}));
    // "Special_default" with a capital is not recognised, so it does not undo the value set by the
    // line before.
    EXPECT_EQ(first->getAffectSpecialisation(), PUAffector::AffectSpecialisation::AFSP_TTL_DECREASE);
    auto* second = static_cast<PUAffector*>(technique->getAffectors().at(1));
    EXPECT_TRUE(second->getName().empty());
    // "enabled" without a value changes nothing, and the default is on.
    EXPECT_TRUE(second->isEnabled());
    EXPECT_EQ(second->getPosition(), Vec3(1, 2, 3));
    // Two numbers are too few for a position, so it stays at zero.
    EXPECT_EQ(first->getPosition(), Vec3(0, 0, 0));
}

// The Beam renderer's settings under both keyword spellings, read back from the render: segment
// counts stop at 100, jumping is on only for the word "true", and an unknown texture-coordinate
// direction leaves the default (V).
TEST_F(ScriptEffects, BeamRendererSettingsReachTheRender) {
    const std::string path = put("fx/scripts/beams.pu", R"(system Beams
{
    technique Long
    {
        renderer Beam
        {
            beam_update_interval 0.5
            beam_deviation 7
            number_of_segments 150
            beam_jump_segments true
            beam_texcoord_direction tcd_u
            beam_vertex_colours true
            beam_max_elements 12
        }
    }
    technique Short
    {
        renderer Beam
        {
            update_interval 0.25
            beam_number_segments 3
            beam_jump_segments yes
            beam_texcoord_direction sideways
            use_vertex_colours false
            max_elements 5
        }
    }
}
)");
    PUParticleSystem3D* system = PUParticleSystem3D::create(path);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->getChildrenCount(), 2);
    // One row per technique, in script order. The loop uses the same index for the child and the
    // row.
    struct Expected {
        float interval, deviation;
        size_t segments;
        bool jump;
        PUBillboardChain::TexCoordDirection direction;
        bool vertexColours;
        size_t elements;
    };
    // In the first row 150 segments become 100. In the second, 300 is the default deviation, as
    // Short does not set one, "yes" leaves jumping off, and "sideways" falls back to V.
    const Expected expected[] = {{0.5f, 7.0f, 100, true, PUBillboardChain::TCD_U, true, 12},
                                 {0.25f, 300.0f, 3, false, PUBillboardChain::TCD_V, false, 5}};
    for (int i = 0; i < 2; ++i) {
        // Adds the technique's index to failure messages, since both rounds run the same checks.
        SCOPED_TRACE(i);
        auto* technique = static_cast<PUParticleSystem3D*>(system->getChildren().at(i));
        auto* beam = dynamic_cast<PUBeamRender*>(technique->getRender());
        ASSERT_NE(beam, nullptr);
        const Expected& e = expected[i];
        EXPECT_EQ(beam->getUpdateInterval(), e.interval);
        EXPECT_EQ(beam->getDeviation(), e.deviation);
        EXPECT_EQ(beam->getNumberOfSegments(), e.segments);
        EXPECT_EQ(beam->isJump(), e.jump);
        EXPECT_EQ(beam->getTexCoordDirection(), e.direction);
        EXPECT_EQ(beam->isUseVertexColours(), e.vertexColours);
        EXPECT_EQ(beam->getMaxChainElements(), e.elements);
    }
}

// The texture path is worked out from the script's path: a "scripts" folder is replaced by its
// neighbour "textures", and a script without such a folder gets "textures" beside it. An empty
// result means that the texture name is refused.
TEST(ScriptTextures, TexturePathsStayInTheEffectsFolder) {
    struct Case {
        const char* script;
        const char* texture;
        const char* path;
    };
    // A ".." between slashes is refused even in "sub/../x.png", which would end up inside the
    // folder again, and so is an absolute path. The dots in "a..b.png" are part of an ordinary
    // name and pass.
    const Case cases[] = {
        {"media/scripts/a.pu", "flare.png", "media/textures/flare.png"},
        {"effects/scripts/fire.pu", "sub/smoke.png", "effects/textures/sub/smoke.png"},
        {"a.pu", "flare.png", "textures/flare.png"},
        {"scripts/a.pu", "flare.png", "textures/flare.png"},
        {"media/scripts/a.pu", "../../secret.png", ""},
        {"media/scripts/a.pu", "sub/../x.png", ""},
        {"media/scripts/a.pu", "/etc/passwd", ""},
        {"media/scripts/a.pu", "..", ""},
        {"media/scripts/a.pu", "a..b.png", "media/textures/a..b.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PURendererTranslator::textureFileFor(c.script, c.texture), c.path) << c.texture;
}

// A missing or unknown kind word still gives an attribute, one with the value 0, so callers get an
// object and not null.
TEST(ScriptDynamicAttributes, KindWordsMakeAttributesAndPropertiesFitTheirKind) {
    struct Case {
        const char* block;
        float x;
        float value;
    };
    // Control points are sorted by time: 0.25 lies halfway between (0, 0) and (0.5, 3), which
    // gives 1.5. A point with one number is dropped, leaving an empty curve with the value 0. "min
    // 1 2" has one number too many, so min stays 2, and with max 2 the random value is fixed. Kind
    // words are matched by case, so DYN_RANDOM gives 0. An oscillation ignores "min", and with
    // amplitude 0 it stays at its base, 2.
    const Case cases[] = {
        {"a dyn_curved_spline {\ncontrol_point 0 0\ncontrol_point 1 10\n}", 0.5f, 5.0f},
        {"a dyn_curved_linear {\ncontrol_point 1 10\ncontrol_point 0 0\ncontrol_point 0.5 3\n}", 0.25f, 1.5f},
        {"a dyn_curved_linear {\ncontrol_point 1\n}", 0.5f, 0.0f},
        {"a dyn_random {\nmin 2\nmax 2\nmin 1 2\n}", 0.0f, 2.0f},
        {"a DYN_RANDOM {\nmin 4\nmax 4\n}", 0.0f, 0.0f},
        {"a {\n}", 0.0f, 0.0f},
        {"a dyn_oscillate {\nmin 9\noscillate_type triangle\noscillate_base 2\n"
         "oscillate_amplitude 0\n}",
         0.3f, 2.0f},
    };
    for (const auto& c : cases) {
        PUScriptCompiler compiler;
        bool first = false;
        const PUAbstractNodeList* nodes = compiler.compileText(c.block, "dyn.pu", first);
        ASSERT_NE(nodes, nullptr) << c.block;
        auto attribute = PUDynamicAttributeTranslator::takeAttribute(&compiler, (*nodes)[0].get());
        ASSERT_NE(attribute, nullptr) << c.block;
        EXPECT_NEAR(attribute->getValue(c.x), c.value, 1e-4f) << c.block;
        // The attribute now belongs to the caller, so the node must not go on pointing to it.
        EXPECT_EQ((*nodes)[0]->context.kind, PUContextKind::None);
    }
}

}  // namespace
}  // namespace engine::testing
