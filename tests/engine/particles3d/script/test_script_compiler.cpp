/*
 * Checks the particle script pipeline by flattening the result of each stage to one line of text
 * and comparing it with tables of expected strings. Source text becomes tokens in the lexer,
 * concrete nodes in the parser and abstract nodes in the compiler, and each form has its own
 * printer here. Small helpers run the stages from plain text, so the parser cases depend on the
 * lexer as well. Messages printed to stdout are captured, since some cases expect exact wording.
 * The last tests cover caching by file name, cloning and the keyword slots.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/particles3d/script/PUScriptCompiler.h"
#include "engine/particles3d/script/PUScriptKeywords.h"
#include "tests/engine/platform/TempFolders.h"

namespace engine::testing {
namespace {

// Tokens as "kind:lexeme@line", newlines written as \n or \r.
std::string describe(const PUScriptTokenList& tokens) {
    // Indexed by the token type, so the order must match the enum's values. A new token type needs
    // an entry here, or the lookup runs past the array.
    static const char* kKinds[] = {"{", "}", ":", "var", "word", "quote", "nl"};
    std::string out;
    for (const auto& token : tokens) {
        std::string lexeme = token.lexeme;
        // Only a lexeme that is exactly one line end is rewritten; a newline inside a quote stays
        // raw in the output.
        if (lexeme == "\n")
            lexeme = "\\n";
        if (lexeme == "\r")
            lexeme = "\\r";
        if (!out.empty())
            out += ' ';
        out += std::string(kKinds[token.type]) + ":" + lexeme + "@" + std::to_string(token.line);
    }
    return out;
}

// Runs the lexer alone and also checks that each token carries the file name it was given. What
// the lexer printed is handed back only if the caller asks for it.
std::string lex(const std::string& text, std::string* printed = nullptr) {
    PUScriptTokenList tokens;
    ::testing::internal::CaptureStdout();
    PUScriptLexer().tokenize(text, "t.pu", tokens);
    // Pushes out buffered output so that it belongs to this capture and not to a later one.
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    if (printed)
        *printed = out;
    for (const auto& token : tokens)
        EXPECT_EQ(token.file, "t.pu");
    return describe(tokens);
}

TEST(ScriptLexer, CutsTextIntoTokens) {
    struct Case {
        const char* text;
        const char* tokens;
    };
    const Case cases[] = {
        {"", ""},
        {"  \t// only a comment\n/* and a block */", ""},
        {"system fire", "word:system@1 word:fire@1"},
        {"a//b /*c", "word:a//b@1"},       // comments start only where a token could
        {"a /*/ b", "word:a@1 word:b@1"},  // the opening star also closes the comment
        {"/* c *//d\ne", "word:e@2"},      // the closing slash starts a line comment
        {"/* c */* d */e", "word:e@1"},    // or another block comment
        {"p 1 // note\nq 2", "word:p@1 word:1@1 word:q@2 word:2@2"},  // LF swallowed
        {"p 1 // note\r\nq 2", "word:p@1 word:1@1 nl:\\n@2 word:q@2 word:2@2"},
        {"\"a \\\"b\\\" \\n c\"", "quote:\"a \"b\" \\n c\"@1"},
        {"\"a\\\\\"b\"", "quote:\"a\"b\"@1"},  // two backslashes still escape the quote
        {"\"two\nlines\"x", "quote:\"two\nlines\"@2 word:x@2"},
        {"$ $rate", "var:$@1 var:$rate@1"},
        {"a\"b", "word:a\"b@1"},
        {"a:b{c}",
         "word:a@1 ::"
         ":@1 word:b@1 {:{@1 word:c@1 }:}@1"},
        {"{x :y", "word:{x@1 word::y@1"},
        {"a\n\n\r\n\nb", "word:a@1 nl:\\n@1 word:b@5"},
        {"\na", "nl:\\n@1 word:a@2"},
        {"a\rb\r\nc\nd", "word:a@1 nl:\\r@1 word:b@2 nl:\\r@2 word:c@3 nl:\\n@3 word:d@4"},
        {"/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lex(c.text), c.tokens) << "text: " << c.text;
}

TEST(ScriptLexer, AnUnterminatedQuoteIsDroppedWithAMessage) {
    std::string printed;
    EXPECT_EQ(lex("a \"open\nstill", &printed), "word:a@1");
    EXPECT_EQ(printed, "Exception\n");
}

// A parse tree written as "token(children...)".
std::string shape(const PUScriptConcreteNode& node) {
    std::string out = node.token;
    // Marks quoted nodes, so that 'T' and T can be told apart in the expected shapes.
    if (node.type == CNT_QUOTE)
        out = "'" + out + "'";
    if (!node.children.empty()) {
        out += "(";
        for (size_t i = 0; i < node.children.size(); ++i) {
            // Parent links don't show in the text, so they are checked along the way: each child
            // must point back to the node that holds it.
            EXPECT_EQ(node.children[i]->parent, &node);
            out += (i ? " " : "") + shape(*node.children[i]);
        }
        out += ")";
    }
    return out;
}

