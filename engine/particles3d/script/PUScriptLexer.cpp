/*
 * Cuts script text into tokens with a state machine that reads one byte at a time and remembers
 * just the byte before it. tokenize() gathers bytes in a lexeme until a blank, line end, brace,
 * colon or closing quote ends it; addToken() then works out the token's type from the finished
 * lexeme alone. Comments leave no token of their own, while line ends between statements do,
 * because the parser uses them to see where a statement stops.
 */
#include "engine/particles3d/script/PUScriptLexer.h"

#include <cstdio>

namespace engine {

namespace {

enum class LexState { Ready, LineComment, BlockComment, Quote, PossibleComment, Word, Variable };

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isNewline(char c) {
    return c == '\r' || c == '\n';
}
// These characters end a word without a blank and become tokens themselves: "size:3" gives size, :
// and 3.
bool splitsWord(char c) {
    return isNewline(c) || c == '{' || c == '}' || c == ':';
}

}  // namespace

void PUScriptLexer::tokenize(std::string_view text, const std::string& file, PUScriptTokenList& tokens) {
    LexState state = LexState::Ready;
    std::string lexeme;
    int previous = -1;  // none before the first byte
    uint32_t line = 1;
    for (char c : text) {
        // Word and Variable share their handling; PossibleComment falls into it for any byte
        // other than the second character of a comment opener.
        auto wordStep = [&]() {
            if (isBlank(c)) {
                addToken(lexeme, line, file, tokens);
                lexeme.clear();
                state = LexState::Ready;
            } else if (splitsWord(c)) {
                addToken(lexeme, line, file, tokens);
                lexeme.assign(1, c);
                addToken(lexeme, line, file, tokens);
                lexeme.clear();
                state = LexState::Ready;
            } else {
                lexeme.push_back(c);
            }
        };
        switch (state) {
            case LexState::Ready:
                // In this state the previous byte can be a slash only right after a closed block
                // comment; a first slash goes to PossibleComment below.
                if (c == '/' && previous == '/') {
                    lexeme.clear();
                    state = LexState::LineComment;
                } else if (c == '*' && previous == '/') {
                    lexeme.clear();
                    state = LexState::BlockComment;
                } else if (c == '"') {
                    lexeme.assign(1, c);
                    state = LexState::Quote;
                } else if (isBlank(c)) {
                } else if (isNewline(c)) {
                    lexeme.assign(1, c);
                    addToken(lexeme, line, file, tokens);
                    lexeme.clear();
                } else if (c == '$') {
                    lexeme.assign(1, c);
                    state = LexState::Variable;
                } else if (c == '/') {
                    lexeme.assign(1, c);
                    state = LexState::PossibleComment;
                } else {
                    // A brace or colon met here also starts a lexeme; if it is still one character
                    // long when it ends, addToken() gives it its own type.
                    lexeme.assign(1, c);
                    state = LexState::Word;
                }
                break;
            case LexState::LineComment:
                if (isNewline(c))
                    state = LexState::Ready;
                break;
            case LexState::BlockComment:
                if (c == '/' && previous == '*')
                    state = LexState::Ready;
                break;
            case LexState::Quote:
                if (c == '\\') {
                    // held back: resolved by the next byte
                } else if (previous == '\\') {
                    // Only an escaped double quote loses its backslash. Before other bytes the
                    // backslash is put back, so \" becomes " while \n stays as two characters.
                    if (c != '"')
                        lexeme.push_back('\\');
                    lexeme.push_back(c);
                } else if (c == '"') {
                    // The closing mark stays in the lexeme, because addToken() recognises a quote
                    // by its first and last character.
                    lexeme.push_back(c);
                    addToken(lexeme, line, file, tokens);
                    lexeme.clear();
                    state = LexState::Ready;
                } else {
                    lexeme.push_back(c);
                }
                break;
            case LexState::PossibleComment:
                if (c == '/') {
                    lexeme.clear();
                    state = LexState::LineComment;
                } else if (c == '*') {
                    lexeme.clear();
                    state = LexState::BlockComment;
                } else {
                    // The slash was an ordinary first character: the lexeme still holds it, and
                    // this byte is handled as the next one of the word, so "/a" is one word.
                    state = LexState::Word;
                    wordStep();
                }
                break;
            case LexState::Word:
            case LexState::Variable:
                wordStep();
                break;
        }
        // Counted after the byte is handled, so a line-end token carries the number of the line it
        // closes. A \r\n pair counts once, at the \r.
        if (c == '\r' || (c == '\n' && previous != '\r'))
            ++line;
        // The cast keeps a byte of 0xFF at 255; where char is signed it would otherwise read as
        // -1, the mark for no previous byte.
        previous = static_cast<unsigned char>(c);
    }
    // A word that reaches the end of the text, such as a final }, has no following byte to end it
    // and is added here. An unclosed quote gives a message and no token.
    if ((state == LexState::Word || state == LexState::Variable) && !lexeme.empty()) {
        addToken(lexeme, line, file, tokens);
    } else if (state == LexState::Quote) {
        std::printf("Exception\n");
    }
}

void PUScriptLexer::addToken(const std::string& lexeme, uint32_t line, const std::string& file,
                             PUScriptTokenList& tokens) {
    uint32_t type = TID_WORD;
    // Braces, colons and line ends count as such only when they are the whole lexeme.
    if (lexeme.size() == 1) {
        switch (lexeme[0]) {
            case '\r':
            case '\n':
                type = TID_NEWLINE;
                break;
            case '{':
                type = TID_LBRACE;
                break;
            case '}':
                type = TID_RBRACE;
                break;
            case ':':
                type = TID_COLON;
                break;
            case '$':
                type = TID_VARIABLE;
                break;
            default:
                type = TID_WORD;
        }
    } else if (!lexeme.empty() && lexeme[0] == '$') {
        type = TID_VARIABLE;
    } else if (lexeme.size() >= 2 && lexeme.front() == '"' && lexeme.back() == '"') {
        type = TID_QUOTE;
    }
    // This also joins the \r and \n of a single line end.
    if (type == TID_NEWLINE && !tokens.empty() && tokens.back().type == TID_NEWLINE)
        return;  // runs of line ends collapse into one token
    tokens.push_back(PUScriptLexToken{lexeme, file, type, line});
}

}  // namespace engine
