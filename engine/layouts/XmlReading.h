// How the authoring XML spells values: flags are on only for the exact text "True", numbers take
// the leading number of the text (0 when there is none, whatever the process locale), and file
// references are elements with "Path", "Plist" and "Type".
#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <string>

#include "engine/layouts/LayoutTables.h"

namespace tinyxml2 {
class XMLElement;
}

namespace authoring::xml {

bool flag(const char* text);
int toInt(const char* text);
float toFloat(const char* text);
// "Normal" and "Default" name a file of its own (0); any other text a sprite-sheet frame (1).
int resourceType(const char* text);

// The attribute's text, or null.
const char* attribute(const tinyxml2::XMLElement* element, const char* name);
// The first child element with the name, or null.
const tinyxml2::XMLElement* child(const tinyxml2::XMLElement* element, const char* name);

// A colour element ("A", "R", "G", "B"; each keeps its low 8 bits). Missing components keep the
// given start values.
OptionColor color(const tinyxml2::XMLElement* element, OptionColor start);

// A file reference read from an element with "Path", "Plist" and "Type" (all optional).
struct Resource {
    std::string path;
    std::string plist;
    int type = 0;
};
Resource resource(const tinyxml2::XMLElement* element);
// Writes the reference; a sprite-sheet frame (type 1) also adds its sheet to the layout's list
// when `addSheet` is set.
flatbuffers::Offset<ResourceDataTable> writeResource(flatbuffers::FlatBufferBuilder* builder,
                                                     const Resource& resource, bool addSheet = true);

}  // namespace authoring::xml
