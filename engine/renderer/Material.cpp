/*
 * Builds the material, technique and pass tree, copies it, and applies one pass at a time to GL.
 * Each factory and clone hands back an autoreleased object, and the add methods take the reference
 * that keeps it and point its parent at the new owner. A pass climbs those parent links to reach
 * its material when it has no program state of its own. Drawing code walks the current technique's
 * passes, calling bind, then the draw, then unbind for each.
 */
#include "engine/renderer/Material.h"

#include <new>

#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/VertexAttribBinding.h"

namespace engine {

Pass* Pass::createWithGLProgramState(Technique* parent, GLProgramState* programState) {
    auto* pass = new (std::nothrow) Pass();
    if (!pass)
        return nullptr;
    pass->setParent(parent);
    pass->glProgramState_ = programState;
    if (programState)
        programState->retain();
    pass->autorelease();
    return pass;
}

Pass::~Pass() {
    if (glProgramState_)
        glProgramState_->release();
    if (vertexAttribBinding_)
        vertexAttribBinding_->release();
}

Pass* Pass::clone() const {
    auto* pass = new (std::nothrow) Pass();
    if (!pass)
        return nullptr;
    // Only the render-state part is copied here; the technique that receives the copy sets its
    // parent through addPass.
    cloneInto(pass);
    if (glProgramState_) {
        // The program state is cloned so that uniform changes on the copy stay off the source,
        // while the attribute binding below is shared and just gains a reference.
        pass->glProgramState_ = glProgramState_->clone();
        if (pass->glProgramState_)
            pass->glProgramState_->retain();
    }
    pass->vertexAttribBinding_ = vertexAttribBinding_;
    if (vertexAttribBinding_)
        vertexAttribBinding_->retain();
    pass->autorelease();
    return pass;
}

void Pass::setVertexAttribBinding(VertexAttribBinding* binding) {
    if (binding == vertexAttribBinding_)
        return;
    // The new binding is retained before the old one is released, so it survives even if the old
    // one held its last reference.
    if (binding)
        binding->retain();
    if (vertexAttribBinding_)
        vertexAttribBinding_->release();
    vertexAttribBinding_ = binding;
}

Material* Pass::getMaterial() const {
    RenderState* technique = getParent();
    // The cast relies on a technique's parent being a Material, which Technique::create and
    // addTechnique both ensure.
    return technique ? static_cast<Material*>(technique->getParent()) : nullptr;
}

GLProgramState* Pass::getEffectiveGLProgramState() const {
    if (glProgramState_)
        return glProgramState_;
    Material* material = getMaterial();
    return material ? material->getTargetGLProgramState() : nullptr;
}

bool Pass::bind(const Mat4& modelView, bool bindAttributes) {
    // Resolved before anything touches GL, so a false return leaves nothing for the caller to
    // unbind.
    GLProgramState* state = getEffectiveGLProgramState();
    if (!state)
        return false;  // nothing to draw with
    if (bindAttributes && vertexAttribBinding_)
        vertexAttribBinding_->bind();
    state->applyGLProgram(modelView);
    state->applyUniforms();
    RenderState::bind(this);
    return true;
}

void Pass::unbind() {
    RenderState::StateBlock::restore(0);
    if (vertexAttribBinding_)
        vertexAttribBinding_->unbind();
}

Technique* Technique::create(Material* parent) {
    auto* technique = new (std::nothrow) Technique();
    if (!technique)
        return nullptr;
    technique->setParent(parent);
    technique->autorelease();
    return technique;
}

Technique* Technique::createWithGLProgramState(Material* parent, GLProgramState* state) {
    Technique* technique = create(parent);
    if (!technique)
        return nullptr;
    Pass* pass = Pass::createWithGLProgramState(technique, state);
    if (!pass)
        return nullptr;  // the autoreleased technique goes with the pool
    // addPass takes the reference that lets the pass outlive the autorelease pool.
    technique->addPass(pass);
    return technique;
}

Technique::~Technique() {
    for (Pass* pass : passes_)
        pass->release();
}

void Technique::addPass(Pass* pass) {
    if (!pass)
        return;
    pass->retain();
    pass->setParent(this);
    passes_.push_back(pass);
}

Technique* Technique::clone() const {
    auto* technique = new (std::nothrow) Technique();
    if (!technique)
        return nullptr;
    cloneInto(technique);
    for (const Pass* pass : passes_) {
        // A pass that fails to clone is left out, so later passes move down one index in the copy.
        if (Pass* copy = pass->clone())
            technique->addPass(copy);  // re-parented to the copy
    }
    technique->autorelease();
    return technique;
}

Material* Material::createWithGLProgramState(GLProgramState* programState) {
    auto* material = new (std::nothrow) Material();
    if (!material)
        return nullptr;
    if (!material->initWithGLProgramState(programState)) {
        // Plain delete is right here because the object has not been autoreleased yet.
        delete material;
        return nullptr;
    }
    material->autorelease();
    return material;
}

Material::~Material() {
    for (Technique* technique : techniques_)
        technique->release();
}

bool Material::initWithGLProgramState(GLProgramState* state) {
    Technique* technique = Technique::createWithGLProgramState(this, state);
    if (!technique)
        return false;
    addTechnique(technique);
    // Set explicitly because addTechnique picks a current technique only when there is none.
    currentTechnique_ = technique;
    return true;
}

void Material::addTechnique(Technique* technique) {
    if (!technique)
        return;
    technique->retain();
    technique->setParent(this);
    techniques_.push_back(technique);
    if (!currentTechnique_)
        currentTechnique_ = technique;
}

Technique* Material::getTechniqueByName(const std::string& name) const {
    // Names need not be unique: the first match in the order of adding wins.
    for (Technique* technique : techniques_) {
        if (technique->getName() == name)
            return technique;
    }
    return nullptr;
}

Technique* Material::getTechniqueByIndex(size_t index) const {
    return index < techniques_.size() ? techniques_[index] : nullptr;
}

void Material::setTechnique(const std::string& name) {
    // An unknown name leaves the current technique as it was.
    if (Technique* technique = getTechniqueByName(name))
        currentTechnique_ = technique;
}

Material* Material::clone() const {
    auto* material = new (std::nothrow) Material();
    if (!material)
        return nullptr;
    cloneInto(material);
    for (const Technique* technique : techniques_) {
        Technique* copy = technique->clone();
        if (!copy)
            continue;
        material->techniques_.push_back(copy);
        copy->retain();
        copy->setParent(material);
    }
    // The current technique is matched by name because the source's pointer belongs to the source.
    // If techniques 0 and 1 are both called "a" and 1 is current, the copy starts on 0. The target
    // node is not carried over, so cloned passes without a program state need setTarget before
    // they can bind.
    material->currentTechnique_ =
        currentTechnique_ ? material->getTechniqueByName(currentTechnique_->getName()) : nullptr;
    material->autorelease();
    return material;
}

}  // namespace engine
