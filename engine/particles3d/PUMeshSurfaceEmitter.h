// The mesh-surface emitter places particles on the triangles of a named mesh: inside them
// (favouring the first triangles, or evenly), on their vertices or on their edges, with the
// surface, vertex or edge normal as the direction when asked. The triangles come from the
// mesh records of a model file, through a process-wide mesh provider that by default loads
// the model file of that name. Without triangles the emitter emits nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/particles3d/PUEmitter.h"

namespace engine {

struct MeshData;
struct MeshDatas;

enum class PUMeshSurfaceDistribution {
    HOMOGENEOUS = 0,
    HETEROGENEOUS_1 = 1,
    HETEROGENEOUS_2 = 2,
    VERTEX = 3,
    EDGE = 4,
};

struct PUMeshTriangle {
    float squareSurface = 0.0f;
    Vec3 surfaceNormal;
    Vec3 v1;
    Vec3 v2;
    Vec3 v3;
    Vec3 vn1;
    Vec3 vn2;
    Vec3 vn3;
    Vec3 en1;
    Vec3 en2;
    Vec3 en3;

    // The area, the surface normal and the edge normals from the corners and vertex normals.
    void calculateSquareSurface();
    void calculateSurfaceNormal();
    void calculateEdgeNormals();
};

class PUMeshSurfaceInfo {
  public:
    explicit PUMeshSurfaceInfo(PUMeshSurfaceDistribution distribution) : distribution_(distribution) {}

    // One triangle per three indices of every sub-mesh (positions from the first attribute,
    // normals from the normal attribute when present), each corner turned by orientation
    // after being scaled. Indices past the vertices are skipped.
    void addMesh(const MeshData& mesh, const Quaternion& orientation, const Vec3& scale);
    size_t getTriangleCount() const { return triangles_.size(); }
    const std::vector<PUMeshTriangle>& getTriangles() const { return triangles_; }
    PUMeshSurfaceDistribution getDistribution() const { return distribution_; }

    size_t pickTriangleIndex() const;
    // A point and its normal on the triangle, by the distribution.
    void getRandomPositionAndNormal(size_t index, Vec3& position, Vec3& normal) const;

  private:
    std::vector<PUMeshTriangle> triangles_;
    PUMeshSurfaceDistribution distribution_;
};

class PUMeshSurfaceEmitter : public PUEmitter {
  public:
    // Fills meshes with the records of the named mesh; false when there is none.
    using MeshProvider = std::function<bool(const std::string& meshName, MeshDatas& meshes)>;

    static PUMeshSurfaceEmitter* create();

    void prepare() override;
    unsigned int calculateRequestedParticles(float timeElapsed) override;
    PUEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;
    void initParticlePosition(PUParticle3D* particle) override;
    void initParticleDirection(PUParticle3D* particle) override;

    const std::string& getMeshName() const { return meshName_; }
    void setMeshName(const std::string& meshName, bool doBuild = true);
    PUMeshSurfaceDistribution getDistribution() const { return distribution_; }
    void setDistribution(PUMeshSurfaceDistribution distribution) { distribution_ = distribution; }
    const Vec3& getScale() const { return scale_; }
    void setScale(const Vec3& scale) { scale_ = scale; }
    const Quaternion& getOrientation() const { return orientation_; }
    void setOrientation(const Quaternion& orientation) { orientation_ = orientation; }
    const PUMeshSurfaceInfo* getMeshInfo() const { return meshInfo_.get(); }
    // Builds the mesh info from the named mesh (an empty one when the mesh is not found).
    void build();

    // The process-wide mesh source; the default loads the model file of that name.
    static void setMeshProvider(MeshProvider provider);
    static void resetMeshProvider();

  private:
    PUMeshSurfaceEmitter() = default;

    std::string meshName_;
    Quaternion orientation_;
    Vec3 scale_{1.0f, 1.0f, 1.0f};
    PUMeshSurfaceDistribution distribution_ = PUMeshSurfaceDistribution::HOMOGENEOUS;
    std::unique_ptr<PUMeshSurfaceInfo> meshInfo_;
    size_t triangleIndex_ = 0;
    bool directionSet_ = false;
};

}  // namespace engine
