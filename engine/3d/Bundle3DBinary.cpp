// The section readers of the binary model form. Every count read from the file is checked
// against the bytes left before anything is sized by it, so a lying count fails the read instead
// of allocating.
#include <memory>

#include "engine/3d/Bundle3D.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// The versions whose node transforms follow the single-node and skinned rules.
bool usesTransformRule(const std::string& version) {
    // A string comparison, not a numeric one: exactly three characters from "0.1" to "0.6" match.
    // "0.7", "1.2" and "0.10" do not, so their nodes keep the transform read from the file.
    return version.size() == 3 && version[0] == '0' && version[1] == '.' && version[2] >= '1' &&
           version[2] <= '6';
}

// The answer decides whether loadMeshDatasBinary reads six floats after each part's indices. A
// wrong answer puts the reader 24 bytes off for every part that follows.
bool storesPartBoxes(const std::string& version) {
    return version != "0.3" && version != "0.4" && version != "0.5";
}

// Smallest encodings, used to bound counts: a string of at least one byte, a matrix, and so on.
constexpr uint64_t kMinString = 4;
// Sixteen floats of four bytes.
constexpr uint64_t kMatrixBytes = 64;
// Vertex attributes have a handful of components; a larger size is a corrupt file, and refusing it
// keeps the vertex stride far from overflow.
constexpr uint32_t kMaxAttributeSize = 64;

// Used for version 0.1 meshes, which store the usage as a number; the later form stores names and
// goes through parseVertexAttribute. A usage without a case of its own passes through unchanged,
// so 1 stays 1.
int32_t semanticFromUsage(uint32_t usage) {
    switch (usage) {
        case 0:
            return 0;  // position
        case 2:
            return 2;  // texture coordinate
        case 3:
            return 6;  // normal
        case 4:
            return 7;  // blend weight
        case 5:
            return 8;  // blend index
        default:
            return static_cast<int32_t>(usage);
    }
}

}  // namespace

// Reads the single mesh of the oldest form: attributes, vertex floats, then one index list with
// neither an id nor a stored box. The mesh is handed over only after the last read succeeds, so a
// failure leaves meshdatas as it was.
bool Bundle3D::loadMeshDatasBinary_0_1(MeshDatas& meshdatas) {
    if (!seekToReference(kSectionMeshes, ""))
        return false;
    BundleReader& r = binaryReader_;
    auto mesh = std::make_unique<MeshData>();

    uint32_t attributeCount = 0;
    // Each attribute takes eight bytes here, a usage and a size of four bytes each.
    if (!r.read(&attributeCount) || attributeCount < 1 || !r.hasRoomFor(attributeCount, 8))
        return false;
    // The room check alone still lets a large file list a great many attributes, so the number
    // itself has a limit too.
    if (attributeCount > kMaxMeshAttributes) {
        engineLog("Bundle3D: a mesh lists %u vertex attributes (at most %u); model refused", attributeCount,
                  kMaxMeshAttributes);
        return false;
    }
    for (uint32_t i = 0; i < attributeCount; ++i) {
        uint32_t usage = 0;
        uint32_t size = 0;
        // With size held to 64, the byte size below is at most 256, and neither the multiplication
        // nor the casts can overflow.
        if (!r.read(&usage) || !r.read(&size) || size > kMaxAttributeSize)
            return false;
        MeshVertexAttribute attribute;
        attribute.size = static_cast<int32_t>(size);
        attribute.type = model_gl::kFloat;
        attribute.semantic = semanticFromUsage(usage);
        attribute.byteSize = static_cast<int32_t>(size * 4);
        mesh->attributes.push_back(attribute);
    }

    uint32_t floatCount = 0;
    if (!r.read(&floatCount) || floatCount < 1 || !r.hasRoomFor(floatCount, 4))
        return false;
    mesh->vertexFloatCount = static_cast<int32_t>(floatCount);
    // The allocation must stay behind the room check above: four bytes per float are known to be
    // left before the list is sized.
    mesh->vertices.resize(floatCount);
    if (!r.readFloats(mesh->vertices.data(), floatCount))
        return false;

    uint32_t indexCount = 0;
    if (!r.read(&indexCount) || !r.hasRoomFor(indexCount, 2))
        return false;
    std::vector<uint16_t> indices(indexCount);
    // An empty index list is accepted, and nothing is read for it.
    if (indexCount > 0 && r.read(indices.data(), 2, indexCount) != indexCount)
        return false;
    // The box has to be computed before the next line moves the indices away.
    mesh->subMeshBoxes.push_back(calculateAABB(mesh->vertices, mesh->perVertexSizeInBytes(), indices));
    mesh->subMeshIndices.push_back(std::move(indices));
    meshdatas.meshDatas.push_back(std::move(mesh));
    return true;
}

