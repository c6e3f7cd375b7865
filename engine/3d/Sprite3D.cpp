/*
 * Builds a node's meshes, skeleton and child nodes from a model file, or from the records an
 * earlier load cached, and draws the meshes when the node is visited. initWithFile drops the
 * earlier model and tries the cache; on a miss it reads the file, builds through initFrom and
 * stores the result for later nodes of that path. Both routes fill meshVertexDatas_ first, then
 * skeleton_, then walk the node records, because makeMesh looks up sub-meshes in the one and binds
 * skins to the other. Materials are first chosen unlit, and draw swaps them through
 * generateMaterials when light starts or stops reaching the node.
 */
#include "engine/3d/Sprite3D.h"

#include <cstring>
#include <new>

#include "engine/3d/Bundle3D.h"
#include "engine/3d/Light.h"
#include "engine/3d/MeshVertexDataFactory.h"
#include "engine/3d/Sprite3DMaterial.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Quaternion.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// Splits the matrix into position, rotation and scale, the parts the node's setters take. Those
// parts cannot express shear, so a sheared matrix is only approximated.
void applyTransform(Node* node, const Mat4& transform) {
    Vec3 scale;
    Vec3 translation;
    Quaternion rotation;
    transform.decompose(&scale, &rotation, &translation);
    node->setPosition3D(translation);
    node->setRotationQuat(rotation);
    node->setScaleX(scale.x);
    node->setScaleY(scale.y);
    node->setScaleZ(scale.z);
}

// The result points into the record's own texture list, so it is good only while that record lives
// and its list stays unchanged.
const MaterialTextureData* textureOfUsage(const MaterialData& material, TextureUsage usage) {
    for (const MaterialTextureData& texture : material.textures) {
        if (texture.usage == usage)
            return &texture;
    }
    return nullptr;
}

const MaterialData* materialById(const MaterialDatas& materials, const std::string& id) {
    for (const MaterialData& material : materials.materials) {
        if (material.id == id)
            return &material;
    }
    return nullptr;
}

void setLinearParameters(Texture2D* texture, const MaterialTextureData& record) {
    // Newer files may name no wrap mode (0), which GL refuses: such a texture is clamped, as the
    // older forms always are.
    const uint32_t wrapS = record.wrapS ? record.wrapS : GL_CLAMP_TO_EDGE;
    const uint32_t wrapT = record.wrapT ? record.wrapT : GL_CLAMP_TO_EDGE;
    // With GL_LINEAR as the minifying filter GL samples only the base level, so these textures
    // need no mipmaps.
    texture->setTexParameters(Texture2D::TexParams{GL_LINEAR, GL_LINEAR, wrapS, wrapT});
}

// The textures a material record names for the mesh; the first record of a usage wins.
void assignTextures(Mesh* mesh, const ModelData& model, const MaterialDatas& materials) {
    // A model without a material id borrows the first material, and only its diffuse file name: no
    // wrap modes, transparency or normal map are taken from it.
    if (model.materialId.empty() && !materials.materials.empty()) {
        if (const MaterialTextureData* diffuse =
                textureOfUsage(materials.materials[0], TextureUsage::DIFFUSE))
            mesh->setTexture(diffuse->filename);
        return;
    }
    const MaterialData* material = materialById(materials, model.materialId);
    if (!material)
        return;
    if (const MaterialTextureData* diffuse = textureOfUsage(*material, TextureUsage::DIFFUSE)) {
        mesh->setTexture(diffuse->filename);
        // The transparent flag comes from the mere presence of a TRANSPARENCY record, whose own
        // image is not loaded here. It is set only once the mesh has its diffuse texture.
        if (Texture2D* texture = mesh->getTexture()) {
            setLinearParameters(texture, *diffuse);
            mesh->setTransparent(textureOfUsage(*material, TextureUsage::TRANSPARENCY) != nullptr);
        }
    }
    if (const MaterialTextureData* normal = textureOfUsage(*material, TextureUsage::NORMAL)) {
        Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(normal->filename);
        if (texture)
            setLinearParameters(texture, *normal);
        mesh->setTexture(texture, TextureUsage::NORMAL);
    }
}

}  // namespace

