/*
 * Turns XML text into delegator callbacks by letting a tinyxml2 visitor walk the finished tree.
 * The file overload of parse loads the bytes and hands them to the buffer overload, which builds
 * the document and runs the visitor over it. The visitor calls back into the parser, whose
 * handlers forward to the delegator with the parser itself as ctx. The delegator is checked once,
 * before parsing, so it must stay set and alive until the walk ends.
 */
#include "engine/core/SAXParser.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"

namespace engine {

// Walks a parsed document and reports to the parser. (The name's spelling is the engine's own.)
class XmlSaxHander : public tinyxml2::XMLVisitor {
  public:
    explicit XmlSaxHander(SAXParser* parser) : parser_(parser) {}

    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* firstAttribute) override {
        // For x="1" y="2" this holds x, 1, y, 2, nullptr; without attributes, just nullptr. The
        // strings belong to the document, the array to this call.
        std::vector<const char*> attributes;
        for (const tinyxml2::XMLAttribute* a = firstAttribute; a != nullptr; a = a->Next()) {
            attributes.push_back(a->Name());
            attributes.push_back(a->Value());
        }
        attributes.push_back(nullptr);
        parser_->startElement(element.Value(), attributes.data());
        // True lets tinyxml2 descend into the children; false would skip them.
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override {
        parser_->endElement(element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLText& text) override {
        const char* value = text.Value();
        parser_->textHandler(value, value == nullptr ? 0 : std::strlen(value));
        return true;
    }

  private:
    SAXParser* parser_;
};

bool SAXParser::init(const char* /*encoding*/) {
    return true;
}

bool SAXParser::parse(const char* xmlData, std::size_t dataLength) {
    if (xmlData == nullptr || dataLength == 0 || delegator_ == nullptr) {
        return false;
    }
    // The first argument has entities decoded, so &amp;amp; reaches the delegator as &amp;; the
    // second keeps spaces and line breaks within text.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS) {
        // Reporting half a document would hand the delegator a tree that is silently cut short.
        engineLog("SAXParser: malformed XML: %s", document.ErrorStr());
        return false;
    }
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

bool SAXParser::parse(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        return false;
    }
    const Data data = files->getDataFromFile(filename);
    if (data.isNull()) {
        return false;
    }
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<std::size_t>(data.getSize()));
}

void SAXParser::startElement(const char* name, const char** atts) {
    delegator_->startElement(this, name, atts);
}

void SAXParser::endElement(const char* name) {
    delegator_->endElement(this, name);
}

void SAXParser::textHandler(const char* text, std::size_t length) {
    delegator_->textHandler(this, text, length);
}

}  // namespace engine