std::string parse(const std::string& text, std::string* printed = nullptr) {
    PUScriptTokenList tokens;
    // Lexing happens before the capture begins, so the printed text holds the parser's messages
    // alone.
    PUScriptLexer().tokenize(text, "t.pu", tokens);
    PUConcreteNodeList nodes;
    ::testing::internal::CaptureStdout();
    ScriptParser().parse(nodes, tokens);
    std::fflush(stdout);
    std::string out = ::testing::internal::GetCapturedStdout();
    if (printed)
        *printed = out;
    std::string result;
    for (const auto& node : nodes) {
        EXPECT_EQ(node->parent, nullptr);
        result += (result.empty() ? "" : " | ") + shape(*node);
    }
    return result;
}

TEST(ScriptParser, ShapesFollowBracesAndLineEnds) {
    struct Case {
        const char* text;
        const char* shape;
        const char* printed;
    };
    // Later words on a line become children of the first. A block adds two children, { with the
    // contents and } beside it; without a closing brace the } is simply absent. Tokens that can't
    // begin a statement are skipped at top level, as "q" $v : { are before x. An import drops the
    // word between target and source without checking that it is from, so import "t" x y keeps t
    // and y. A wrong value is replaced by an empty quote plus a message.
    const Case cases[] = {
        {"system s\n{\ntechnique\n{\nvisual_particle_quota 5\n}\n}",
         "system(s {(technique({(visual_particle_quota(5)) })) })", ""},
        {"system s\n\n// note\n\n{ q 1 }", "system(s {(q(1)) })", ""},
        {"a 1 2\nb\n", "a(1 2) | b", ""},
        {"\"q\" $v : { x\nw", "x | w", ""},
        {"emitter Box : base \"two\"\n{}", "emitter(Box :(base '\"two\"') { })", ""},
        {"e {\nset $v \"hot\"\nimport T from \"f.pu\"\n}", "e({(set($v 'hot') import(T 'f.pu')) })", ""},
        {"import \"t\" x y", "import('t' y)", ""},
        {"}\na", "} | a", ""},
        {"e {\nq 1\n", "e({(q(1)))", ""},
        {"set x y", "set(x y)", "Exception"},
        {"set $v {", "set($v '')", "expected variable value at line 1 ScriptParser::parse\n"},
        {"import { x y", "import('' y)", "Except,expected import target at line :1,ScriptParser::parse"},
        {"import a b {", "import(a '')", "expected import source at line :1,ScriptParser::parse"},
        {"x :\n{ }", "x(: { })", "expected object identifier at line 1 ScriptParser::parse\n"},
        // Statements cut off by the end of the text are dropped without reading past it.
        {"a\nimport T", "a", "expected import source at line :2,ScriptParser::parse"},
        {"set $v", "", "expected variable value at line 1 ScriptParser::parse\n"},
        {"set", "", "Exceptionexpected variable value at line 1 ScriptParser::parse\n"},
        {"p :", "p(:)", "expected object identifier at line 1 ScriptParser::parse\n"},
    };
    for (const auto& c : cases) {
        std::string printed;
        EXPECT_EQ(parse(c.text, &printed), c.shape) << "text: " << c.text;
        EXPECT_EQ(printed, c.printed) << "text: " << c.text;
    }
}

TEST(ScriptParser, NestingIsCappedAndTheRestIsDropped) {
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "a {\n";
    std::string printed;
    const std::string result = parse(text, &printed);
    EXPECT_EQ(printed.rfind("blocks nested deeper than 64 levels at line 65", 0), 0u) << printed;
    PUScriptCompiler compiler;  // conversion and destruction stay shallow
    bool first = false;
    EXPECT_NE(compiler.compileText(text, "deep.pu", first), nullptr);
}

// An abstract tree written as object "class name [values] {children}", property
// "name=(values)", atom "value".
std::string tree(const PUAbstractNode& node) {
    // Atoms are leaves and end the recursion. They must be handled before the casts below.
    if (node.type == ANT_ATOM)
        return static_cast<const PUAtomAbstractNode&>(node).value;
    std::string out;
    // Prints a list of child nodes and checks that each has the current node as its parent. It
    // serves values and children alike.
    auto list = [&](const PUAbstractNodeList& items) {
        std::string s;
        for (const auto& item : items) {
            EXPECT_EQ(item->parent, &node);
            s += (s.empty() ? "" : " ") + tree(*item);
        }
        return s;
    };
    if (node.type == ANT_PROPERTY) {
        const auto& property = static_cast<const PUPropertyAbstractNode&>(node);
        return property.name + "=(" + list(property.values) + ")";
    }
    // Whatever is neither atom nor property is taken for an object without a check, so a new node
    // type needs its own branch above this cast.
    const auto& object = static_cast<const PUObjectAbstractNode&>(node);
    return object.classKeyword + " " + object.name + " [" + list(object.values) + "] {" +
           list(object.children) + "}";
}

