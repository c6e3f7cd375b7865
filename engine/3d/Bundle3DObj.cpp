// Wavefront OBJ models: tinyobjloader parses the OBJ and MTL text, read through the file
// utilities; this file turns its shapes and materials into the model records. Every index the
// library hands over is checked against the arrays it names, and polygons are split into
// triangles here (the library is asked not to), so a broken face never reads outside the data.
#include <tiny_obj_loader.h>

#include <map>
#include <sstream>
#include <tuple>

#include "engine/3d/Bundle3D.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Hands the library the MTL files it asks for, read through the file utilities from the material
// folder. A name that would leave that folder is not read (one log line); a missing file leaves the
// model without materials (the library then uses its default material).
class FileUtilsMaterialReader : public tinyobj::MaterialReader {
  public:
    explicit FileUtilsMaterialReader(std::string baseDir) : baseDir_(std::move(baseDir)) {}

    bool operator()(const std::string& matId, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* matMap, std::string* warn, std::string* err) override {
        if (matId.empty())
            return false;  // names no file
        if (!Bundle3D::isTexturePathInsideModel(matId)) {
            // The library keeps its warnings to itself; the refusal is logged here.
            engineLog("Bundle3D: material file \"%s\" lies outside the model's folder; left out",
                      Bundle3D::printableName(matId).c_str());
            *warn += "material file " + matId + " lies outside the model's folder\n";
            return false;
        }
        FileUtils* files = FileUtils::getInstance();
        const std::string path = baseDir_ + matId;
        if (!files || !files->isFileExist(path)) {
            *warn += "material file " + path + " not found\n";
            return false;
        }
        std::istringstream stream(files->getStringFromFile(path));
        tinyobj::LoadMtl(matMap, materials, &stream, warn, err);
        return true;
    }

  private:
    std::string baseDir_;
};

// The folder part of a path, up to and including the last of the given separators.
std::string folderOf(const std::string& path, const char* separators) {
    const size_t at = path.find_last_of(separators);
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

MeshVertexAttribute floatAttribute(int32_t size, int32_t semantic) {
    MeshVertexAttribute attribute;
    attribute.size = size;
    attribute.type = model_gl::kFloat;
    attribute.semantic = semantic;
    attribute.byteSize = size * 4;
    return attribute;
}

// One shape as mesh and node records. False when its faces name data that is not there or it has
// more distinct vertices than 16-bit indices reach.
bool convertShape(const tinyobj::attrib_t& attrib, const tinyobj::shape_t& shape, int* subMeshCounter,
                  MeshData* mesh, NodeData* node) {
    const auto& indices = shape.mesh.indices;
    const size_t positionCount = attrib.vertices.size() / 3;
    const size_t normalCount = attrib.normals.size() / 3;
    const size_t texCoordCount = attrib.texcoords.size() / 2;

    // The shape has normals (texture coordinates) when every corner of its faces names one.
    bool hasNormals = !indices.empty();
    bool hasTexCoords = !indices.empty();
    for (const auto& index : indices) {
        if (index.vertex_index < 0 || static_cast<size_t>(index.vertex_index) >= positionCount)
            return false;
        if (index.normal_index < 0) {
            hasNormals = false;
        } else if (static_cast<size_t>(index.normal_index) >= normalCount) {
            return false;
        }
        if (index.texcoord_index < 0) {
            hasTexCoords = false;
        } else if (static_cast<size_t>(index.texcoord_index) >= texCoordCount) {
            return false;
        }
    }

    if (!indices.empty())
        mesh->attributes.push_back(floatAttribute(3, 0));
    if (hasNormals)
        mesh->attributes.push_back(floatAttribute(3, 6));
    if (hasTexCoords)
        mesh->attributes.push_back(floatAttribute(2, 2));

    // Corners that share position, normal and texture coordinate share one vertex.
    std::map<std::tuple<int, int, int>, uint16_t> vertexOf;
    auto vertexFor = [&](const tinyobj::index_t& index, uint16_t* out) {
        const auto key = std::make_tuple(index.vertex_index, hasNormals ? index.normal_index : -1,
                                         hasTexCoords ? index.texcoord_index : -1);
        const auto found = vertexOf.find(key);
        if (found != vertexOf.end()) {
            *out = found->second;
            return true;
        }
        if (vertexOf.size() > 0xFFFF)
            return false;  // beyond what 16-bit indices reach
        const auto v = static_cast<size_t>(index.vertex_index);
        mesh->vertices.insert(mesh->vertices.end(), {attrib.vertices[3 * v], attrib.vertices[3 * v + 1],
                                                     attrib.vertices[3 * v + 2]});
        if (hasNormals) {
            const auto n = static_cast<size_t>(index.normal_index);
            mesh->vertices.insert(mesh->vertices.end(), {attrib.normals[3 * n], attrib.normals[3 * n + 1],
                                                         attrib.normals[3 * n + 2]});
        }
        if (hasTexCoords) {
            const auto t = static_cast<size_t>(index.texcoord_index);
            mesh->vertices.insert(mesh->vertices.end(),
                                  {attrib.texcoords[2 * t], attrib.texcoords[2 * t + 1]});
        }
        *out = static_cast<uint16_t>(vertexOf.size());
        vertexOf.emplace(key, *out);
        return true;
    };

    // Triangles grouped by material, in ascending material index: those without one (-1) first.
    // Polygons are split into fans around their first corner.
    std::map<int, std::vector<uint16_t>> groups;
    size_t corner = 0;
    for (size_t face = 0; face < shape.mesh.num_face_vertices.size(); ++face) {
        const size_t count = shape.mesh.num_face_vertices[face];
        if (corner + count > indices.size())
            return false;
        const int material = face < shape.mesh.material_ids.size() ? shape.mesh.material_ids[face] : -1;
        for (size_t k = 1; k + 1 < count; ++k) {
            uint16_t triangle[3];
            if (!vertexFor(indices[corner], &triangle[0]) || !vertexFor(indices[corner + k], &triangle[1]) ||
                !vertexFor(indices[corner + k + 1], &triangle[2])) {
                return false;
            }
            auto& list = groups[material < 0 ? -1 : material];
            list.insert(list.end(), triangle, triangle + 3);
        }
        corner += count;
    }

    node->id = shape.name;
    const int stride = mesh->perVertexSizeInBytes();
    for (auto& [material, list] : groups) {
        const std::string subMeshId = std::to_string((*subMeshCounter)++);
        mesh->subMeshBoxes.push_back(Bundle3D::calculateAABB(mesh->vertices, stride, list));
        mesh->subMeshIndices.push_back(std::move(list));
        mesh->subMeshIds.push_back(subMeshId);
        auto model = std::make_unique<ModelData>();
        model->subMeshId = subMeshId;
        model->materialId = material < 0 ? std::string() : std::to_string(material);
        node->modelDatas.push_back(std::move(model));
    }
    return true;
}

}  // namespace