// Reads every mesh of the later form. Each one has its attributes, its shared vertex floats, and
// then parts that each bring an id, an index list and, depending on the version, a box.
bool Bundle3D::loadMeshDatasBinary(MeshDatas& meshdatas) {
    if (!seekToReference(kSectionMeshes, ""))
        return false;
    BundleReader& r = binaryReader_;
    uint32_t meshCount = 0;
    if (!r.read(&meshCount) || !r.hasRoomFor(meshCount, 4))
        return false;
    const bool boxesStored = storesPartBoxes(version_);

    // From here on a failure drops the whole list, meshes already read included, so the caller
    // never gets part of a model.
    auto fail = [&meshdatas] {
        meshdatas.resetData();
        return false;
    };
    for (uint32_t m = 0; m < meshCount; ++m) {
        auto mesh = std::make_unique<MeshData>();
        uint32_t attributeCount = 0;
        // An attribute is a size and two strings.
        if (!r.read(&attributeCount) || attributeCount < 1 ||
            !r.hasRoomFor(attributeCount, 4 + 2 * kMinString)) {
            return fail();
        }
        if (attributeCount > kMaxMeshAttributes) {
            engineLog("Bundle3D: a mesh lists %u vertex attributes (at most %u); model refused",
                      attributeCount, kMaxMeshAttributes);
            return fail();
        }
        mesh->attributeCount = static_cast<int32_t>(attributeCount);
        for (uint32_t i = 0; i < attributeCount; ++i) {
            uint32_t size = 0;
            if (!r.read(&size) || size > kMaxAttributeSize)
                return fail();
            MeshVertexAttribute attribute;
            attribute.size = static_cast<int32_t>(size);
            attribute.byteSize = static_cast<int32_t>(size * 4);
            // Type and semantic are strings in this form and must be read in this order, type
            // first. They stay separate statements because each call moves the reader on.
            attribute.type = parseGLType(r.readString());
            attribute.semantic = parseVertexAttribute(r.readString());
            mesh->attributes.push_back(attribute);
        }

        uint32_t floatCount = 0;
        if (!r.read(&floatCount) || floatCount < 1 || !r.hasRoomFor(floatCount, 4))
            return fail();
        mesh->vertices.resize(floatCount);
        if (!r.readFloats(mesh->vertices.data(), floatCount))
            return fail();

        uint32_t partCount = 0;
        if (!r.read(&partCount))
            partCount = 1;  // then the part itself fails to read
        // The part count has no room check of its own. A count that is too large ends at the first
        // part whose index count cannot be read, and nothing is sized by it.
        for (uint32_t p = 0; p < partCount; ++p) {
            // Ids, boxes and index lists are parallel: entry p of each belongs to the same part,
            // so every pass must add exactly one to all three.
            mesh->subMeshIds.push_back(r.readString());
            uint32_t indexCount = 0;
            if (!r.read(&indexCount) || !r.hasRoomFor(indexCount, 2))
                return fail();
            std::vector<uint16_t> indices(indexCount);
            if (indexCount > 0 && r.read(indices.data(), 2, indexCount) != indexCount)
                return fail();
            // A stored box follows the indices as two corners of three floats. Without one, the
            // box is worked out from the vertices the indices refer to, which needs the indices
            // before they are moved.
            if (boxesStored) {
                float box[6];
                if (!r.readFloats(box, 6))
                    return fail();
                mesh->subMeshBoxes.emplace_back(Vec3(box[0], box[1], box[2]), Vec3(box[3], box[4], box[5]));
            } else {
                mesh->subMeshBoxes.push_back(
                    calculateAABB(mesh->vertices, mesh->perVertexSizeInBytes(), indices));
            }
            mesh->subMeshIndices.push_back(std::move(indices));
            mesh->subMeshCount = static_cast<int32_t>(mesh->subMeshIndices.size());
        }
        meshdatas.meshDatas.push_back(std::move(mesh));
    }
    return true;
}

