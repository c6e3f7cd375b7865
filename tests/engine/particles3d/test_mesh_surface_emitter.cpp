// The mesh-surface emitter on a model file read by the model loader: every particle lands on a
// triangle, a vertex or an edge of the file's mesh, with that place's normal as its direction.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ParticleTestSupport.h"
#include "engine/core/FileUtils.h"
#include "engine/particles3d/PUMeshSurfaceEmitter.h"
#include "engine/platform/FileUtilsApple.h"
#include "tests/platform/foundation/TempDir.h"

namespace engine::testing {
namespace {

// Two triangles in two parts, far apart: A in the plane z = 0 (surface normal +z) and B in the
// plane y = 5 (surface normal +y). Each vertex has a normal of its own, stored before its
// position, so positions start three floats into each vertex.
const char* kTwoTriangles = R"({"version":"0.7","meshes":[
    {"attributes":[{"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_NORMAL"},
                   {"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"},
                   {"size":2,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_TEX_COORD"}],
     "vertices":[ 1,0,0,   0,0,0, 0,0,   0,1,0,   2,0,0, 1,0,   0,0,1,   0,2,0, 0,1,
                  0,0,-1,  0,5,0, 0,0,  -1,0,0,   0,5,2, 1,0,   0,-1,0,  2,5,0, 0,1],
     "parts":[{"id":"a","indices":[0,1,2]},{"id":"b","indices":[3,4,5]}]}],
    "materials":[{"id":"m"}],
    "nodes":[{"id":"root","transform":[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1],
              "parts":[{"meshpartid":"a","materialid":"m"},{"meshpartid":"b","materialid":"m"}]}]})";

struct Corner {
    Vec3 position;
    Vec3 normal;
};
const Corner kCorners[2][3] = {
    {{Vec3(0, 0, 0), Vec3(1, 0, 0)}, {Vec3(2, 0, 0), Vec3(0, 1, 0)}, {Vec3(0, 2, 0), Vec3(0, 0, 1)}},
    {{Vec3(0, 5, 0), Vec3(0, 0, -1)}, {Vec3(0, 5, 2), Vec3(-1, 0, 0)}, {Vec3(2, 5, 0), Vec3(0, -1, 0)}},
};
const Vec3 kSurfaceNormals[2] = {Vec3(0, 0, 1), Vec3(0, 1, 0)};

float dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
bool near(const Vec3& a, const Vec3& b) {
    return (a - b).length() < 1e-4f;
}
// Where p lies on a segment from a to b (0 to 1), or a negative number when it is off it.
float alongSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const float t = dot(p - a, ab) / dot(ab, ab);
    return (t >= -1e-5f && t <= 1.0f + 1e-5f && near(a + ab * t, p)) ? t : -1.0f;
}
// Both triangles lie in planes of constant z or y, with their right angle at the first corner.
bool insideTriangle(const Vec3& p, int triangle) {
    const Vec3 a = kCorners[triangle][0].position;
    const Vec3 u = kCorners[triangle][1].position - a;  // legs of length 2
    const Vec3 v = kCorners[triangle][2].position - a;
    const Vec3 d = p - a;
    const float s = dot(d, u) / 4.0f;
    const float t = dot(d, v) / 4.0f;
    return near(a + u * s + v * t, p) && s >= -1e-5f && t >= -1e-5f && s + t <= 1.0f + 1e-5f;
}

class MeshSurfaceModelTest : public ParticleSystemTest {
  protected:
    void SetUp() override {
        ParticleSystemTest::SetUp();
        std::filesystem::create_directories(dir_ / "models");
        std::ofstream(dir_ / "models/two.c3t") << kTwoTriangles;
        FileUtilsApple::setBundlePath(dir_.path().string());
        FileUtils::destroyInstance();
        FileUtilsApple::install();
        PUMeshSurfaceEmitter::resetMeshProvider();  // the model loader
    }
    void TearDown() override {
        ParticleSystemTest::TearDown();
        FileUtils::destroyInstance();
        FileUtilsApple::setBundlePath("");
    }
    TempDir dir_;
};

// 200 particles per distribution from a technique placed at (5, 0, 0). Points inside triangles
// carry the surface normal, vertices their own normal and edges the mean of their two ends'.
// The uniform picks reach both triangles; the homogeneous one favours the first so strongly that
// with two triangles it almost never leaves it.
TEST_F(MeshSurfaceModelTest, ParticlesLandOnTheModelsTrianglesWithTheNormalOfTheirPlace) {
    enum class Place { INSIDE, VERTEX, EDGE };
    struct Case {
        const char* name;
        PUMeshSurfaceDistribution distribution;
        Place place;
        bool bothTriangles;
    };
    const Case cases[] = {
        {"homogeneous", PUMeshSurfaceDistribution::HOMOGENEOUS, Place::INSIDE, false},
        {"heterogeneous 2", PUMeshSurfaceDistribution::HETEROGENEOUS_2, Place::INSIDE, true},
        {"vertex", PUMeshSurfaceDistribution::VERTEX, Place::VERTEX, true},
        {"edge", PUMeshSurfaceDistribution::EDGE, Place::EDGE, true},
    };
    const Vec3 origin(5.0f, 0.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PUParticleSystem3D* tech = makeTechnique();
        tech->setPosition3D(origin);
        PUMeshSurfaceEmitter* surface = PUMeshSurfaceEmitter::create();
        surface->setMeshName("models/two.c3t", false);
        surface->setDistribution(c.distribution);
        surface->setDynEmissionRate(fixed(0.0f));
        surface->setDynVelocity(fixed(1.0f));
        surface->setDynAngle(fixed(0.0f));
        surface->setAutoDirection(true);
        tech->addEmitter(surface);
        start(tech);
        ASSERT_NE(surface->getMeshInfo(), nullptr);
        ASSERT_EQ(surface->getMeshInfo()->getTriangleCount(), 2u);
        tech->forceEmission(surface, 200);
        const std::vector<PUParticle3D*> particles = active(tech->getParticlePool());
        ASSERT_EQ(particles.size(), 200u);

        std::set<int> reached;
        int misplaced = 0;
        for (PUParticle3D* particle : particles) {
            const Vec3 p = particle->position - origin;
            const Vec3 direction = particle->emissionDirection;
            bool placed = false;
            for (int tri = 0; tri < 2 && !placed; ++tri) {
                for (int k = 0; k < 3 && !placed; ++k) {
                    const Corner& a = kCorners[tri][k];
                    const Corner& b = kCorners[tri][(k + 1) % 3];
                    if (c.place == Place::VERTEX)
                        placed = near(p, a.position) && near(direction, a.normal);
                    else if (c.place == Place::EDGE)
                        placed = alongSegment(p, a.position, b.position) >= 0.0f &&
                                 near(direction, (a.normal + b.normal).getNormalized());
                }
                if (c.place == Place::INSIDE)
                    placed = insideTriangle(p, tri) && near(direction, kSurfaceNormals[tri]);
                if (placed)
                    reached.insert(tri);
            }
            if (!placed && ++misplaced <= 3)
                ADD_FAILURE() << "particle at " << p.x << ", " << p.y << ", " << p.z << " going "
                              << direction.x << ", " << direction.y << ", " << direction.z
                              << " is on no triangle of the model";
        }
        EXPECT_EQ(misplaced, 0);
        EXPECT_TRUE(reached.count(0));
        if (c.bothTriangles) {
            EXPECT_TRUE(reached.count(1)) << "the second triangle, in the model's second part, is never used";
        }
        top_->stopParticleSystem();
    }
}

}  // namespace
}  // namespace engine::testing