// ---- ModelDataCache ------------------------------------------------------------------------

CachedModelData::~CachedModelData() {
    for (MeshVertexData* data : meshVertexDatas)
        data->release();
    // Entries may be null: initWithFile stores a null for a mesh that has no program state.
    for (GLProgramState* state : programStates) {
        if (state)
            state->release();
    }
}

ModelDataCache* ModelDataCache::getInstance() {
    static ModelDataCache* instance = new ModelDataCache();  // lives for the process
    return instance;
}

bool ModelDataCache::addModelData(const std::string& path, std::unique_ptr<CachedModelData> data) {
    // try_emplace leaves the argument unmoved when the path is taken. The parameter then destroys
    // the record on return, and its destructor gives back the references it held.
    return entries_.try_emplace(path, std::move(data)).second;
}

// The caller only borrows the entry, which dies with removeAllModelData, so loadFromCache takes
// its own references to the vertex data it keeps.
const CachedModelData* ModelDataCache::getModelData(const std::string& path) const {
    auto it = entries_.find(path);
    return it == entries_.end() ? nullptr : it->second.get();
}

// Nodes already built keep their vertex data through their own references. The next load of a path
// reads the file again.
void ModelDataCache::removeAllModelData() {
    entries_.clear();
}

// ---- Sprite3D ------------------------------------------------------------------------------

Sprite3D* Sprite3D::create() {
    auto* node = new (std::nothrow) Sprite3D();
    if (!node)
        return nullptr;
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    // Hands the creation reference to the autorelease pool, so a caller that wants to keep the
    // node must retain it or add it to a parent.
    node->autorelease();
    return node;
}

