/*
 * Turns the texts and elements of authoring XML into plain values, and a file reference into a
 * table. The element lookups and the value readers accept null, so calls can be nested:
 * toInt(attribute(child(e, "Size"), "X")) gives 0 when the child or the attribute is missing. A
 * reference goes through resource() into a Resource and from there through writeResource() into
 * the builder.
 */
#include "engine/layouts/XmlReading.h"

#include <tinyxml2.h>

#include <cstring>

#include "engine/core/InputLimits.h"
#include "engine/core/NumberParsing.h"
#include "engine/layouts/LayoutXmlConverter.h"

namespace authoring::xml {

// Case matters: "true" and "1" are off.
bool flag(const char* text) {
    return text != nullptr && std::strcmp(text, "True") == 0;
}

// Saturates rather than wraps: "3000000000" gives 2147483647.
int toInt(const char* text) {
    return text == nullptr ? 0 : engine::clampToType<int>(engine::parseLongPrefix(text));
}

float toFloat(const char* text) {
    // Beyond float's range or not finite reads as 0: narrowing such a value is undefined.
    return text == nullptr ? 0.0f : engine::finiteFloatOr(engine::parseDoublePrefix(text), 0.0f);
}

int resourceType(const char* text) {
    if (text == nullptr || std::strcmp(text, "Normal") == 0 || std::strcmp(text, "Default") == 0) {
        return 0;
    }
    return 1;
}

// The returned text belongs to the XML document and is valid only while that document lives.
const char* attribute(const tinyxml2::XMLElement* element, const char* name) {
    return element == nullptr ? nullptr : element->Attribute(name);
}

const tinyxml2::XMLElement* child(const tinyxml2::XMLElement* element, const char* name) {
    return element == nullptr ? nullptr : element->FirstChildElement(name);
}

// With a start of all 255 and only R="10" given, the result is A 255, R 10, G 255, B 255; R="300"
// would give 44.
OptionColor color(const tinyxml2::XMLElement* element, OptionColor start) {
    uint8_t a = start.a(), r = start.r(), g = start.g(), b = start.b();
    if (element != nullptr) {
        for (const tinyxml2::XMLAttribute* at = element->FirstAttribute(); at != nullptr; at = at->Next()) {
            const std::string name = at->Name();
            const auto value = static_cast<uint8_t>(toInt(at->Value()));
            if (name == "A") {
                a = value;
            } else if (name == "R") {
                r = value;
            } else if (name == "G") {
                g = value;
            } else if (name == "B") {
                b = value;
            }
        }
    }
    return OptionColor(a, r, g, b);
}

Resource resource(const tinyxml2::XMLElement* element) {
    Resource result;
    if (element == nullptr) {
        return result;
    }
    for (const tinyxml2::XMLAttribute* at = element->FirstAttribute(); at != nullptr; at = at->Next()) {
        const std::string name = at->Name();
        if (name == "Path") {
            result.path = at->Value();
        } else if (name == "Plist") {
            result.plist = at->Value();
        } else if (name == "Type") {
            result.type = resourceType(at->Value());
        }
    }
    return result;
}

// Writes strings into the builder, which FlatBuffers forbids while a table is open, so call this
// before starting the parent table.
flatbuffers::Offset<ResourceDataTable> writeResource(flatbuffers::FlatBufferBuilder* builder,
                                                     const Resource& resource, bool addSheet) {
    // A frame without a sheet name is still written, only no sheet is added.
    if (addSheet && resource.type == 1 && !resource.plist.empty()) {
        LayoutXmlConverter::getInstance()->addSpriteSheet(resource.plist);
    }
    return CreateResourceDataTableDirect(*builder, resource.path.c_str(), resource.plist.c_str(),
                                         resource.type);
}

}  // namespace authoring::xml
