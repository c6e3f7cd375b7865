// The script compiler: reads a particle or material script once per file name, runs the lexer
// and parser, and keeps the resulting abstract node tree (objects, properties, atoms) cached
// until program exit. Translators record what they built from a node in its typed context.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/particles3d/script/PUScriptLexer.h"

namespace engine {

enum PUAbstractNodeKind : uint32_t {
    ANT_UNKNOWN = 0,
    ANT_ATOM = 1,
    ANT_OBJECT = 2,
    ANT_PROPERTY = 3,
};

// What a translator stored on a node. The kind travels with the pointer so that a translator
// looking at its parent's context can refuse a parent of the wrong kind instead of casting.
enum class PUContextKind {
    None,
    System,
    Technique,
    Emitter,
    Affector,
    Renderer,
    Observer,
    Handler,
    Behaviour,
    DynamicAttribute,
    Material
};

struct PUNodeContext {
    PUContextKind kind = PUContextKind::None;
    void* object = nullptr;

    template <typename T>
    T* as(PUContextKind wanted) const {
        return kind == wanted ? static_cast<T*>(object) : nullptr;
    }
    void set(PUContextKind k, void* o) {
        kind = k;
        object = o;
    }
    void clear() { *this = PUNodeContext{}; }
};

class PUAbstractNode;
using PUAbstractNodeList = std::vector<std::unique_ptr<PUAbstractNode>>;

class PUAbstractNode {
  public:
    explicit PUAbstractNode(PUAbstractNode* parentNode) : parent(parentNode) {}
    virtual ~PUAbstractNode() = default;
    virtual std::unique_ptr<PUAbstractNode> clone() const = 0;
    virtual std::string getValue() const = 0;

    std::string file;
    uint32_t line = 0;
    uint32_t type = ANT_UNKNOWN;
    PUAbstractNode* parent = nullptr;  // not owned
    PUNodeContext context;             // not owned
};

class PUAtomAbstractNode : public PUAbstractNode {
  public:
    explicit PUAtomAbstractNode(PUAbstractNode* parentNode);
    std::unique_ptr<PUAbstractNode> clone() const override;
    std::string getValue() const override { return value; }

    std::string value;
};

class PUPropertyAbstractNode : public PUAbstractNode {
  public:
    explicit PUPropertyAbstractNode(PUAbstractNode* parentNode);
    std::unique_ptr<PUAbstractNode> clone() const override;
    std::string getValue() const override { return name; }

    std::string name;
    PUAbstractNodeList values;
};

class PUObjectAbstractNode : public PUAbstractNode {
  public:
    explicit PUObjectAbstractNode(PUAbstractNode* parentNode);
    std::unique_ptr<PUAbstractNode> clone() const override;
    std::string getValue() const override { return classKeyword; }

    std::string name;
    std::string classKeyword;
    PUAbstractNodeList values;
    PUAbstractNodeList children;
};

class PUScriptCompiler {
  public:
    PUScriptCompiler() = default;
    virtual ~PUScriptCompiler() = default;
    PUScriptCompiler(const PUScriptCompiler&) = delete;
    PUScriptCompiler& operator=(const PUScriptCompiler&) = delete;

    static PUScriptCompiler* getInstance();

    // The file's top-level nodes, compiled on the first call for this exact name and cached;
    // null for a missing, unreadable or empty file (not cached, so a later call tries again).
    const PUAbstractNodeList* compile(const std::string& file, bool& isFirstCompile);
    // Compiles text under a name, without reading a file (also used by the fuzz target).
    const PUAbstractNodeList* compileText(const std::string& text, const std::string& file,
                                          bool& isFirstCompile);

    bool convertToAbstractNodes(const PUConcreteNodeList& nodes, const std::string& file);
    void visitConcreteNode(const PUScriptConcreteNode& node);
    void visitConcreteNodeList(const PUConcreteNodeList& nodes);

    // Drops every cached file (tests).
    void reset() { compiledScripts_.clear(); }

  private:
    std::map<std::string, PUAbstractNodeList> compiledScripts_;
    PUAbstractNode* current_ = nullptr;
    PUAbstractNodeList* nodes_ = nullptr;
};

}  // namespace engine
