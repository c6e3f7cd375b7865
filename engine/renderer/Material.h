// Material, Technique and Pass: how a 3D mesh is drawn. A material holds techniques (one of them
// current), a technique holds passes, and each pass draws once with a program state, an optional
// vertex attribute binding and the render-state blocks of its chain (pass, technique, material).
// All three are render states; a pass's parent is its technique, a technique's its material.
// Reference counted: a material retains its techniques, a technique its passes, a pass its program
// state and binding; parents and the material's target node are plain back references.
// GL thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Mat4.h"
#include "engine/renderer/RenderState.h"

namespace engine {

class GLProgramState;
class Material;
class Node;
class Technique;
class VertexAttribBinding;

class Pass : public RenderState {
  public:
    // Autoreleased, with the technique as parent and the program state retained; null when either
    // allocation fails.
    static Pass* createWithGLProgramState(Technique* parent, GLProgramState* programState);
    ~Pass() override;

    // A copy with the render-state values, a clone of the program state and the same binding.
    Pass* clone() const;

    GLProgramState* getGLProgramState() const { return glProgramState_; }
    void setVertexAttribBinding(VertexAttribBinding* binding);
    VertexAttribBinding* getVertexAttribBinding() const { return vertexAttribBinding_; }

    // Binds the attribute binding (when asked and set), uses the program with the model-view
    // matrix, sends its uniforms and applies the render-state chain. Without a program state of
    // its own the pass draws with its material's target node's. False (nothing bound) when there
    // is no program state either way.
    bool bind(const Mat4& modelView, bool bindAttributes = true);
    // Every state the chain changed back to its default; then the binding's unbind.
    void unbind();

    // The program state bind uses: the pass's own or its material's target node's.
    GLProgramState* getEffectiveGLProgramState() const;
    Material* getMaterial() const;

  protected:
    Pass() = default;

    GLProgramState* glProgramState_ = nullptr;            // retained
    VertexAttribBinding* vertexAttribBinding_ = nullptr;  // retained
};

class Technique : public RenderState {
  public:
    // Autoreleased, with the material as parent and one pass with the program state.
    static Technique* createWithGLProgramState(Material* parent, GLProgramState* state);
    static Technique* create(Material* parent);
    ~Technique() override;

    // A copy with the name, the render-state values and a clone of each pass re-parented to it.
    Technique* clone() const;

    void addPass(Pass* pass);
    Pass* getPassByIndex(size_t index) const { return index < passes_.size() ? passes_[index] : nullptr; }
    size_t getPassCount() const { return passes_.size(); }
    const std::vector<Pass*>& getPasses() const { return passes_; }

  protected:
    Technique() = default;

    std::vector<Pass*> passes_;  // retained
};

class Material : public RenderState {
  public:
    // Autoreleased, with one technique (current) of one pass with the program state; null when
    // the technique cannot be made.
    static Material* createWithGLProgramState(GLProgramState* programState);
    ~Material() override;

    // Appends a technique of one pass with the program state and makes it current.
    bool initWithGLProgramState(GLProgramState* state);
    // A copy: render-state values, every technique cloned and re-parented, and as current technique
    // the copy's first technique named like the source's current one.
    Material* clone() const;

    const std::vector<Technique*>& getTechniques() const { return techniques_; }
    Technique* getTechnique() const { return currentTechnique_; }
    Technique* getTechniqueByName(const std::string& name) const;
    Technique* getTechniqueByIndex(size_t index) const;
    void addTechnique(Technique* technique);
    void setTechnique(const std::string& name);

    // The node drawing with the material (not retained). Passes without a program state of their
    // own draw with the target's; the getter is taken from the node's type here, so this layer
    // needs no link to the scene graph.
    template <typename NodeType>
    void setTarget(NodeType* target) {
        target_ = target;
        targetProgramState_ =
            target ? +[](const Node* node) { return static_cast<const NodeType*>(node)->getGLProgramState(); }
                   : nullptr;
    }
    Node* getTarget() const { return target_; }
    GLProgramState* getTargetGLProgramState() const {
        return target_ && targetProgramState_ ? targetProgramState_(target_) : nullptr;
    }

  protected:
    Material() = default;

    std::vector<Technique*> techniques_;     // retained
    Technique* currentTechnique_ = nullptr;  // one of techniques_
    Node* target_ = nullptr;                 // not retained
    GLProgramState* (*targetProgramState_)(const Node*) = nullptr;
};

}  // namespace engine
