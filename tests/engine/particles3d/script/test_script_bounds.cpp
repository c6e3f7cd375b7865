// The script layer with hostile input: numbers read as a "%f" conversion reads them, mesh names
// that leave the effect's folder, names that would write control bytes into log lines, and
// material folders holding what is not a regular file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/particles3d/PUComponentManagers.h"
#include "engine/particles3d/PUMeshSurfaceEmitter.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/script/PUAffectorTranslator.h"
#include "engine/particles3d/script/PUEmitterTranslator.h"
#include "engine/particles3d/script/PUMaterialCache.h"
#include "engine/particles3d/script/PUScriptKeywords.h"
#include "engine/particles3d/script/PUScriptTranslator.h"
#include "engine/scene/Director.h"
#include "tests/engine/platform/TempFolders.h"

namespace engine::testing {
namespace {

// Registration runs while the program's static objects are set up, before the tests start. The
// comma operator drops the call's result and makes the constant true, and nothing reads it
// afterwards, hence the maybe_unused.
[[maybe_unused]] const bool kBoundsScripts = (registerPUScriptLayer(), true);

// Builds an atom with no parent by hand, so getFloat can be tried on a text without running the
// lexer and compiler first.
PUAtomAbstractNode numberAtom(const std::string& value) {
    PUAtomAbstractNode node(nullptr);
    node.value = value;
    return node;
}

TEST(ScriptNumberBounds, RealsReadAsAPercentFConversionReadsThem) {
    struct Case {
        const char* text;
        bool reads;
        float value;
    };
    // Underflow reads as zero and keeps its sign, while a number above the float range (about
    // 3.4e38) is refused, as 1e50 and 0x1p200 are. Hex works by place value: -0x1.8p1 is -(1.5 *
    // 2) = -3, and 0X.8 is 8/16 = 0.5. In 0xg the leading 0 is read and the rest is ignored.
    for (const Case c : {Case{"0x10", true, 16.0f}, Case{"-0x1.8p1", true, -3.0f}, Case{"0X.8", true, 0.5f},
                         Case{"0xg", true, 0.0f}, Case{"1e-50", true, 0.0f}, Case{"-1e-50", true, -0.0f},
                         Case{"0.0000000000000000000000000000000000000000000000000001", true, 0.0f},
                         Case{"+2.5", true, 2.5f}, Case{"1e50", false, 0.0f}, Case{"0x1p200", false, 0.0f},
                         Case{"--1", false, 0.0f}}) {
        SCOPED_TRACE(c.text);
        // The 7 marks an untouched output: a failed read must leave the caller's value as it was.
        float value = 7.0f;
        EXPECT_EQ(PUScriptTranslator::getFloat(numberAtom(c.text), &value), c.reads);
        EXPECT_EQ(value, c.reads ? c.value : 7.0f);
        // -0.0f == 0.0f holds, so the comparison above can't tell a lost minus sign. The sign bit
        // is compared separately for that.
        if (c.reads) {
            EXPECT_EQ(std::signbit(value), std::signbit(c.value));
        }
    }
}

class ScriptBounds : public TempFolders {
  protected:
    // The mesh provider goes first because a test may leave early through an ASSERT while its
    // lambda still refers to a local vector. The caches outlive a single test, so they are emptied
    // too. The pool is cleared while the Director still exists, so objects released there don't
    // outlive it.
    void TearDown() override {
        PUMeshSurfaceEmitter::resetMeshProvider();
        PUMaterialCache::Instance()->reset();
        PUParticleSystem3D::resetLoadedMaterialFolders();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        Director::destroyInstance();
        TempFolders::TearDown();
    }
};

TEST_F(ScriptBounds, MeshNamesStayInsideTheResourcesAndNameModels) {
    std::vector<std::string> asked;
    // Records the names that get as far as the provider. It returns false to supply no mesh, and
    // creating the system must cope with that.
    PUMeshSurfaceEmitter::setMeshProvider([&](const std::string& name, MeshDatas&) {
        asked.push_back(name);
        return false;
    });
    // One absolute path, one path that climbs out and one plain name. Counted from fx/scripts,
    // ../../outside.c3b lands beside fx and so outside the effect.
    const std::string script = put("fx/scripts/mesh.pu",
                                   "system s\n{\n technique t\n {\n"
                                   "  emitter MeshSurface a\n  {\n   mesh_name /etc/passwd\n  }\n"
                                   "  emitter MeshSurface b\n  {\n   mesh_name ../../outside.c3b\n  }\n"
                                   "  emitter MeshSurface c\n  {\n   mesh_surface_mesh_name rock.mesh\n  }\n"
                                   " }\n}\n");
    ::testing::internal::CaptureStdout();
    PUParticleSystem3D* system = PUParticleSystem3D::create(script);
    const std::string log = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(system, nullptr);
    // Comparing the whole list shows two things at once: the two outside names were never asked
    // for, and rock.mesh was asked for once with its ending changed to .c3b.
    EXPECT_EQ(asked, std::vector<std::string>{"rock.c3b"});
    EXPECT_NE(log.find("leaves the effect's folder"), std::string::npos) << log;

    // The loader itself refuses such names too, whoever sets them.
    PUMeshSurfaceEmitter::resetMeshProvider();
    PUMeshSurfaceEmitter* emitter = PUMeshSurfaceEmitter::create();
    ::testing::internal::CaptureStdout();
    emitter->setMeshName("/etc/hosts", true);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("not loaded"), std::string::npos);
}

TEST_F(ScriptBounds, LogLinesShowNamesFromScriptsEscaped) {
    // Names are bytes of the script: written raw, an escape sequence in one reached the terminal.
    const std::string script = put("fx/scripts/names.pu",
                                   "system s\n{\n technique t\x1b[2J\n {\n"
                                   "  renderer Entity\n  {\n   mesh_name ../\x1b[31m.mesh\n  }\n"
                                   "  emitter Point e\n  {\n   emits technique_particle t\x1b[2J\n  }\n"
                                   " }\n}\n");
    ::testing::internal::CaptureStdout();
    PUParticleSystem3D* system = PUParticleSystem3D::create(script);
    ASSERT_NE(system, nullptr);
    system->startParticleSystem();
    // The cast is unchecked, so this relies on the system's children being particle systems
    // themselves. The capture spans creation, start and this step, so a message from any of them
    // is seen.
    for (Node* child : system->getChildren())
        static_cast<PUParticleSystem3D*>(child)->update(0.0f);
    const std::string log = ::testing::internal::GetCapturedStdout();
    // In a raw string \x1b is four printable characters, the escaped form wanted in the log. The
    // last check looks for the single escape byte itself.
    EXPECT_NE(log.find(R"(mesh "../\x1b[31m.mesh" at )"), std::string::npos) << log;
    EXPECT_NE(log.find(R"(technique "t\x1b[2J" emits itself)"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
}

TEST_F(ScriptBounds, MaterialFoldersTakeRegularFilesOnly) {
    // A FIFO named like a material script: opening it would block until someone writes to it.
    put("fx/materials/a.material", "material Plain\n{\n}\n");
    const std::string fifo = bundle_ + "/fx/materials/pipe.material";
    // This has to be an ASSERT placed before the thread starts: returning early with an unjoined
    // std::thread would end the whole program.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A writer that opens the FIFO as soon as anyone reads it (which unblocks that reader), and
    // notes that it did.
    std::atomic<bool> done{false};
    // Set by the writer thread and read by the test only after the join, when its value is final.
    std::atomic<bool> opened{false};
    std::thread writer([&] {
        while (!done) {
            // A non-blocking open for writing fails as long as nobody has the FIFO open for
            // reading, so a valid descriptor proves that a reader came. Until then the loop tries
            // again every 5 ms.
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                close(fd);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    PUMaterialCache* cache = PUMaterialCache::Instance();
    // The call returns false here even though a.material is loaded, as the lookup of Plain below
    // confirms.
    EXPECT_FALSE(cache->loadMaterialsFromFolder(bundle_ + "/fx/materials"));
    // Without this the join would wait forever in the good case, where no reader ever lets the
    // writer leave its loop.
    done = true;
    writer.join();
    EXPECT_FALSE(opened) << "the FIFO was opened for reading";
    EXPECT_NE(cache->getMaterial("Plain"), nullptr);
}

// Translators compare with the keyword table's entries, found at compile time by their text.
static_assert(puKeywordSlot("group_mask") == 0);
// The slot numbers are pinned while building, so moving a keyword in the table stops compilation
// here.
static_assert(puKeywordSlot("emission_rate") == 96);
static_assert(puKeywordSlot("point") == 40);  // the first of its two slots
static_assert(puKeywordSlot("scene_node_position") == 422);

TEST(ScriptTypeManagers, EmitterAndAffectorManagersHoldTheTypeTranslators) {
    PUTranslateManager::getInstance();
    for (const char* type :
         {"Box", "Circle", "Line", "MeshSurface", "Point", "Position", "Slave", "SphereSurface"}) {
        SCOPED_TRACE(type);
        PUScriptTranslator* translator = PUEmitterManager::Instance()->getTranslator(type);
        EXPECT_NE(translator, nullptr);
        // Both ways of finding a translator must lead to the same object, so pointers are
        // compared.
        EXPECT_EQ(PUEmitterTranslator::typeTranslator(type), translator);
    }
    // Type names are matched with their case: Box is found, box is not.
    EXPECT_EQ(PUEmitterManager::Instance()->getTranslator("box"), nullptr);
    for (const char* type : {"LinearForce", "Gravity", "ForceField", "PlaneCollider", "Colour", "Scale"}) {
        SCOPED_TRACE(type);
        PUScriptTranslator* translator = PUAffectorManager::Instance()->getTranslator(type);
        EXPECT_NE(translator, nullptr);
        EXPECT_EQ(PUAffectorTranslator::typeTranslator(type), translator);
    }
}

}  // namespace
}  // namespace engine::testing