// The oldest form holds a single texture path, which becomes one material with one texture. An
// empty path, or one makeOlderDiffuseTexture refuses, fails the read.
bool Bundle3D::loadMaterialDataBinary_0_1(MaterialDatas& materialdatas) {
    if (!seekToReference(kSectionMaterials, ""))
        return false;
    const std::string path = binaryReader_.readString();
    if (path.empty())
        return false;
    MaterialTextureData texture;
    if (!makeOlderDiffuseTexture(path, &texture))
        return false;
    MaterialData material;
    material.textures.push_back(texture);
    materialdatas.materials.push_back(std::move(material));
    return true;
}

// Makes one material for each path. A refused path is skipped with its material, so positions
// close up: of three paths with the second refused, materials 0 and 1 hold the first and the
// third.
bool Bundle3D::loadMaterialsBinary_0_2(MaterialDatas& materialdatas) {
    if (!seekToReference(kSectionMaterials, ""))
        return false;
    BundleReader& r = binaryReader_;
    uint32_t count = 0;
    if (!r.read(&count))
        count = 1;
    for (uint32_t i = 0; i < count; ++i) {
        const std::string path = r.readString();
        if (path.empty())
            break;  // the list ends at the first empty path
        MaterialTextureData texture;
        if (!makeOlderDiffuseTexture(path, &texture))
            continue;
        MaterialData material;
        material.textures.push_back(texture);
        materialdatas.materials.push_back(std::move(material));
    }
    return true;
}

// Reads materials that each carry an id, fourteen unused floats and a list of textures. On failure
// the materials already completed stay in materialdatas; unlike the mesh reader, this one does not
// clear them.
bool Bundle3D::loadMaterialsBinary(MaterialDatas& materialdatas) {
    if (!seekToReference(kSectionMaterials, ""))
        return false;
    BundleReader& r = binaryReader_;
    uint32_t count = 0;
    if (!r.read(&count))
        count = 1;
    for (uint32_t i = 0; i < count; ++i) {
        MaterialData material;
        material.id = r.readString();
        // Colours and shininess are not kept, but a number that is not finite refuses the file
        // like anywhere else; a cut-off list reads as zero.
        float values[14];
        // The values must be read even though they are dropped, because the texture count lies
        // behind them.
        if (!r.readFloats(values, 14) && r.sawNonFinite())
            return false;
        uint32_t textureCount = 0;
        // Falling back to 1 rather than 0 makes the loop below run, so an empty texture id there
        // refuses the file instead of a material without textures being added.
        if (!r.read(&textureCount))
            textureCount = 1;
        for (uint32_t t = 0; t < textureCount; ++t) {
            MaterialTextureData texture;
            texture.id = r.readString();
            // This also bounds the loop: the texture count is not checked against the bytes left,
            // and a count that is too large stops at the first empty id or path.
            if (texture.id.empty())
                return false;
            const std::string path = r.readString();
            if (path.empty())
                return false;
            // The result is only remembered here. The placement, usage and wrap modes of a refused
            // texture still have to be read, or the next texture would start in the middle of this
            // record.
            const bool inside = makeTexture(path, &texture);
            float placement[4];
            if (!r.readFloats(placement, 4) && r.sawNonFinite())  // not kept
                return false;
            texture.usage = parseTextureUsage(r.readString());
            texture.wrapS = parseGLType(r.readString());
            texture.wrapT = parseGLType(r.readString());
            if (inside)
                material.textures.push_back(texture);
        }
        materialdatas.materials.push_back(std::move(material));
    }
    return true;
}