// A new compiler for each call means an empty cache, which is why first must be true although the
// name is the same each time. The nodes are printed while that compiler still exists.
std::string compiled(const std::string& text) {
    PUScriptCompiler compiler;
    bool first = false;
    ::testing::internal::CaptureStdout();
    const PUAbstractNodeList* nodes = compiler.compileText(text, "t.pu", first);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(first);
    // A text without statements gives a null list, not an empty one.
    if (!nodes)
        return "<none>";
    std::string out;
    for (const auto& node : *nodes)
        out += (out.empty() ? "" : " | ") + tree(*node);
    return out;
}

TEST(ScriptCompiler, ConvertsParseTreesToObjectsPropertiesAndAtoms) {
    struct Case {
        const char* text;
        const char* tree;
    };
    // A complete block makes an object; without the closing brace the same statement turns into a
    // property, as e x { does. A word alone becomes an atom. The object's name is the first plain
    // word after the class, so in emitter "q" x the name stays empty and both go to the values.
    // For an object the words behind a colon are dropped, while in p 1 : a b they become the
    // colon's own values.
    const Case cases[] = {
        {"system fire\n{\n  technique\n  {\n    visual_particle_quota 5\n  }\n}",
         "system fire [] {technique  [] {visual_particle_quota=(5)}}"},
        {"emitter \"q\" x\n{\n}", "emitter  [q x] {}"},
        {"emitter Box : base other\n{\n}", "emitter Box [:] {}"},
        {"technique\n{\n  lonely\n  p 1 : a b\n}", "technique  [] {lonely p=(1 :=(a b))}"},
        {"e {\nset $v 3\nimport T from \"f\"\n}", "e  [] {set=($v 3) import=(T f)}"},
        {"}", "}"},
        {"e x {\nq 1\n", "e=(x {=(q=(1)))"},
        {"// only a comment\n", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compiled(c.text), c.tree) << "text: " << c.text;
}

using ScriptCompilerFiles = TempFolders;

TEST_F(ScriptCompilerFiles, CachesByExactNameAndRetriesFailures) {
    const std::filesystem::path dir = root_;
    const std::string path = (dir / "a.pu").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // compiler reads it.
    std::ofstream(path) << "system a\n{\n}\n";
    PUScriptCompiler compiler;
    bool first = false;
    const PUAbstractNodeList* once = compiler.compile(path, first);
    ASSERT_NE(once, nullptr);
    EXPECT_TRUE(first);
    std::ofstream(path) << "changed\n";  // a changed file is not read again
    // The same pointer shows that the cached list itself is returned; first turns false to tell
    // the caller so.
    EXPECT_EQ(compiler.compile(path, first), once);
    EXPECT_FALSE(first);
    // Both names lead to one file, but the key is the text of the path and is not normalised. The
    // file is therefore read again, now with its changed content.
    const std::string other = (dir / "." / "a.pu").string();  // another name, its own entry
    const PUAbstractNodeList* again = compiler.compile(other, first);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, once);
    EXPECT_TRUE(first);

    const std::string missing = (dir / "missing.pu").string();
    EXPECT_EQ(compiler.compile(missing, first), nullptr);
    EXPECT_TRUE(first);
    // The same name that just failed must now work, which it could not if the null result had been
    // stored.
    std::ofstream(missing) << "system late\n{\n}\n";
    EXPECT_NE(compiler.compile(missing, first), nullptr);  // failures are not cached
    EXPECT_TRUE(first);
}

TEST(ScriptCompiler, ClonesCopyTheTreeWithFreshParents) {
    PUScriptCompiler compiler;
    bool first = false;
    const PUAbstractNodeList* nodes = compiler.compileText("system s\n{\n  p 1 2\n}\n", "c.pu", first);
    ASSERT_NE(nodes, nullptr);
    auto copy = (*nodes)[0]->clone();
    // Equal text alone would not prove the links: tree also checks parents as it prints, so a
    // copied child still pointing into the original fails here.
    EXPECT_EQ(tree(*copy), tree(*(*nodes)[0]));
}

TEST(ScriptKeywords, SlotsHoldTheKeywordsAndEmptyTextsAfterThem) {
    EXPECT_STREQ(puKeyword(0), "group_mask");
    EXPECT_STREQ(puKeyword(40), "point");
    // The word fills two slots. A search by text stops at 40, but reading by number must work for
    // both.
    EXPECT_STREQ(puKeyword(245), "point");
    EXPECT_STREQ(puKeyword(249), "time_colour");
    EXPECT_STREQ(puKeyword(379), "Box");
    EXPECT_STREQ(puKeyword(422), "scene_node_position");
    // 422 is the last filled slot. Numbers beyond it, even far beyond as 999 is, give an empty
    // text that can be compared without a null check.
    EXPECT_STREQ(puKeyword(423), "");
    EXPECT_STREQ(puKeyword(999), "");
    EXPECT_FALSE(isPUKeyword("Colour_change", puKeyword(5)));
}

}  // namespace
}  // namespace engine::testing
