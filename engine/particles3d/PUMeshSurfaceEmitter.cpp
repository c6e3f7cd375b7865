/*
 * Turns the meshes of a named model into a flat list of triangles and starts particles on them.
 * Preparing the emitter builds the list through the shared mesh provider, baking in the scale,
 * orientation and distribution held at that moment. For each particle a triangle is picked, then a
 * point and normal on it. The position step also records whether it set a direction, and the
 * direction step reads that flag, so position must run before direction for the same particle.
 */
#include "engine/particles3d/PUMeshSurfaceEmitter.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/3d/Bundle3D.h"
#include "engine/3d/Bundle3DData.h"
#include "engine/core/FileUtils.h"
#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/core/Mat4.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PUUtil.h"
#include "engine/particles3d/ParticleRandom.h"
#include "engine/renderer/GLProgram.h"

namespace engine {

// --- Triangles --------------------------------------------------------------------------

void PUMeshTriangle::calculateSquareSurface() {
    // Half the length of the cross product of two edges is the area: perpendicular edges of 3 and
    // 4 give 12, halved to 6.
    Vec3 cross;
    Vec3::cross(v2 - v1, v3 - v1, &cross);
    squareSurface = 0.5f * cross.length();
}

void PUMeshTriangle::calculateSurfaceNormal() {
    // The winding decides the side the normal points to: corners (0,0,0), (1,0,0), (0,1,0) give
    // +z, and swapping two corners flips it.
    Vec3::cross(v2 - v1, v3 - v1, &surfaceNormal);
    surfaceNormal.normalize();
}

void PUMeshTriangle::calculateEdgeNormals() {
    // Each edge takes the normalised sum of the vertex normals at its two ends, so vn1 to vn3 must
    // be filled in first. The order is v1-v2, v2-v3, v3-v1, which the EDGE case relies on.
    en1 = (vn1 + vn2).getNormalized();
    en2 = (vn2 + vn3).getNormalized();
    en3 = (vn3 + vn1).getNormalized();
}

namespace {
// Adds up the sizes of the attributes ahead of the wanted one to find where it starts within a
// vertex, counted in floats: after one 12-byte attribute the next starts at 3. offsetFloats is
// left untouched when nothing matches.
const MeshVertexAttribute* findAttribute(const MeshData& mesh, int semantic, int& offsetFloats) {
    int offset = 0;
    for (const MeshVertexAttribute& attribute : mesh.attributes) {
        if (attribute.semantic == semantic) {
            offsetFloats = offset;
            return &attribute;
        }
        offset += attribute.byteSize / 4;
    }
    return nullptr;
}
}  // namespace

void PUMeshSurfaceInfo::addMesh(const MeshData& mesh, const Quaternion& orientation, const Vec3& scale) {
    // Vertices are handled as runs of floats, so the byte size is divided by 4; fewer than 3
    // floats cannot hold a position.
    const int stride = mesh.perVertexSizeInBytes() / 4;
    if (stride < 3 || mesh.vertices.empty())
        return;
    int positionOffset = 0;
    if (!findAttribute(mesh, GLProgram::VERTEX_ATTRIB_POSITION, positionOffset))
        positionOffset = 0;
    int normalOffset = 0;
    const MeshVertexAttribute* normals = findAttribute(mesh, GLProgram::VERTEX_ATTRIB_NORMAL, normalOffset);
    // Normals count only if three whole floats fit inside the vertex; otherwise reading them would
    // run into the next vertex or past the array.
    const bool hasNormals = normals && normals->size >= 3 && normalOffset + 3 <= stride;
    if (positionOffset + 3 > stride)
        return;
    // Integer division drops an incomplete vertex at the end, so the index check below also keeps
    // every read inside the array.
    const size_t vertexCount = mesh.vertices.size() / static_cast<size_t>(stride);

    Mat4 rotation;
    Mat4::createRotation(orientation, &rotation);
    auto position = [&](size_t vertex) {
        const float* p =
            &mesh.vertices[vertex * static_cast<size_t>(stride) + static_cast<size_t>(positionOffset)];
        Vec3 turned;
        // Scaling comes before turning, so the scale acts along the mesh's own axes.
        rotation.transformVector(Vec3(p[0] * scale.x, p[1] * scale.y, p[2] * scale.z), &turned);
        return turned;
    };
    auto normal = [&](size_t vertex) {
        const float* n =
            &mesh.vertices[vertex * static_cast<size_t>(stride) + static_cast<size_t>(normalOffset)];
        Vec3 turned;
        rotation.transformVector(Vec3(n[0], n[1], n[2]), &turned);
        return turned.getNormalized();
    };

    for (const std::vector<uint16_t>& indices : mesh.subMeshIndices) {
        // One or two indices left over at the end form no triangle: 7 indices give 2 triangles.
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            const size_t a = indices[i];
            const size_t b = indices[i + 1];
            const size_t c = indices[i + 2];
            if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
                continue;  // an index past the vertices names no corner
            PUMeshTriangle triangle;
            triangle.v1 = position(a);
            triangle.v2 = position(b);
            triangle.v3 = position(c);
            triangle.calculateSquareSurface();
            triangle.calculateSurfaceNormal();
            if (hasNormals) {
                triangle.vn1 = normal(a);
                triangle.vn2 = normal(b);
                triangle.vn3 = normal(c);
            } else {
                // Without vertex normals the face normal stands in for all three, which is why it
                // is calculated before this point.
                triangle.vn1 = triangle.vn2 = triangle.vn3 = triangle.surfaceNormal;
            }
            triangle.calculateEdgeNormals();
            triangles_.push_back(triangle);
        }
    }
}

