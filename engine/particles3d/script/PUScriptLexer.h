// Front end of particle and material scripts: the lexer cuts a file's bytes into tokens, the
// parser shapes the tokens into a tree by braces and line ends. Both print their complaints to
// standard output and carry on with what is there; neither keeps state between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum PUScriptTokenKind : uint32_t {
    TID_LBRACE = 0,
    TID_RBRACE = 1,
    TID_COLON = 2,
    TID_VARIABLE = 3,
    TID_WORD = 4,
    TID_QUOTE = 5,
    TID_NEWLINE = 6,
};

struct PUScriptLexToken {
    std::string lexeme;  // a quote keeps its double quotes, escapes resolved
    std::string file;    // the name as the compiler received it
    uint32_t type = TID_WORD;
    uint32_t line = 0;
};

using PUScriptTokenList = std::vector<PUScriptLexToken>;

class PUScriptLexer {
  public:
    // Appends the tokens of the whole text, stamped with `file`.
    void tokenize(std::string_view text, const std::string& file, PUScriptTokenList& tokens);
    void addToken(const std::string& lexeme, uint32_t line, const std::string& file,
                  PUScriptTokenList& tokens);
};

enum PUScriptConcreteNodeKind : int32_t {
    CNT_VARIABLE = 0,
    CNT_VARIABLE_ASSIGN = 1,
    CNT_WORD = 2,
    CNT_IMPORT = 3,
    CNT_QUOTE = 4,
    CNT_LBRACE = 5,
    CNT_RBRACE = 6,
    CNT_COLON = 7,
};

struct PUScriptConcreteNode;
using PUConcreteNodeList = std::vector<std::unique_ptr<PUScriptConcreteNode>>;

// One parse node; owns its children.
struct PUScriptConcreteNode {
    std::string token;
    std::string file;
    uint32_t line = 0;
    int32_t type = CNT_WORD;
    PUConcreteNodeList children;
    PUScriptConcreteNode* parent = nullptr;
};

class ScriptParser {
  public:
    // Blocks nest at most this deep; deeper text is refused with a message and the rest of the
    // file is dropped, so that later recursive walks over the tree stay shallow.
    static constexpr int kMaxBlockDepth = 64;

    void parse(PUConcreteNodeList& nodes, const PUScriptTokenList& tokens);
};

}  // namespace engine