Sprite3D* Sprite3D::create(const std::string& path) {
    auto* node = new (std::nothrow) Sprite3D();
    if (!node)
        return nullptr;
    if (!node->initWithFile(path)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

Sprite3D::~Sprite3D() {
    // Runs before Node's destructor, so the child list still exists when the attachment nodes are
    // removed from it.
    releaseModel();
}

void Sprite3D::releaseModel() {
    // Attachment nodes go first: each holds a plain pointer to a bone that the skeleton keeps
    // alive, so they must not stay in the tree once the skeleton is released.
    removeAllAttachNodes();
    if (skeleton_)
        skeleton_->release();
    skeleton_ = nullptr;
    for (Mesh* mesh : meshes_)
        mesh->release();
    meshes_.clear();
    for (MeshVertexData* data : meshVertexDatas_)
        data->release();
    meshVertexDatas_.clear();
}

bool Sprite3D::initWithFile(const std::string& path) {
    aabbDirty_ = true;
    // Happens before anything is read, so a load that fails leaves the node without its earlier
    // meshes and skeleton.
    releaseModel();
    if (loadFromCache(path))
        return true;

    auto nodeDatas = std::make_unique<NodeDatas>();
    auto meshDatas = std::make_unique<MeshDatas>();
    auto materialDatas = std::make_unique<MaterialDatas>();
    if (!loadFromFile(path, *nodeDatas, *meshDatas, *materialDatas))
        return false;
    // initFrom only borrows the records, so it must run before they are moved into the cache
    // entry. The mesh records are not moved; they are freed on return, because later nodes share
    // the finished MeshVertexData objects.
    initFrom(*nodeDatas, *meshDatas, *materialDatas);

    auto cached = std::make_unique<CachedModelData>();
    // Copies pointers only. The entry needs the extra retain on each, or its vertex data would go
    // away with this node.
    cached->meshVertexDatas = meshVertexDatas_;
    for (MeshVertexData* data : meshVertexDatas_)
        data->retain();
    for (Mesh* mesh : meshes_) {
        GLProgramState* state = mesh->getGLProgramState();
        if (state)
            state->retain();
        // Nulls are stored too, so that state i stays paired with mesh i. loadFromCache replays
        // the same records in the same order and relies on that index. Meshes of child nodes are
        // not covered; createChildModelNode chooses their materials on each load.
        cached->programStates.push_back(state);
    }
    cached->nodeDatas = std::move(nodeDatas);
    cached->materialDatas = std::move(materialDatas);
    ModelDataCache::getInstance()->addModelData(path, std::move(cached));

    const Rect box = getBoundingBox();
    setContentSize(box.size);
    return true;
}

bool Sprite3D::loadFromFile(const std::string& path, NodeDatas& nodeDatas, MeshDatas& meshDatas,
                            MaterialDatas& materialDatas) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(path);
    const std::string extension = files->getFileExtension(path);
    if (extension == ".obj")
        return Bundle3D::loadObj(meshDatas, materialDatas, nodeDatas, fullPath, nullptr);
    if (extension != ".c3b" && extension != ".c3t")
        return false;
    Bundle3D* bundle = Bundle3D::createBundle();
    if (!bundle)
        return false;
    // The chain stops at the first step that fails. The result is held in a local so that the
    // bundle is destroyed on success and failure alike.
    const bool loaded = bundle->load(fullPath) && bundle->loadMeshDatas(meshDatas) &&
                        bundle->loadMaterials(materialDatas) && bundle->loadNodes(nodeDatas);
    Bundle3D::destroyBundle(bundle);
    return loaded;
}

bool Sprite3D::loadFromCache(const std::string& path) {
    const CachedModelData* cached = ModelDataCache::getInstance()->getModelData(path);
    if (!cached)
        return false;
    for (MeshVertexData* data : cached->meshVertexDatas) {
        data->retain();
        meshVertexDatas_.push_back(data);
    }
    // Vertex data is shared between nodes of a path, but each node builds its own skeleton from
    // the cached records, so each can hold a different pose.
    skeleton_ = Skeleton3D::create(cached->nodeDatas->skeleton);
    if (skeleton_)
        skeleton_->retain();
    const bool single = cached->nodeDatas->nodes.size() == 1;
    for (const auto& record : cached->nodeDatas->nodes) {
        if (record)
            createNode(*record, this, *cached->materialDatas, single);
    }
    for (const auto& record : cached->nodeDatas->skeleton) {
        if (record)
            createAttachedNodes(*record, *cached->materialDatas);
    }
    // Each mesh draws with its own copy of the first node's program state.
    for (size_t i = 0; i < meshes_.size() && i < cached->programStates.size(); ++i) {
        if (GLProgramState* state = cached->programStates[i])
            meshes_[i]->setGLProgramState(state->clone());
    }
    return true;
}

void Sprite3D::initFrom(const NodeDatas& nodeDatas, const MeshDatas& meshDatas,
                        const MaterialDatas& materialDatas) {
    for (const auto& record : meshDatas.meshDatas) {
        if (!record)
            continue;
        // A record without whole vertices makes no vertex data; its sub-meshes stay unknown.
        if (MeshVertexData* data = meshVertexDataFromRecord(*record)) {
            data->retain();
            meshVertexDatas_.push_back(data);
        }
    }
    // Null when the bone tree is too deep. The load goes on: makeMesh then skips the skin and
    // getAttachNode finds no bones.
    skeleton_ = Skeleton3D::create(nodeDatas.skeleton);
    if (skeleton_)
        skeleton_->retain();
    const bool single = nodeDatas.nodes.size() == 1;
    for (const auto& record : nodeDatas.nodes) {
        if (record)
            createNode(*record, this, materialDatas, single);
    }
    for (const auto& record : nodeDatas.skeleton) {
        if (record)
            createAttachedNodes(*record, materialDatas);
    }
    generateMaterials(false);
}

Mesh* Sprite3D::makeMesh(const NodeData& record, const ModelData& model, const MaterialDatas& materials,
                         Skeleton3D* skeleton) {
    MeshIndexData* indexData = nullptr;
    // The first vertex data that knows the sub-mesh id wins, so ids repeated in later records are
    // not reached.
    for (MeshVertexData* data : meshVertexDatas_) {
        indexData = data->getMeshIndexDataById(model.subMeshId);
        if (indexData)
            break;
    }
    // A model naming a sub-mesh that no vertex data holds (or one without indices) has nothing to
    // draw: it makes no mesh.
    if (!indexData)
        return nullptr;
    Mesh* mesh = Mesh::create(record.id, indexData);
    if (!mesh)
        return nullptr;
    // A skin naming a bone the skeleton lacks is refused (null): the mesh then draws unskinned.
    if (!model.bones.empty() && skeleton)
        mesh->setSkin(MeshSkin::create(skeleton, model.bones, model.inverseBindPoses));
    assignTextures(mesh, model, materials);
    return mesh;
}

// Turns one record and its subtree into meshes and nodes. A model with bones, or any model when
// single is set, puts its mesh on this node, which takes over the record's transform; other models
// become child Sprite3D nodes under root. For example, a file with one boneless top record yields
// one node holding the mesh itself, while two such records yield two child nodes.
void Sprite3D::createNode(const NodeData& record, Node* root, const MaterialDatas& materials, bool single) {
    Node* current = nullptr;
    for (const auto& model : record.modelDatas) {
        if (!model)
            continue;
        if (!model->bones.empty() || single) {
            if (single && root)
                root->setName(record.id);
            if (Mesh* mesh = makeMesh(record, *model, materials, skeleton_)) {
                mesh->retain();
                meshes_.push_back(mesh);
                mesh->setVisibleChangedCallback([this] { markAABBDirty(); });
                applyTransform(this, record.transform);
            }
            current = this;
        } else {
            Sprite3D* child = createChildModelNode(record, *model, materials);
            if (child && root)
                root->addChild(child);
            current = child;
        }
    }
    // A record without models still becomes a plain node, so that its transform applies to the
    // nodes placed under it.
    if (record.modelDatas.empty()) {
        Node* node = Node::create();
        if (node) {
            node->setName(record.id);
            applyTransform(node, record.transform);
            if (root)
                root->addChild(node);
        }
        current = node;
    }
    // The flag is worked out afresh at each level. A record with one child passes true, so that
    // child's models put their meshes on this node even without bones; with two children, boneless
    // models get nodes of their own.
    const bool onlyChild = record.children.size() == 1;
    for (const auto& child : record.children) {
        if (child)
            createNode(*child, current, materials, onlyChild);
    }
}

Sprite3D* Sprite3D::createChildModelNode(const NodeData& record, const ModelData& model,
                                         const MaterialDatas& materials) {
    // A skin made here binds to this node's skeleton; the child's own skeleton_ stays null, so its
    // draw updates no bones.
    Mesh* mesh = makeMesh(record, model, materials, skeleton_);
    if (!mesh)
        return nullptr;
    Sprite3D* child = Sprite3D::create();
    if (!child)
        return nullptr;
    child->setName(record.id);
    applyTransform(child, record.transform);
    MeshVertexData* data = mesh->getMeshIndexData()->getMeshVertexData();
    data->retain();
    // The child must list the vertex data itself, since generateMaterials picks materials from the
    // node's own meshVertexDatas_ and would otherwise leave the mesh without one.
    child->meshVertexDatas_.push_back(data);
    mesh->retain();
    child->meshes_.push_back(mesh);
    child->generateMaterials(false);
    return child;
}

// Walks the bone records and hangs each bone's models on its attachment node. Attachments are all
// direct children of this node, not nested like the bones, because each one takes its transform
// from its bone.
void Sprite3D::createAttachedNodes(const NodeData& record, const MaterialDatas& materials) {
    // A bone name without a bone makes no attachment node; the children are still visited.
    if (AttachNode* attachment = getAttachNode(record.id)) {
        for (const auto& model : record.modelDatas) {
            if (!model)
                continue;
            if (Sprite3D* child = createChildModelNode(record, *model, materials))
                attachment->addChild(child);
        }
    }
    for (const auto& child : record.children) {
        if (child)
            createAttachedNodes(*child, materials);
    }
}

AttachNode* Sprite3D::getAttachNode(const std::string& boneName) {
    auto it = attachments_.find(boneName);
    if (it != attachments_.end())
        return it->second;
    Bone3D* bone = skeleton_ ? skeleton_->getBoneByName(boneName) : nullptr;
    if (!bone)
        return nullptr;
    AttachNode* attachment = AttachNode::create(bone);
    if (!attachment)
        return nullptr;
    addChild(attachment);
    // The map holds a plain pointer; the child list holds the reference. Remove attachments
    // through removeAllAttachNodes, which clears both.
    attachments_[boneName] = attachment;
    return attachment;
}

void Sprite3D::removeAllAttachNodes() {
    for (auto& [name, attachment] : attachments_)
        removeChild(attachment, true);
    attachments_.clear();
}

void Sprite3D::generateMaterials(bool useLight) {
    using Type = Sprite3DMaterial::MaterialType;
    // Remembers what was asked for, not what the meshes could take. Vertex data without normals
    // stays on an unlit type even when lighting is requested, and draw still sees a match and does
    // not rebuild on every frame.
    litMaterials_ = useLight;
    std::unordered_map<const MeshVertexData*, Sprite3DMaterial*> chosen;
    for (MeshVertexData* data : meshVertexDatas_) {
        const bool textured = data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        const bool bumped = data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_TANGENT) &&
                            data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BINORMAL);
        const bool lit = useLight && data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_NORMAL);
        const bool skinned = data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BLEND_INDEX) &&
                             data->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BLEND_WEIGHT);
        Type type;
        // Tangents and binormals count only when the data is both textured and lit. Texture
        // coordinates and normals without tangents give DIFFUSE with light and UNLIT without;
        // normals alone give DIFFUSE_NOTEX or UNLIT_NOTEX.
        if (textured)
            type = lit ? (bumped ? Type::BUMPED_DIFFUSE : Type::DIFFUSE) : Type::UNLIT;
        else
            type = lit ? Type::DIFFUSE_NOTEX : Type::UNLIT_NOTEX;
        chosen[data] = Sprite3DMaterial::createBuiltInMaterial(type, skinned);
    }
    for (Mesh* mesh : meshes_) {
        MeshIndexData* indexData = mesh->getMeshIndexData();
        auto it = indexData ? chosen.find(indexData->getMeshVertexData()) : chosen.end();
        // A mesh whose vertex data is not listed here, or whose material could not be made, keeps
        // the material it has.
        if (it == chosen.end() || !it->second)
            continue;
        // A count of 1 means no mesh has taken this material yet. With two meshes on one vertex
        // data, the first finds 1 and takes it, which raises the count, so the second finds more
        // than 1 and takes a clone.
        Sprite3DMaterial* material = it->second;
        if (Material* old = mesh->getMaterial())
            material->setStateBlock(old->getStateBlock());
        // Meshes sharing vertex data each get their own material.
        if (material->getReferenceCount() != 1)
            material = material->clone();
        mesh->setMaterial(material);
    }
}