size_t PUMeshSurfaceInfo::pickTriangleIndex() const {
    if (triangles_.empty())
        return 0;
    const float last = static_cast<float>(triangles_.size() - 1);
    size_t index = 0;
    if (distribution_ == PUMeshSurfaceDistribution::HOMOGENEOUS ||
        distribution_ == PUMeshSurfaceDistribution::HETEROGENEOUS_1) {
        // The absolute value of a normally distributed number (polar method), cut at 4.
        float x = 0.0f;
        float w = 0.0f;
        // Points outside the unit circle are drawn again, and so is w = 0, which would break both
        // the logarithm and the division below.
        do {
            x = unitRandom();
            const float y = unitRandom();
            w = x * x + y * y;
        } while (w >= 1.0f || w <= 0.0f);
        const float g = std::min(std::fabs(x * std::sqrt(-2.0f * std::log(w) / w)), 4.0f);
        // As g runs from 0 to 4, a quarter of it is a fraction of the last index. With 101
        // triangles, g = 1 gives 25 and g = 4 gives 100, so low indices come up more often.
        index = static_cast<size_t>(last * 0.25f * g);
    } else {
        // Every triangle equally likely: scaling by the count less one would never reach the
        // last triangle (with two, half the mesh would stay empty).
        index = static_cast<size_t>(unitRandom() * static_cast<float>(triangles_.size()));
    }
    // Rounding in the float product could land on the count itself, so the index is held at the
    // last triangle.
    return std::min(index, triangles_.size() - 1);
}

void PUMeshSurfaceInfo::getRandomPositionAndNormal(size_t index, Vec3& position, Vec3& normal) const {
    // Both outputs are cleared first, so an index out of range yields zero vectors rather than the
    // caller's old values.
    position = Vec3();
    normal = Vec3();
    if (index >= triangles_.size())
        return;
    const PUMeshTriangle triangle = triangles_[index];
    switch (distribution_) {
        case PUMeshSurfaceDistribution::HOMOGENEOUS:
        case PUMeshSurfaceDistribution::HETEROGENEOUS_1:
        case PUMeshSurfaceDistribution::HETEROGENEOUS_2: {
            float a = unitRandom();
            float b = unitRandom();
            // Two free weights cover a parallelogram; folding the far half back keeps the third
            // weight from going negative. For example 0.8 and 0.6 become 0.2 and 0.4, leaving 0.4
            // for v3.
            if (a + b > 1.0f) {
                a = 1.0f - a;
                b = 1.0f - b;
            }
            position = triangle.v1 * a + triangle.v2 * b + triangle.v3 * (1.0f - a - b);
            normal = triangle.surfaceNormal;
            break;
        }
        case PUMeshSurfaceDistribution::VERTEX: {
            // The range 0 to 3 is cut into three equal parts, one per corner.
            const float s = unitRandom() * 3.0f;
            if (s < 1.0f) {
                position = triangle.v1;
                normal = triangle.vn1;
            } else if (s < 2.0f) {
                position = triangle.v2;
                normal = triangle.vn2;
            } else {
                position = triangle.v3;
                normal = triangle.vn3;
            }
            break;
        }
        case PUMeshSurfaceDistribution::EDGE: {
            const float t = unitRandom();
            const float s = unitRandom() * 3.0f;
            if (s < 1.0f) {
                // t runs from v2 at 0 to v1 at 1, and the whole edge shares one normal.
                position = triangle.v2 + (triangle.v1 - triangle.v2) * t;
                normal = triangle.en1;
            } else if (s < 2.0f) {
                position = triangle.v3 + (triangle.v2 - triangle.v3) * t;
                normal = triangle.en2;
            } else {
                position = triangle.v1 + (triangle.v3 - triangle.v1) * t;
                normal = triangle.en3;
            }
            break;
        }
    }
}

// --- Emitter ----------------------------------------------------------------------------

