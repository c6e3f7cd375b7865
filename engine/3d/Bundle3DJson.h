// Internal to engine/3d: the parsed JSON document a Bundle3D keeps while a .c3t file is loaded.
#pragma once

#include <rapidjson/document.h>

#include "engine/3d/Bundle3D.h"

namespace engine {

struct Bundle3D::JsonDocument {
    rapidjson::Document document;
};

}  // namespace engine