void Sprite3D::setGLProgram(GLProgram* program) {
    setGLProgramState(program ? GLProgramState::create(program) : nullptr);
}

void Sprite3D::setGLProgramState(GLProgramState* state) {
    Node::setGLProgramState(state);
    // All meshes get the same state object here, so a uniform set on it reaches each of them;
    // loadFromCache instead gives each mesh a clone.
    for (Mesh* mesh : meshes_)
        mesh->setGLProgramState(state);
}

void Sprite3D::setTexture(const std::string& path) {
    setTexture(Director::getInstance()->getTextureCache()->addImage(path));
}

void Sprite3D::setTexture(Texture2D* texture) {
    for (Mesh* mesh : meshes_)
        mesh->setTexture(texture);
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc) {
    if (blendFunc.src == blend_.src && blendFunc.dst == blend_.dst)
        return;
    blend_ = blendFunc;
    for (Mesh* mesh : meshes_)
        mesh->setBlendFunc(blend_);
}

void Sprite3D::setCullFaceEnabled(bool enabled) {
    // The setting lives in each material's state block, so a mesh without a material is passed
    // over and does not pick it up later.
    for (Mesh* mesh : meshes_) {
        if (Material* material = mesh->getMaterial())
            material->getStateBlock()->setCullFace(enabled);
    }
}

