// MeshVertexData and MeshIndexData: the GL side of one 3D mesh as the renderer sees it. The vertex
// data holds one vertex buffer with its attribute layout (and the same layout as vertex streams);
// each index data is one sub-mesh: an index buffer with its primitive type, box and id. The vertex
// attribute binding and the mesh command read them; the 3D model classes build them from a
// model's records. Reference counted: the vertex data retains its buffer, streams and index data;
// an index data retains its index buffer and points back at its vertex data without retaining it.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/3d/BoundingVolumes.h"
#include "engine/core/Ref.h"
#include "engine/renderer/VertexData.h"
#include "engine/renderer/VertexIndexBuffer.h"

namespace engine {

class MeshVertexData;

// One vertex attribute of a mesh; attributes lie one after another inside each vertex.
struct MeshVertexAttrib {
    int32_t size = 0;             // components
    GLenum type = GL_FLOAT;       // component type
    int32_t vertexAttrib = 0;     // semantic: the attribute location (GLProgram::VERTEX_ATTRIB_*)
    int32_t attribSizeBytes = 0;  // bytes of the attribute in a vertex
};

class MeshIndexData : public Ref {
  public:
    // Autoreleased; null without an index buffer.
    static MeshIndexData* create(const std::string& id, MeshVertexData* vertexData, IndexBuffer* indexBuffer,
                                 const AABB& aabb);
    ~MeshIndexData() override;

    const VertexBuffer* getVertexBuffer() const;
    IndexBuffer* getIndexBuffer() const { return indexBuffer_; }
    MeshVertexData* getMeshVertexData() const { return vertexData_; }
    const AABB& getAABB() const { return aabb_; }
    const std::string& getId() const { return id_; }
    GLenum getPrimitiveType() const { return primitiveType_; }
    void setPrimitiveType(GLenum type) { primitiveType_ = type; }

  protected:
    MeshIndexData() = default;

    IndexBuffer* indexBuffer_ = nullptr;    // retained
    MeshVertexData* vertexData_ = nullptr;  // not retained: the vertex data owns this
    AABB aabb_;
    std::string id_;
    GLenum primitiveType_ = GL_TRIANGLES;
};

class MeshVertexData : public Ref {
  public:
    // A sub-mesh: its id, 16-bit index list and box.
    struct SubMesh {
        std::string id;
        std::vector<uint16_t> indices;
        AABB aabb;
    };

    // Builds the vertex buffer from interleaved floats laid out as the attributes say, and one
    // index data per sub-mesh. Autoreleased; null when the attributes give no vertex size or there
    // are no whole vertices. A sub-mesh without indices gets no index data: an empty buffer cannot
    // be drawn.
    static MeshVertexData* create(const std::vector<float>& vertices,
                                  const std::vector<MeshVertexAttrib>& attribs,
                                  const std::vector<SubMesh>& subMeshes);
    ~MeshVertexData() override;

    VertexBuffer* getVertexBuffer() const { return vertexBuffer_; }
    VertexData* getVertexData() const { return vertexStreams_; }
    const std::vector<MeshIndexData*>& getIndexDatas() const { return indexDatas_; }
    const std::vector<MeshVertexAttrib>& getMeshVertexAttribs() const { return attribs_; }
    int getMeshVertexAttribCount() const { return static_cast<int>(attribs_.size()); }
    const MeshVertexAttrib& getMeshVertexAttrib(int index) const {
        return attribs_[static_cast<size_t>(index)];
    }
    // The first index data with the id, or null.
    MeshIndexData* getMeshIndexDataById(const std::string& id) const;
    bool hasVertexAttrib(int attrib) const;
    int getSizePerVertex() const;

  protected:
    MeshVertexData() = default;

    VertexData* vertexStreams_ = nullptr;     // retained
    VertexBuffer* vertexBuffer_ = nullptr;    // retained
    std::vector<MeshIndexData*> indexDatas_;  // retained
    std::vector<MeshVertexAttrib> attribs_;
};

}  // namespace engine
