/*
 * Turns script text into a tree of abstract nodes and keeps one tree per file name. Text runs
 * through the lexer and the parser, and the concrete nodes that come out are rebuilt as objects,
 * properties and atoms by a recursive walk. During that walk current_ is the node being filled and
 * nodes_ is the list for top-level results. Both serve one conversion at a time, so two compiles
 * must not overlap on the same instance.
 */
#include "engine/particles3d/script/PUScriptCompiler.h"

#include "engine/core/FileUtils.h"

namespace engine {

PUAtomAbstractNode::PUAtomAbstractNode(PUAbstractNode* parentNode) : PUAbstractNode(parentNode) {
    type = ANT_ATOM;
}

// The copy keeps the original's parent pointer but is not added to that parent's lists, so a
// caller that places it elsewhere must set the parent itself. The context is not copied.
std::unique_ptr<PUAbstractNode> PUAtomAbstractNode::clone() const {
    auto node = std::make_unique<PUAtomAbstractNode>(parent);
    node->file = file;
    node->line = line;
    node->value = value;
    return node;
}

PUPropertyAbstractNode::PUPropertyAbstractNode(PUAbstractNode* parentNode) : PUAbstractNode(parentNode) {
    type = ANT_PROPERTY;
}

std::unique_ptr<PUAbstractNode> PUPropertyAbstractNode::clone() const {
    auto node = std::make_unique<PUPropertyAbstractNode>(parent);
    node->file = file;
    node->line = line;
    node->name = name;
    for (const auto& value : values) {
        // The child's clone still points at the original parent, so it is pointed at the copy
        // here; otherwise its parent would dangle once the source tree is gone.
        auto copy = value->clone();
        copy->parent = node.get();
        node->values.push_back(std::move(copy));
    }
    return node;
}

PUObjectAbstractNode::PUObjectAbstractNode(PUAbstractNode* parentNode) : PUAbstractNode(parentNode) {
    type = ANT_OBJECT;
}

std::unique_ptr<PUAbstractNode> PUObjectAbstractNode::clone() const {
    auto node = std::make_unique<PUObjectAbstractNode>(parent);
    node->file = file;
    node->line = line;
    // Copied as a bare pointer, so the clone refers to the same built object as its source.
    node->context = context;
    node->name = name;
    node->classKeyword = classKeyword;
    for (const auto& child : children) {
        auto copy = child->clone();
        copy->parent = node.get();
        node->children.push_back(std::move(copy));
    }
    for (const auto& value : values) {
        auto copy = value->clone();
        copy->parent = node.get();
        node->values.push_back(std::move(copy));
    }
    return node;
}

PUScriptCompiler* PUScriptCompiler::getInstance() {
    static PUScriptCompiler instance;
    return &instance;
}

// The returned pointer survives the compiling of further files, because std::map does not move its
// elements on insertion; reset() ends its life.
const PUAbstractNodeList* PUScriptCompiler::compile(const std::string& file, bool& isFirstCompile) {
    auto found = compiledScripts_.find(file);
    if (found != compiledScripts_.end()) {
        isFirstCompile = false;
        return &found->second;
    }
    FileUtils* files = FileUtils::getInstance();
    return compileText(files ? files->getStringFromFile(file) : std::string(), file, isFirstCompile);
}

const PUAbstractNodeList* PUScriptCompiler::compileText(const std::string& text, const std::string& file,
                                                        bool& isFirstCompile) {
    PUScriptTokenList tokens;
    PUScriptLexer().tokenize(text, file, tokens);
    PUConcreteNodeList parsed;
    ScriptParser().parse(parsed, tokens);
    const bool converted = convertToAbstractNodes(parsed, file);
    // Set even when null is returned: it tells that this call parsed the text, not that it
    // succeeded.
    isFirstCompile = true;
    if (!converted)
        return nullptr;
    return &compiledScripts_[file];
}

bool PUScriptCompiler::convertToAbstractNodes(const PUConcreteNodeList& nodes, const std::string& file) {
    if (nodes.empty())
        return false;
    PUAbstractNodeList converted;
    current_ = nullptr;
    nodes_ = &converted;
    visitConcreteNodeList(nodes);
    nodes_ = nullptr;
    // The entry is made only after the empty check above, since compile() takes an existing entry,
    // even one without nodes, as a finished compile.
    auto& entry = compiledScripts_[file];
    for (auto& node : converted)
        entry.push_back(std::move(node));
    return true;
}

void PUScriptCompiler::visitConcreteNodeList(const PUConcreteNodeList& nodes) {
    for (const auto& node : nodes)
        visitConcreteNode(*node);
}

// Picks the node kind from the children: none gives an atom, a { and } pair at the end gives an
// object, and the rest give a property. For "emitter Box { rate 5 }" the concrete node emitter has
// the children Box, { and }, with rate below the {. The result is an object of class emitter named
// Box, whose child is the property rate with the atom 5. A block cut off before its } fails the
// pair test and becomes a property.
void PUScriptCompiler::visitConcreteNode(const PUScriptConcreteNode& n) {
    std::unique_ptr<PUAbstractNode> made;
    const size_t count = n.children.size();
    if (count > 0) {
        const PUScriptConcreteNode* last = n.children[count - 1].get();
        const PUScriptConcreteNode* previous = count > 1 ? n.children[count - 2].get() : nullptr;
        if (last->type == CNT_RBRACE && previous && previous->type == CNT_LBRACE) {
            auto object = std::make_unique<PUObjectAbstractNode>(current_);
            object->file = n.file;
            object->line = n.line;
            object->classKeyword = n.token;
            size_t index = 0;
            // Only a bare word can be the name; a quoted first child is kept as a value and the
            // name stays empty.
            if (n.children[0]->type == CNT_WORD) {
                object->name = n.children[0]->token;
                index = 1;
            }
            for (; index < count && n.children[index]->type != CNT_LBRACE; ++index) {
                const PUScriptConcreteNode& child = *n.children[index];
                auto atom = std::make_unique<PUAtomAbstractNode>(object.get());
                atom->file = child.file;
                atom->line = child.line;
                atom->value = child.token;
                object->values.push_back(std::move(atom));
            }
            // The body hangs below the { node, not directly below n. current_ is restored
            // afterwards so that the next sibling lands in the enclosing node instead of this one.
            PUAbstractNode* saved = current_;
            current_ = object.get();
            visitConcreteNodeList(previous->children);
            current_ = saved;
            made = std::move(object);
        } else {
            auto property = std::make_unique<PUPropertyAbstractNode>(current_);
            property->file = n.file;
            property->line = n.line;
            property->name = n.token;
            PUAbstractNode* saved = current_;
            current_ = property.get();
            visitConcreteNodeList(n.children);
            current_ = saved;
            made = std::move(property);
        }
    } else {
        auto atom = std::make_unique<PUAtomAbstractNode>(current_);
        atom->file = n.file;
        atom->line = n.line;
        atom->value = n.token;
        made = std::move(atom);
    }

    // current_ is set only to an object or a property, so the type tag is enough to choose the
    // cast.
    if (!current_) {
        nodes_->push_back(std::move(made));
    } else if (current_->type == ANT_PROPERTY) {
        static_cast<PUPropertyAbstractNode*>(current_)->values.push_back(std::move(made));
    } else {
        static_cast<PUObjectAbstractNode*>(current_)->children.push_back(std::move(made));
    }
}

}  // namespace engine