void Sprite3D::setCullFace(GLenum face) {
    for (Mesh* mesh : meshes_) {
        if (Material* material = mesh->getMaterial())
            material->getStateBlock()->setCullFaceSide(face);
    }
}

// Searches only this node's meshes, in creation order, and gives the first match. Meshes that went
// to child Sprite3D nodes must be asked for there.
Mesh* Sprite3D::getMeshByName(const std::string& name) const {
    for (Mesh* mesh : meshes_) {
        if (mesh->getName() == name)
            return mesh;
    }
    return nullptr;
}

const AABB& Sprite3D::getAABB() const {
    const Mat4 world = getNodeToWorldTransform();
    // Comparing the whole world matrix catches a move of any ancestor without being told of it.
    // The dirty flag covers what the matrix cannot show, such as a mesh being hidden.
    if (!aabbDirty_ && std::memcmp(world.m, aabbMatrix_.m, sizeof(world.m)) == 0)
        return aabb_;
    aabb_.reset();
    if (meshes_.empty())
        return aabb_;
    for (const Mesh* mesh : meshes_) {
        if (mesh->isVisible())
            aabb_.merge(mesh->getAABB());
    }
    // The mesh boxes are merged in the node's own space and transformed once at the end. Child
    // nodes add nothing to the box.
    aabb_.transform(world);
    aabbMatrix_ = world;
    aabbDirty_ = false;
    return aabb_;
}

