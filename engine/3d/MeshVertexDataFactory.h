// Turns a model file's mesh record into the GL vertex and index data the meshes draw. Main
// thread only (it makes GL buffers).
#pragma once

#include "engine/3d/Bundle3DData.h"
#include "engine/renderer/MeshVertexData.h"

namespace engine {

// The vertex buffer and one index data per sub-mesh with indices. A sub-mesh's box is the
// file's when the record has one box per index list, else computed from the vertex positions.
// Autoreleased; null when the record has no whole vertex.
MeshVertexData* meshVertexDataFromRecord(const MeshData& record);

}  // namespace engine