namespace {

// Hands the library one MTL text whatever file it names (for models held in memory).
class TextMaterialReader : public tinyobj::MaterialReader {
  public:
    explicit TextMaterialReader(const std::string& text) : text_(text) {}
    bool operator()(const std::string& /*matId*/, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* matMap, std::string* warn, std::string* err) override {
        std::istringstream stream(text_);
        tinyobj::LoadMtl(matMap, materials, &stream, warn, err);
        return true;
    }

  private:
    const std::string& text_;
};

bool convertObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                const std::string& objText, tinyobj::MaterialReader* materialReader,
                const std::string& modelDir) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    std::string err;
    std::istringstream objStream(objText);
    // The library is not asked to split polygons: its splitting reads corners without checking
    // them against the vertices. convertShape splits them after its checks.
    const bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &objStream, materialReader,
                                     /*triangulate=*/false, /*default_vcols_fallback=*/false);
    if (!ok || !err.empty())
        return false;

    for (size_t i = 0; i < materials.size(); ++i) {
        MaterialData material;
        material.id = std::to_string(i);
        MaterialTextureData texture;
        const std::string& name = materials[i].diffuse_texname;
        if (Bundle3D::isTexturePathInsideModel(name)) {
            texture.filename = name.empty() ? std::string() : modelDir + name;
        } else {
            engineLog("Bundle3D: texture \"%s\" lies outside the model's folder; left out",
                      Bundle3D::printableName(name).c_str());
        }
        texture.usage = TextureUsage::DIFFUSE;
        texture.wrapS = texture.wrapT = model_gl::kClampToEdge;
        material.textures.push_back(texture);
        materialdatas.materials.push_back(std::move(material));
    }

    int subMeshCounter = 0;  // one count over the whole file
    for (const auto& shape : shapes) {
        auto mesh = std::make_unique<MeshData>();
        auto node = std::make_unique<NodeData>();
        if (!convertShape(attrib, shape, &subMeshCounter, mesh.get(), node.get())) {
            meshdatas.resetData();
            materialdatas.resetData();
            nodedatas.resetData();
            return false;
        }
        nodedatas.nodes.push_back(std::move(node));
        meshdatas.meshDatas.push_back(std::move(mesh));
    }
    return true;
}

}  // namespace

bool Bundle3D::loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                       const std::string& fullPath, const char* mtlBasePath) {
    meshdatas.resetData();
    materialdatas.resetData();
    nodedatas.resetData();

    FileUtils* files = FileUtils::getInstance();
    if (!files || !files->isFileExist(fullPath))
        return false;
    const std::string mtlBase = mtlBasePath ? std::string(mtlBasePath) : folderOf(fullPath, "\\/");
    FileUtilsMaterialReader materialReader(mtlBase);
    return convertObj(meshdatas, materialdatas, nodedatas, files->getStringFromFile(fullPath),
                      &materialReader, folderOf(fullPath, "/"));
}

bool Bundle3D::loadObjData(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                           const std::string& objText, const std::string& mtlText,
                           const std::string& modelDir) {
    meshdatas.resetData();
    materialdatas.resetData();
    nodedatas.resetData();
    TextMaterialReader materialReader(mtlText);
    return convertObj(meshdatas, materialdatas, nodedatas, objText, &materialReader, modelDir);
}

}  // namespace engine
