// SAXParser: callback-style XML reading on top of tinyxml2's DOM. The whole text is parsed
// first; a malformed document is refused before any callback. Then the tree is walked and
// element starts (with attributes), ends and text nodes go to the delegator in document order.
// The delegator is not owned; the attribute list is valid only during startElement.
#pragma once

#include <cstddef>
#include <string>

namespace engine {

class SAXDelegator {
  public:
    virtual ~SAXDelegator() = default;
    // atts: name, value, name, value, ..., nullptr.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    virtual void textHandler(void* ctx, const char* s, std::size_t len) = 0;
};

class SAXParser {
  public:
    SAXParser() = default;
    ~SAXParser() = default;

    // The encoding is not used: documents are UTF-8.
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator) { delegator_ = delegator; }

    // False for a malformed document (no callbacks then) or a missing delegator.
    bool parse(const char* xmlData, std::size_t dataLength);
    // Reads the file through FileUtils; false when it is missing, empty or malformed.
    bool parse(const std::string& filename);

    // Used by the tree walker.
    void startElement(const char* name, const char** atts);
    void endElement(const char* name);
    void textHandler(const char* text, std::size_t length);

  private:
    SAXDelegator* delegator_ = nullptr;
};

}  // namespace engine