// The x and y extent of the world-space box; depth is dropped. A box from (1, 2, 3) to (4, 6, 9)
// gives origin (1, 2) and size 3 by 4.
Rect Sprite3D::getBoundingBox() const {
    const AABB& box = getAABB();
    const Vec3& min = box.getMin();
    const Vec3& max = box.getMax();
    return Rect(min.x, min.y, max.x - min.x, max.y - min.y);
}

void Sprite3D::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!isVisible())
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags) | FLAGS_RENDER_AS_3D;
    director_->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director_->loadMatrix(Director::MatrixStackType::MODELVIEW, modelViewTransform_);
    // Gates only this node's own draw; the children are visited either way and decide for
    // themselves.
    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!children_.empty()) {
        sortAllChildren();
        ptrdiff_t i = 0;
        // Needs the order sortAllChildren has just set. Children with negative z come before this
        // node's draw and the rest after it: with z of -1, 0 and 2 the order is -1, this node, 0,
        // 2. The index carries over, so the second loop starts where this one stopped.
        for (; i < children_.size(); ++i) {
            Node* child = children_.at(i);
            if (!child || child->getLocalZOrder() >= 0)
                break;
            child->visit(renderer, modelViewTransform_, flags);
        }
        if (visibleByCamera)
            draw(renderer, modelViewTransform_, flags);
        for (; i < children_.size(); ++i) {
            if (Node* child = children_.at(i))
                child->visit(renderer, modelViewTransform_, flags);
        }
    } else if (visibleByCamera) {
        draw(renderer, modelViewTransform_, flags);
    }
    director_->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void Sprite3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Only a node without children is tested against the frustum, and attachment nodes count as
    // children. With no visiting camera the node is drawn untested.
    if (children_.empty()) {
        const Camera* camera = Camera::getVisitingCamera();
        if (camera && !camera->isVisibleInFrustum(&getAABB()))
            return;
    }
    // Bones must be current before the meshes draw, since the skin palettes are computed from
    // their world matrices.
    if (skeleton_)
        skeleton_->updateBoneMatrix();
    const Color3B& color = getDisplayedColor();
    const Vec4 color4(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, getDisplayedOpacity() / 255.0f);
    if (Scene* scene = Director::getInstance()->getRunningScene()) {
        bool lit = false;
        // Only whether some light reaches the node matters, so the first match ends the search. An
        // enabled light with flag value 4 misses a mask of 3 (4 & 3 is 0) but hits a mask of 6. A
        // mask of 0 keeps the node unlit.
        for (const BaseLight* light : scene->getLights()) {
            if (light && light->isEnabled() &&
                (static_cast<unsigned int>(light->getLightFlag()) & lightMask_) != 0) {
                lit = true;
                break;
            }
        }
        // Rebuilding creates new materials, so it is done only when the answer changes. Without a
        // running scene the current materials stay.
        if (lit != litMaterials_)
            generateMaterials(lit);
    }
    for (Mesh* mesh : meshes_)
        mesh->draw(renderer, getGlobalZOrder(), transform, flags, lightMask_, color4);
}

}  // namespace engine
