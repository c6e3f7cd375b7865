// An event-driven XML reader: start tags are reported one by one, in document order, as they
// are read, so a caller keeps what came before a fault in the file. No namespace processing
// (a prefixed name is reported as written), no external entities and no document type with
// declarations; only the five predefined entities and character references are expanded.
// End tags and text are checked but not reported. No state between calls.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct XmlStartTag {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Null when the tag has no such attribute.
    const std::string* attribute(std::string_view key) const;
};

struct XmlReadError {
    int line = 0;
    std::string message;
    // "line N: message"
    std::string description() const;
};

// Calls onStart for each start tag until the end of the document or the first fault; answers
// the fault, or nothing for a well-formed document with one root element.
std::optional<XmlReadError> readXmlStartTags(std::string_view xml,
                                             const std::function<void(const XmlStartTag&)>& onStart);

}  // namespace platform
