/*
 * Shapes the token list into a tree of concrete nodes in one forward pass. The first word of a
 * statement becomes a node and the tokens after it become its children; a block adds a { node that
 * holds the body and a } node beside it. The pass switches between two states: in Statement,
 * parent is the open { node, or null at top level, and in Object it is the word that began the
 * statement. Every step must keep that pairing, because closing a brace climbs a fixed number of
 * parents.
 */
#include <cstdio>

#include "engine/core/InputLimits.h"
#include "engine/particles3d/script/PUScriptLexer.h"

namespace engine {

namespace {

// The text is passed separately because it can differ from the token's lexeme, as with a quote
// stripped of its marks.
std::unique_ptr<PUScriptConcreteNode> makeNode(const PUScriptLexToken& token, std::string text,
                                               int32_t type) {
    auto node = std::make_unique<PUScriptConcreteNode>();
    node->token = std::move(text);
    node->file = token.file;
    node->line = token.line;
    node->type = type;
    return node;
}

// An empty quote is two characters long and gives an empty string; a shorter lexeme has no pair of
// marks to remove and gives one too.
std::string unquoted(const std::string& lexeme) {
    return lexeme.size() >= 2 ? lexeme.substr(1, lexeme.size() - 2) : std::string();
}

// A child of an import or set statement: a word as it stands, anything else as a quote with its
// first and last character removed.
std::unique_ptr<PUScriptConcreteNode> statementChild(const PUScriptLexToken& token) {
    if (token.type == TID_WORD)
        return makeNode(token, token.lexeme, CNT_WORD);
    return makeNode(token, unquoted(token.lexeme), CNT_QUOTE);
}

// Hands ownership to the parent's children or, without a parent, to the top-level list. The raw
// pointer is taken first because the move empties node; it stays valid, as the node keeps its
// address.
PUScriptConcreteNode* attach(std::unique_ptr<PUScriptConcreteNode> node, PUScriptConcreteNode* parent,
                             PUConcreteNodeList& nodes) {
    PUScriptConcreteNode* raw = node.get();
    if (parent) {
        node->parent = parent;
        parent->children.push_back(std::move(node));
    } else {
        nodes.push_back(std::move(node));
    }
    return raw;
}

// Counts the { nodes from this node up to the root, which is the number of blocks open at that
// point.
int blockDepth(const PUScriptConcreteNode* node) {
    int depth = 0;
    for (; node; node = node->parent) {
        if (node->type == CNT_LBRACE)
            ++depth;
    }
    return depth;
}

}  // namespace

// Take "a {", "b 1" and "}" on three lines. The word a becomes a top-level node and parent; { goes
// below a and becomes parent; b goes below { and becomes parent, with 1 below it. The line end
// moves parent back to {. Then } goes below a, and parent returns to null. So a ends with the
// children { and }, the shape that PUScriptCompiler turns into an object.
void ScriptParser::parse(PUConcreteNodeList& nodes, const PUScriptTokenList& tokens) {
    enum class State { Statement, Object };
    State state = State::Statement;
    PUScriptConcreteNode* parent = nullptr;
    const size_t count = tokens.size();
    size_t i = 0;
    while (i < count) {
        const PUScriptLexToken& token = tokens[i];
        if (state == State::Statement) {
            if (token.type == TID_RBRACE) {
                // parent is the { node, so its parent is the word that owns the block: } becomes a
                // sibling of {, and parsing resumes one block further out. A } with no open block
                // goes into the top-level list.
                PUScriptConcreteNode* p = parent ? parent->parent : nullptr;
                attach(makeNode(token, "}", CNT_RBRACE), p, nodes);
                parent = p ? p->parent : nullptr;
                ++i;
            } else if (token.type == TID_WORD && token.lexeme == "import") {
                auto node = makeNode(token, "import", CNT_IMPORT);
                // An import spans four tokens: the target at i + 1, the source at i + 3, and
                // between them one that is passed over unread. A token of the wrong type is
                // reported, but the node is still built.
                if (i + 1 >= count || (tokens[i + 1].type != TID_WORD && tokens[i + 1].type != TID_QUOTE)) {
                    std::printf("Except,expected import target at line :%u,ScriptParser::parse", token.line);
                }
                if (i + 3 >= count || (tokens[i + 3].type != TID_WORD && tokens[i + 3].type != TID_QUOTE)) {
                    std::printf("expected import source at line :%u,ScriptParser::parse", token.line);
                }
                // An incomplete statement at the end of the list is dropped: nothing is read
                // past the last token.
                if (i + 3 >= count)
                    break;
                node->children.push_back(statementChild(tokens[i + 1]));
                node->children.push_back(statementChild(tokens[i + 3]));
                for (auto& child : node->children)
                    child->parent = node.get();
                attach(std::move(node), parent, nodes);
                i += 4;
            } else if (token.type == TID_WORD && token.lexeme == "set") {
                auto node = makeNode(token, "set", CNT_VARIABLE_ASSIGN);
                // A set spans three tokens: "set $x 5" gives a node with the children $x, dollar
                // sign kept, and 5. State and parent stay unchanged, since the statement is
                // complete at once.
                if (i + 1 >= count || tokens[i + 1].type != TID_VARIABLE)
                    std::printf("Exception");
                if (i + 2 >= count || (tokens[i + 2].type != TID_WORD && tokens[i + 2].type != TID_QUOTE)) {
                    std::printf("expected variable value at line %u ScriptParser::parse\n", token.line);
                }
                if (i + 2 >= count)
                    break;
                node->children.push_back(makeNode(tokens[i + 1], tokens[i + 1].lexeme, CNT_VARIABLE));
                node->children.push_back(statementChild(tokens[i + 2]));
                for (auto& child : node->children)
                    child->parent = node.get();
                attach(std::move(node), parent, nodes);
                i += 3;
            } else if (token.type == TID_WORD) {
                parent = attach(makeNode(token, token.lexeme, CNT_WORD), parent, nodes);
                state = State::Object;
                ++i;
            } else {
                ++i;  // a statement cannot start with a quote, variable, colon or brace
            }
            continue;
        }

        switch (token.type) {
            case TID_NEWLINE: {
                // A { may stand on a later line than its header, so the next token that is not a
                // line end decides. A { keeps the statement open; anything else, or the end of the
                // list, closes it and hands parent back to the enclosing { or the top level.
                size_t next = i + 1;
                while (next < count && tokens[next].type == TID_NEWLINE)
                    ++next;
                if (next < count && tokens[next].type == TID_LBRACE) {
                    state = State::Object;
                } else {
                    parent = parent ? parent->parent : nullptr;
                    state = State::Statement;
                }
                ++i;
                break;
            }
            case TID_COLON: {
                auto colon = makeNode(token, ":", CNT_COLON);
                size_t next = i + 1;
                while (next < count && tokens[next].type == TID_NEWLINE)
                    ++next;
                if (next >= count || (tokens[next].type != TID_WORD && tokens[next].type != TID_QUOTE)) {
                    std::printf("expected object identifier at line %u ScriptParser::parse\n", token.line);
                }
                // The names after the colon are gathered below the colon node rather than the
                // statement's word, and i then jumps past them.
                while (next < count && (tokens[next].type == TID_WORD || tokens[next].type == TID_QUOTE)) {
                    auto child = makeNode(tokens[next], tokens[next].lexeme,
                                          tokens[next].type == TID_WORD ? CNT_WORD : CNT_QUOTE);
                    child->parent = colon.get();
                    colon->children.push_back(std::move(child));
                    ++next;
                }
                attach(std::move(colon), parent, nodes);
                i = next;
                break;
            }
            case TID_LBRACE:
                // With 64 blocks already open, the 65th { is refused. Returning here leaves the
                // nodes built so far in the list, and the blocks still open get no } node.
                if (blockDepth(parent) >= kMaxBlockDepth) {
                    std::printf(
                        "blocks nested deeper than %d levels at line %u, rest of %s "
                        "ignored\n",
                        kMaxBlockDepth, token.line, printableName(token.file).c_str());
                    return;
                }
                parent = attach(makeNode(token, "{", CNT_LBRACE), parent, nodes);
                state = State::Statement;
                ++i;
                break;
            case TID_RBRACE: {
                PUScriptConcreteNode* p = parent ? parent->parent : nullptr;
                // Here } closes a block on the same line as its last statement, as in "a { b 1 }".
                // parent is b and its parent is the { node, so one more step up is needed to reach
                // a, where } belongs.
                if (p && p->type == CNT_LBRACE && p->parent)
                    p = p->parent;
                attach(makeNode(token, "}", CNT_RBRACE), p, nodes);
                parent = p ? p->parent : nullptr;
                state = State::Statement;
                ++i;
                break;
            }
            case TID_VARIABLE:
                attach(makeNode(token, token.lexeme, CNT_VARIABLE), parent, nodes);
                ++i;
                break;
            case TID_QUOTE:
                // The marks are stripped here, so from now on only the node type tells a quote
                // from a word.
                attach(makeNode(token, unquoted(token.lexeme), CNT_QUOTE), parent, nodes);
                ++i;
                break;
            default:
                attach(makeNode(token, token.lexeme, CNT_WORD), parent, nodes);
                ++i;
                break;
        }
    }
}

}  // namespace engine
