/*
 * Copies a mesh record's vertex layout and index lists into the form MeshVertexData::create takes,
 * giving each index list its own id and bounding box.
 */
#include "engine/3d/MeshVertexDataFactory.h"

#include "engine/3d/Bundle3D.h"

namespace engine {

MeshVertexData* meshVertexDataFromRecord(const MeshData& record) {
    std::vector<MeshVertexAttrib> attribs;
    attribs.reserve(record.attributes.size());
    for (const MeshVertexAttribute& attribute : record.attributes)
        attribs.push_back({attribute.size, attribute.type, attribute.semantic, attribute.byteSize});
    // The stride in bytes, needed to find each indexed vertex when a box has to be computed.
    const int vertexSize = record.perVertexSizeInBytes();
    // The file's boxes are trusted only when there is one per index list.
    const bool boxesGiven = record.subMeshBoxes.size() == record.subMeshIndices.size();
    std::vector<MeshVertexData::SubMesh> subMeshes;
    subMeshes.reserve(record.subMeshIndices.size());
    for (size_t i = 0; i < record.subMeshIndices.size(); ++i) {
        MeshVertexData::SubMesh part;
        // Ids are matched by position; when there are fewer ids than index lists, the remaining
        // parts get an empty id.
        part.id = i < record.subMeshIds.size() ? record.subMeshIds[i] : std::string();
        part.indices = record.subMeshIndices[i];
        part.aabb = boxesGiven ? record.subMeshBoxes[i]
                               : Bundle3D::calculateAABB(record.vertices, vertexSize, part.indices);
        // Moved because the part holds its own copy of the index list.
        subMeshes.push_back(std::move(part));
    }
    return MeshVertexData::create(record.vertices, attribs, subMeshes);
}

}  // namespace engine
