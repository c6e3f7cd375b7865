/*
 * Turns a mesh's interleaved float vertices and its index lists into GL buffers. One vertex buffer
 * and one stream description serve the whole mesh, and each submesh adds an index buffer with its
 * id and bounding box. The vertex data retains its index data, which points back to it without a
 * reference.
 */
#include "engine/renderer/MeshVertexData.h"

#include <new>

namespace engine {

MeshIndexData* MeshIndexData::create(const std::string& id, MeshVertexData* vertexData,
                                     IndexBuffer* indexBuffer, const AABB& aabb) {
    if (!indexBuffer)
        return nullptr;
    auto* data = new (std::nothrow) MeshIndexData();
    if (!data)
        return nullptr;
    data->id_ = id;
    // Not retained, because the vertex data already holds this object and a second reference would
    // form a cycle. The vertex data must therefore outlive any use of getVertexBuffer.
    data->vertexData_ = vertexData;
    data->indexBuffer_ = indexBuffer;
    indexBuffer->retain();
    data->aabb_ = aabb;
    data->autorelease();
    return data;
}

MeshIndexData::~MeshIndexData() {
    if (indexBuffer_)
        indexBuffer_->release();
}

const VertexBuffer* MeshIndexData::getVertexBuffer() const {
    return vertexData_ ? vertexData_->getVertexBuffer() : nullptr;
}

MeshVertexData* MeshVertexData::create(const std::vector<float>& vertices,
                                       const std::vector<MeshVertexAttrib>& attribs,
                                       const std::vector<SubMesh>& subMeshes) {
    int sizePerVertex = 0;
    for (const auto& attrib : attribs) {
        if (attrib.attribSizeBytes < 0)
            return nullptr;
        sizePerVertex += attrib.attribSizeBytes;
    }
    // Also protects the division below from a zero stride when the attribute list is empty.
    if (sizePerVertex <= 0)
        return nullptr;
    // Position, normal and texture coordinates of 12, 12 and 8 bytes give a stride of 32, so 800
    // floats (3200 bytes) make 100 vertices. The division drops a trailing partial vertex.
    const size_t vertexCount = vertices.size() * sizeof(float) / static_cast<size_t>(sizePerVertex);
    VertexBuffer* buffer = VertexBuffer::create(sizePerVertex, static_cast<int>(vertexCount), GL_STATIC_DRAW);
    if (!buffer)
        return nullptr;
    auto* data = new (std::nothrow) MeshVertexData();
    if (!data)
        return nullptr;
    data->vertexBuffer_ = buffer;
    buffer->retain();
    data->vertexStreams_ = VertexData::create();
    data->vertexStreams_->retain();
    // Offsets add up in list order, 0, 12 and 24 in the case above, so the attributes must be
    // listed in the order they lie in the vertex.
    int offset = 0;
    for (const auto& attrib : attribs) {
        VertexData::StreamAttribute stream;
        stream.normalize = false;
        stream.offset = offset;
        stream.semantic = attrib.vertexAttrib;
        stream.type = attrib.type;
        stream.size = attrib.size;
        data->vertexStreams_->setStream(buffer, stream);
        offset += attrib.attribSizeBytes;
    }
    data->attribs_ = attribs;
    buffer->updateVertices(vertices.data(), static_cast<int>(vertexCount), 0);

    for (const auto& subMesh : subMeshes) {
        // No buffer for an empty list: there would be nothing to draw from it.
        IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                                   static_cast<int>(subMesh.indices.size()), GL_STATIC_DRAW);
        // A skipped submesh leaves no gap, so positions in indexDatas_ may not match those in
        // subMeshes; look entries up by id instead.
        if (!indices)
            continue;
        indices->updateIndices(subMesh.indices.data(), static_cast<int>(subMesh.indices.size()), 0);
        MeshIndexData* indexData = MeshIndexData::create(subMesh.id, data, indices, subMesh.aabb);
        if (!indexData)
            continue;
        indexData->retain();
        data->indexDatas_.push_back(indexData);
    }
    data->autorelease();
    return data;
}

MeshVertexData::~MeshVertexData() {
    for (MeshIndexData* indexData : indexDatas_)
        indexData->release();
    if (vertexStreams_)
        vertexStreams_->release();
    if (vertexBuffer_)
        vertexBuffer_->release();
}

MeshIndexData* MeshVertexData::getMeshIndexDataById(const std::string& id) const {
    for (MeshIndexData* indexData : indexDatas_) {
        // With duplicate ids the first submesh wins.
        if (indexData->getId() == id)
            return indexData;
    }
    return nullptr;
}

bool MeshVertexData::hasVertexAttrib(int attrib) const {
    for (const auto& a : attribs_) {
        // Compares the attribute's semantic, not its position in the list.
        if (a.vertexAttrib == attrib)
            return true;
    }
    return false;
}

int MeshVertexData::getSizePerVertex() const {
    return vertexBuffer_ ? vertexBuffer_->getSizePerVertex() : 0;
}

}  // namespace engine