bool Bundle3D::loadNodesBinary(NodeDatas& nodedatas) {
    if (!seekToReference(kSectionNodes, ""))
        return false;
    uint32_t count = 0;
    // A node record is at least an id, a flag, a matrix and two counts.
    if (!binaryReader_.read(&count) || !binaryReader_.hasRoomFor(count, kMinString + 1 + kMatrixBytes + 8)) {
        return false;
    }
    // Notes whether a number that is not finite was met before this section, so that the check
    // after the loop reacts only to one first met in this tree.
    const bool finiteBefore = !binaryReader_.sawNonFinite();
    for (uint32_t i = 0; i < count; ++i) {
        bool skeleton = false;
        // The flag starts false for each root and comes back true if any node of its tree is
        // marked. That decides which of the two lists the whole tree joins.
        auto node = parseNodesRecursivelyBinary(skeleton, count == 1, 0);
        if (!node)
            continue;  // a node that failed to read is left out
        (skeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(std::move(node));
    }
    // A transform that is not finite refuses the whole tree, not only its node.
    if (finiteBefore && binaryReader_.sawNonFinite()) {
        nodedatas.resetData();
        return false;
    }
    return true;
}

// Reads one node and then its children, depth first, in file order: id, flag, matrix, parts, child
// count, children. The skeleton argument is only ever set, never cleared, so a marked descendant
// marks the root's whole tree. Returns null when the node's own record cannot be read; the caller
// then leaves it out.
std::unique_ptr<NodeData> Bundle3D::parseNodesRecursivelyBinary(bool& skeleton, bool singleSprite,
                                                                int depth) {
    // Roots have depth 0. The limit keeps a deeply nested file from using up the call stack
    // through this recursion.
    if (depth > kMaxTreeDepth)
        return nullptr;
    BundleReader& r = binaryReader_;
    auto node = std::make_unique<NodeData>();
    node->id = r.readString();

    uint8_t flag = 0;
    if (!r.read(&flag))
        return nullptr;
    if (flag)
        skeleton = true;
    Mat4 transform;
    // Held in a local because whether it is used depends on the parts, which come later in the
    // record.
    if (!r.readMatrix(&transform))
        return nullptr;

    uint32_t partCount = 0;
    // A part takes at least 16 bytes: two strings and two counts, four bytes each.
    if (!r.read(&partCount) || !r.hasRoomFor(partCount, 2 * kMinString + 8))
        return nullptr;
    bool skinned = false;
    for (uint32_t p = 0; p < partCount; ++p) {
        auto model = std::make_unique<ModelData>();
        model->subMeshId = r.readString();
        model->materialId = r.readString();
        if (model->subMeshId.empty() || model->materialId.empty())
            return nullptr;

        uint32_t boneCount = 0;
        if (!r.read(&boneCount) || !r.hasRoomFor(boneCount, kMinString + kMatrixBytes))
            return nullptr;
        if (boneCount > 0)
            skinned = true;
        for (uint32_t b = 0; b < boneCount; ++b) {
            // Names and poses are added in step, so bone b of the part uses pose b. A pose that
            // fails to read discards the entire node, never leaving a name without its pose.
            model->bones.push_back(r.readString());
            Mat4 pose;
            if (!r.readMatrix(&pose))
                return nullptr;
            model->inverseBindPoses.push_back(pose);
        }

        uint32_t uvMappings = 0;
        if (!r.read(&uvMappings) || !r.hasRoomFor(uvMappings, 4))
            return nullptr;
        for (uint32_t u = 0; u < uvMappings; ++u) {
            uint32_t n = 0;
            if (!r.read(&n) || !r.hasRoomFor(n, 4))
                return nullptr;
            // Moves forward from the current position; with n = 3 it skips 12 bytes. Widening n
            // before the multiplication keeps a large count from wrapping, and the room check
            // above keeps the move inside the data.
            r.seek(static_cast<int64_t>(n) * 4, 1);  // texture index lists: not kept
        }
        node->modelDatas.push_back(std::move(model));
    }

    // In versions 0.1 to 0.6 the stored matrix is replaced by the identity when a part of this
    // node has bones, or when the file has a single root. The second case covers every node below
    // that root as well, since singleSprite is passed down. In version 0.5 with two roots, a node
    // without bones keeps its matrix.
    node->transform = (usesTransformRule(version_) && (skinned || singleSprite)) ? Mat4::IDENTITY : transform;

    uint32_t childCount = 0;
    if (!r.read(&childCount) || !r.hasRoomFor(childCount, kMinString + 1 + kMatrixBytes + 8))
        return nullptr;
    for (uint32_t c = 0; c < childCount; ++c) {
        // A child that fails is left out while its parent and the siblings read so far are kept.
        auto child = parseNodesRecursivelyBinary(skeleton, singleSprite, depth + 1);
        if (child)
            node->children.push_back(std::move(child));
    }
    return node;
}

// Reads the skin bones first, then the root, then the parent links. The order matters because node
// bones are numbered after the skin bones: a skin bone appended later would shift indices already
// stored in rootBoneIndex and boneChildren.
bool Bundle3D::loadSkinDataBinary(SkinData* skindata) {
    if (!seekToReference(kSectionSkin, ""))
        return false;
    BundleReader& r = binaryReader_;
    r.readString();  // skin name: not kept
    Mat4 bindShape;
    // Read to reach the bone count and not kept, but a matrix that cannot be read still fails the
    // skin.
    if (!r.readMatrix(&bindShape))
        return false;

    uint32_t boneCount = 0;
    if (!r.read(&boneCount) || boneCount == 0 || !r.hasRoomFor(boneCount, kMinString + kMatrixBytes))
        return false;
    for (uint32_t i = 0; i < boneCount; ++i) {
        skindata->appendSkinBoneName(r.readString());
        Mat4 pose;
        if (!r.readMatrix(&pose))
            return false;
        skindata->inverseBindPoses.push_back(pose);
    }
    // Must come before the first placeBone call, which writes into this list by index. A skin bone
    // that is neither the root nor a child in a link keeps the identity.
    skindata->skinBoneOriginMatrices.assign(boneCount, Mat4::IDENTITY);

    // Gives a child bone its origin matrix and returns its bone index. The matrix goes to the
    // entry of the bone's own name, also when the name was first met as a parent of an earlier
    // link (then the bone already has its index and the matrices after it must not shift).
    auto placeBone = [skindata](const std::string& name, const Mat4& origin) {
        if (skindata->getSkinBoneNameIndex(name) < 0)
            skindata->addNodeBoneName(name);
        const int index = skindata->getBoneNameIndex(name);
        skindata->setOriginMatrix(index, origin);
        return index;
    };

    const std::string rootName = r.readString();
    // A cut-off root matrix does not fail the read; what is missing reads as zero.
    Mat4 rootMatrix;
    if (!r.readMatrix(&rootMatrix) && r.sawNonFinite())
        return false;
    // With three skin bones, a root named like one of them gets that bone's index, and any other
    // root becomes the first node bone, index 3.
    skindata->rootBoneIndex = placeBone(rootName, rootMatrix);

    uint32_t linkCount = 0;
    // Data that ends here is accepted as a skin with a root and no links.
    if (!r.read(&linkCount))
        return true;
    if (!r.hasRoomFor(linkCount, 2 * kMinString + kMatrixBytes))
        return false;
    for (uint32_t i = 0; i < linkCount; ++i) {
        const std::string childName = r.readString();
        const std::string parentName = r.readString();
        Mat4 origin;
        if (!r.readMatrix(&origin))
            return false;
        // The child is placed before an unknown parent is added, so it gets the lower index. With
        // three skin bones and a root at 3, a link between two new names makes the child 4 and the
        // parent 5, and boneChildren[5] receives 4.
        const int child = placeBone(childName, origin);
        if (skindata->getSkinBoneNameIndex(parentName) < 0)
            skindata->addNodeBoneName(parentName);
        skindata->boneChildren[skindata->getBoneNameIndex(parentName)].push_back(child);
    }
    return true;
}

// Finds one animation and reads its keys. Versions 0.1 and 0.2 hold one animation without a count,
// 0.3 and 0.4 start with a count, and later versions look up a section by name, so id "run" asks
// for "runanimation". Failures after the section is found and its count read leave animationdata
// empty.
bool Bundle3D::loadAnimationDataBinary(const std::string& id, Animation3DData* animationdata) {
    const bool oldest = version_ == "0.1" || version_ == "0.2" || version_ == "0.3";
    const bool counted = version_ == "0.3" || version_ == "0.4";
    const bool firstSection = oldest || version_ == "0.4";
    const std::string wanted = (firstSection || id.empty()) ? std::string() : id + "animation";
    if (!seekToReference(kSectionAnimations, wanted))
        return false;

    BundleReader& r = binaryReader_;
    uint32_t animationCount = 1;
    if (counted && !r.read(&animationCount))
        return false;
    // A key is at least its time, plus the flags byte or, in the oldest versions, all ten values.
    const uint64_t minKey = oldest ? 4 + 40 : 4 + 1;

    for (uint32_t a = 0; a < animationCount; ++a) {
        // Animations carry no length, so an unwanted one has to be read through to reach the next.
        // Clearing here drops its keys before the next is read.
        animationdata->resetData();
        const std::string animationId = r.readString();
        uint32_t trackCount = 0;
        if (!r.readFloats(&animationdata->totalTime, 1) || !r.read(&trackCount) ||
            !r.hasRoomFor(trackCount, kMinString + 4)) {
            animationdata->resetData();
            return false;
        }
        for (uint32_t t = 0; t < trackCount; ++t) {
            const std::string bone = r.readString();
            uint32_t keyCount = 0;
            // With 100 bytes left, at most 2 keys of the oldest form (44 bytes each) or 20 of the
            // later one (at least 5 each) pass, which bounds the three reservations below.
            if (!r.read(&keyCount) || !r.hasRoomFor(keyCount, minKey)) {
                animationdata->resetData();
                return false;
            }
            // Looking the bone up creates its entry in all three maps, even for a track without
            // keys. A bone listed twice gets the second track's keys appended to the first's.
            auto& rotations = animationdata->rotationKeys[bone];
            auto& scales = animationdata->scaleKeys[bone];
            auto& translations = animationdata->translationKeys[bone];
            rotations.reserve(keyCount);
            scales.reserve(keyCount);
            translations.reserve(keyCount);
            for (uint32_t k = 0; k < keyCount; ++k) {
                float time = 0.0f;
                // Bits 1, 2 and 4 stand for rotation, scale and translation, stored in that order.
                // The oldest versions have no flags byte, so all three are assumed. In later
                // versions flags of 5 mean rotation and translation: 4 + 1 + 16 + 12 = 33 bytes
                // for the key.
                uint8_t flags = 0x07;
                bool ok = r.readFloats(&time, 1) && (oldest || r.read(&flags));
                if (ok && (flags & 0x01)) {
                    float q[4];
                    ok = r.readFloats(q, 4);
                    rotations.push_back({time, Quaternion(q[0], q[1], q[2], q[3])});
                }
                if (ok && (flags & 0x02)) {
                    float s[3];
                    ok = r.readFloats(s, 3);
                    scales.push_back({time, Vec3(s[0], s[1], s[2])});
                }
                if (ok && (flags & 0x04)) {
                    float p[3];
                    ok = r.readFloats(p, 3);
                    translations.push_back({time, Vec3(p[0], p[1], p[2])});
                }
                // A failed read above still pushes its key before ok is tested, so the data must
                // be cleared here and not merely abandoned.
                if (!ok) {
                    animationdata->resetData();
                    return false;
                }
            }
        }
        // An empty id takes the first animation; otherwise the first match wins, whereas the JSON
        // reader takes the last. The stored id must match even when the section was found by name.
        if (id.empty() || id == animationId)
            return true;
    }
    // No id matched. Without this the caller would find the keys of the last animation read.
    animationdata->resetData();
    return false;
}

}  // namespace engine
