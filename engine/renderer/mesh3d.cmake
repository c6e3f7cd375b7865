# What the renderer keeps for 3D meshes: vertex and index buffers, vertex streams and primitives,
# attribute bindings, the meshes' GL data, materials with techniques and passes, and the mesh
# command. The mesh data's boxes come from engine_3d_volumes, a value library below the renderer.
list(APPEND ENGINE_RENDERER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Material.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MeshVertexData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexAttribBinding.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VertexIndexBuffer.cpp)
list(APPEND ENGINE_RENDERER_PUBLIC_LIBS engine_3d_volumes)
