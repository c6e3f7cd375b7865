/*
 * Reads an XML text in one pass from front to back and hands each start tag, with its attributes
 * decoded, to a callback. The parsing methods share one cursor: the main loop looks at the bytes
 * under it and picks the method for that construct, which either moves the cursor past it or
 * records an error and answers false, ending the run. A stack of open element names ties end tags
 * to start tags, and a flag remembers that a root was seen.
 */
#include "platform/foundation/XmlEvents.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_set>

#include "platform/foundation/Assert.h"
#include "platform/foundation/Utf8.h"

namespace platform {

// The pointer refers into this tag's own list, so it is good only while the tag lives and the list
// is unchanged.
const std::string* XmlStartTag::attribute(std::string_view key) const {
    for (const auto& [k, v] : attributes)
        if (k == key)
            return &v;
    return nullptr;
}

std::string XmlReadError::description() const {
    return "line " + std::to_string(line) + ": " + message;
}

namespace {

// Bytes from 0x80 up count as name characters, so UTF-8 names pass whole without being decoded.
// The parameter must be unsigned: where plain char is signed, such bytes would be negative and
// miss the last test.
bool isNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}
bool isNameChar(unsigned char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Good for one run, since the cursor, stack and flag are never reset. It keeps a view of the text
// and a reference to the callback, so both must outlive it.
class Reader {
  public:
    Reader(std::string_view xml, const std::function<void(const XmlStartTag&)>& onStart)
        : s_(xml), onStart_(onStart) {}

    std::optional<XmlReadError> run() {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF")
            pos_ = 3;
        while (pos_ < s_.size()) {
            if (s_[pos_] != '<') {
                if (!text())
                    return error_;
                continue;
            }
            // The start tag comes last because it takes whatever no prefix claimed. A stray
            // ELEMENT declaration lands there and fails, as '!' cannot start a name.
            bool ok = starts("<?")          ? skipPast("?>", "an unclosed processing instruction")
                      : starts("<!--")      ? comment()
                      : starts("<![CDATA[") ? cdata()
                      : starts("<!DOCTYPE") ? doctype()
                      : starts("</")        ? endTag()
                                            : startTag();
            if (!ok)
                return error_;
        }
        // If the text ends after opening a and then b, the message names b, the innermost.
        if (!open_.empty())
            return fail("the element <" + printableName(open_.back()) + "> is not closed");
        if (!sawRoot_)
            return fail("no root element");
        return std::nullopt;
    }

  private:
    bool starts(std::string_view what) const { return s_.substr(pos_, what.size()) == what; }

    // Lines are counted only once a fault occurs, up to the cursor. An unclosed comment leaves the
    // cursor at its start, so the line given is the one where it opens.
    std::optional<XmlReadError> fail(std::string message) {
        int line = 1;
        for (size_t i = 0; i < pos_ && i < s_.size(); ++i)
            line += s_[i] == '\n';
        error_ = XmlReadError{line, std::move(message)};
        return error_;
    }
    bool failed(std::string message) {
        fail(std::move(message));
        return false;
    }

    // The search starts two bytes in, so the question mark that opens a processing instruction
    // cannot also close it.
    bool skipPast(std::string_view end, const char* what) {
        auto at = s_.find(end, pos_ + 2);
        if (at == std::string_view::npos)
            return failed(what);
        pos_ = at + end.size();
        return true;
    }
    // The first double hyphen must belong to the closing mark, so a comment with one in the
    // middle, or ending in three hyphens, is refused.
    bool comment() {
        auto at = s_.find("--", pos_ + 4);
        if (at == std::string_view::npos || s_.substr(at, 3) != "-->")
            return failed("an unclosed or malformed comment");
        pos_ = at + 3;
        return true;
    }
    bool cdata() {
        if (open_.empty())
            return failed("character data outside the root element");
        return skipPast("]]>", "an unclosed CDATA section");
    }
    bool doctype() {
        // Declarations (entities among them) are not read: a document that has any is refused.
        for (size_t i = pos_; i < s_.size(); ++i) {
            if (s_[i] == '[')
                return failed("a document type with declarations");
            if (s_[i] == '>') {
                pos_ = i + 1;
                return true;
            }
        }
        return failed("an unclosed document type");
    }

    // Expects the cursor on the ampersand. With a null out the reference is checked and skipped
    // but its character dropped, as text() needs; startTag() passes the value it is building.
    bool reference(std::string* out) {
        auto end = s_.find(';', pos_);
        // At most 11 characters may stand between ampersand and semicolon, enough for #x10FFFF.
        if (end == std::string_view::npos || end - pos_ > 12)
            return failed("a malformed entity reference");
        std::string_view ref = s_.substr(pos_ + 1, end - pos_ - 1);
        static const std::pair<std::string_view, char> kNamed[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        bool done = false;
        for (const auto& [name, c] : kNamed) {
            if (ref == name) {
                if (out)
                    *out += c;
                done = true;
            }
        }
        // For #x41 the digits are 41, read in base 16 as 65, the same as #65 in base 10. Zero,
        // surrogates and values above 0x10FFFF are refused.
        if (!done && ref.size() > 1 && ref[0] == '#') {
            bool hex = ref[1] == 'x';
            std::string digits(ref.substr(hex ? 2 : 1));
            char* stop = nullptr;
            unsigned long cp = digits.empty() ? 0 : std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
            if (digits.empty() || *stop || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                return failed("a bad character reference");
            if (out)
                appendUtf8(*out, static_cast<std::uint32_t>(cp));
            done = true;
        }
        if (!done)
            return failed("an unknown entity &" + printableName(ref) + ";");
        pos_ = end + 1;
        return true;
    }

    bool text() {
        while (pos_ < s_.size() && s_[pos_] != '<') {
            char c = s_[pos_];
            if (c == '&') {
                if (!reference(nullptr))
                    return false;
                // Even a reference to a space is refused here, whereas plain white space around
                // the root is allowed.
                if (open_.empty())
                    return failed("text outside the root element");
                continue;
            }
            if (!isSpace(c) && open_.empty())
                return failed("text outside the root element");
            ++pos_;
        }
        return true;
    }

    // Leaves the cursor on the first byte that cannot belong to the name; the caller checks what
    // follows.
    bool name(std::string& out) {
        if (pos_ >= s_.size() || !isNameStart(static_cast<unsigned char>(s_[pos_])))
            return failed("a missing or malformed name");
        size_t start = pos_;
        while (pos_ < s_.size() && isNameChar(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
        out.assign(s_.substr(start, pos_ - start));
        return true;
    }
    void spaces() {
        while (pos_ < s_.size() && isSpace(s_[pos_]))
            ++pos_;
    }

    bool startTag() {
        if (open_.empty() && sawRoot_)
            return failed("a second root element");
        ++pos_;
        XmlStartTag tag;
        if (!name(tag.name))
            return false;
        // Names seen in this tag: the duplicate check stays linear in the number of attributes
        // (a scan of the list per attribute made a tag of 40,000 attributes take seconds).
        std::unordered_set<std::string> seen;
        for (;;) {
            // Tells whether white space was skipped: an attribute needs some before it, a closing
            // mark does not.
            size_t before = pos_;
            spaces();
            if (pos_ >= s_.size())
                return failed("an unclosed start tag <" + printableName(tag.name) + ">");
            bool empty = starts("/>");
            if (empty || s_[pos_] == '>') {
                pos_ += empty ? 2 : 1;
                sawRoot_ = true;
                // The tag is a local, so the callback must copy what it wants to keep. An
                // empty-element tag is not pushed afterwards, since no end tag will come for it.
                onStart_(tag);
                if (!empty)
                    open_.push_back(tag.name);
                return true;
            }
            if (before == pos_)
                return failed("attributes of <" + printableName(tag.name) + "> need spaces between them");
            std::string key;
            if (!name(key))
                return false;
            spaces();
            if (pos_ >= s_.size() || s_[pos_] != '=')
                return failed("the attribute " + printableName(key) + " has no value");
            ++pos_;
            spaces();
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\''))
                return failed("the value of " + printableName(key) + " is not quoted");
            // The value runs to the same kind of quote, so the other kind may appear inside it.
            char quote = s_[pos_++];
            std::string value;
            while (pos_ < s_.size() && s_[pos_] != quote) {
                if (s_[pos_] == '<')
                    return failed("a '<' inside the value of " + printableName(key));
                if (s_[pos_] == '&') {
                    if (!reference(&value))
                        return false;
                    continue;
                }
                value += s_[pos_++];
            }
            if (pos_ >= s_.size())
                return failed("the value of " + printableName(key) + " is not closed");
            ++pos_;
            // The insertion copies the key, so it has to come before the key is moved into the
            // list.
            if (!seen.insert(key).second)
                return failed("the attribute " + printableName(key) + " is given twice");
            tag.attributes.emplace_back(std::move(key), std::move(value));
        }
    }

    bool endTag() {
        pos_ += 2;
        std::string n;
        if (!name(n))
            return false;
        spaces();
        if (pos_ >= s_.size() || s_[pos_] != '>')
            return failed("an unclosed end tag </" + printableName(n) + ">");
        ++pos_;
        // Only the innermost element may be closed: after opening a and then b, an end tag for a
        // is refused. The empty test comes first because back() needs an element.
        if (open_.empty() || open_.back() != n)
            return failed("the end tag </" + printableName(n) + "> closes no open element of that name");
        open_.pop_back();
        return true;
    }

    std::string_view s_;
    const std::function<void(const XmlStartTag&)>& onStart_;
    // Index of the next unread byte. It must not pass the end of the text, where substr in
    // starts() would throw.
    size_t pos_ = 0;
    std::vector<std::string> open_;
    // Set once the root's start tag is complete; together with an empty stack it means the root
    // has ended.
    bool sawRoot_ = false;
    std::optional<XmlReadError> error_;
};

}  // namespace

std::optional<XmlReadError> readXmlStartTags(std::string_view xml,
                                             const std::function<void(const XmlStartTag&)>& onStart) {
    return Reader(xml, onStart).run();
}

}  // namespace platform