namespace {
bool loadModelMeshes(const std::string& meshName, MeshDatas& meshes) {
    // The name comes from a script: it may only name a model inside the resource folders.
    if (!isPathInsideFolder(meshName)) {
        engineLog("PUMeshSurfaceEmitter: a mesh name is absolute or climbs out of the resources; not loaded");
        return false;
    }
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(meshName);
    if (fullPath.empty())
        return false;
    Bundle3D* bundle = Bundle3D::createBundle();
    const bool loaded = bundle->load(fullPath) && bundle->loadMeshDatas(meshes);
    // The bundle is only needed while loading and is destroyed on failure too; the records stay in
    // meshes.
    Bundle3D::destroyBundle(bundle);
    return loaded;
}

PUMeshSurfaceEmitter::MeshProvider& meshProvider() {
    // Created on first use and shared by all emitters, so replacing it affects every later build,
    // not just one emitter's.
    static PUMeshSurfaceEmitter::MeshProvider provider = loadModelMeshes;
    return provider;
}
}  // namespace

void PUMeshSurfaceEmitter::setMeshProvider(MeshProvider provider) {
    // An empty provider is accepted; build checks for it and ends up with no triangles.
    meshProvider() = std::move(provider);
}

void PUMeshSurfaceEmitter::resetMeshProvider() {
    meshProvider() = loadModelMeshes;
}

PUMeshSurfaceEmitter* PUMeshSurfaceEmitter::create() {
    auto* emitter = new (std::nothrow) PUMeshSurfaceEmitter();
    if (!emitter)
        return nullptr;
    emitter->setEmitterType("MeshSurface");
    // The caller must retain the emitter to keep it beyond the autorelease pool's next drain.
    emitter->autorelease();
    return emitter;
}

// Pass doBuild as false when the scale, orientation or distribution is still to be set, since
// their setters do not rebuild.
void PUMeshSurfaceEmitter::setMeshName(const std::string& meshName, bool doBuild) {
    meshName_ = meshName;
    if (doBuild)
        build();
}

void PUMeshSurfaceEmitter::build() {
    // The old info is replaced before loading, so a failed load leaves an empty list rather than
    // the previous mesh's triangles.
    meshInfo_ = std::make_unique<PUMeshSurfaceInfo>(distribution_);
    MeshDatas meshes;
    if (meshName_.empty() || !meshProvider() || !meshProvider()(meshName_, meshes))
        return;
    for (const auto& mesh : meshes.meshDatas)
        if (mesh)
            meshInfo_->addMesh(*mesh, orientation_, scale_);
}

void PUMeshSurfaceEmitter::prepare() {
    PUEmitter::prepare();
    // Building again here picks up settings changed since the name was set.
    if (!meshName_.empty())
        build();
}

unsigned int PUMeshSurfaceEmitter::calculateRequestedParticles(float timeElapsed) {
    if (!meshInfo_)
        return 0;
    const unsigned int requested = PUEmitter::calculateRequestedParticles(timeElapsed);
    // Without triangles there is nowhere to put a particle: a pooled one would reappear
    // where it last lived.
    return meshInfo_->getTriangleCount() == 0 ? 0 : requested;
}

PUEmitter* PUMeshSurfaceEmitter::clone() {
    PUMeshSurfaceEmitter* emitter = create();
    copyAttributesTo(emitter);
    return emitter;
}

void PUMeshSurfaceEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* mesh = dynamic_cast<PUMeshSurfaceEmitter*>(emitter);
    if (!mesh)
        return;
    // Only the settings are copied, not the triangles; the copy builds its own list when prepared.
    mesh->meshName_ = meshName_;
    mesh->distribution_ = distribution_;
    mesh->orientation_ = orientation_;
    mesh->scale_ = scale_;
}

void PUMeshSurfaceEmitter::initParticlePosition(PUParticle3D* particle) {
    // Cleared for every particle, so a direction set for the previous one does not suppress the
    // base class's choice for this one.
    directionSet_ = false;
    if (!meshInfo_ || meshInfo_->getTriangleCount() == 0)
        return;
    const Vec3& derived = getDerivedPosition();
    triangleIndex_ = meshInfo_->pickTriangleIndex();
    Vec3 position;
    Vec3 normal;
    meshInfo_->getRandomPositionAndNormal(triangleIndex_, position, normal);
    // The emitter scale is applied in mesh space, then the system's rotation, and the derived
    // position is added last so that it is neither scaled nor turned here.
    const Vec3 placed =
        derived + rotateBySystem(Vec3(position.x * emitterScale_.x, position.y * emitterScale_.y,
                                      position.z * emitterScale_.z));
    if (!autoDirection_) {
        particle->position = placed;
    } else if (normal != Vec3()) {
        particle->position = placed;
        const float angle = evaluateDynamicAttribute(dynAngle_.get(), elapsedTime(), 0.0f);
        // An angle of exactly 0 uses the normal unchanged and skips the deviation.
        particle->direction = angle == 0.0f ? normal : deviateDirection(normal, angle, upVector_);
        particle->emissionDirection = particle->direction;
        directionSet_ = true;
    }
    particle->emissionPosition = particle->position;
}

void PUMeshSurfaceEmitter::initParticleDirection(PUParticle3D* particle) {
    // The base class chooses a direction only when the position step has not, otherwise it would
    // overwrite the one taken from the normal.
    if (!directionSet_)
        PUEmitter::initParticleDirection(particle);
}

}  // namespace engine
