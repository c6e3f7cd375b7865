// The csb layout tables (generated from LayoutFile.fbs) under every name the engine uses for
// them, and the helpers that read and check the untyped options field. Include this, never the
// generated header directly.
#pragma once

#include <flatbuffers/flatbuffers.h>

#include "engine/layouts/LayoutFile_generated.h"

namespace authoring {

// The loader's names for the container tables.
using LayoutFile = LayoutFileTable;
using LayoutNode = NodeTreeTable;
using NodeOptionsHolder = OptionsTable;
using ResourceRef = ResourceDataTable;
using NestedLayoutOptions = ProjectNodeOptionsTable;

// The readers' names for the shared structs (one binary layout each).
using RotationSkewStruct = OptionVec2;
using PositionStruct = OptionVec2;
using ScaleStruct = OptionVec2;
using AnchorPointStruct = OptionVec2;
using ColorVectorStruct = OptionVec2;
using SizeStruct = OptionSize;
using ColorStruct = OptionColor;
using CapInsetsStruct = OptionRect;
using BlendFuncStruct = OptionBlendFunc;

// An options table of a type the reader knows; null stays null.
template <typename T>
const T* optionsAs(const flatbuffers::Table* options) {
    return reinterpret_cast<const T*>(options);
}

// True when `options` (inside a buffer the verifier has accepted as a whole) is a sound T.
// An absent table is sound: readers treat it as all defaults.
template <typename T>
bool verifyOptionsAs(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return options == nullptr || optionsAs<T>(options)->Verify(verifier);
}

// The untyped face of a typed table, as readers pass tables to one another.
template <typename T>
const flatbuffers::Table* asTable(const T* table) {
    return reinterpret_cast<const flatbuffers::Table*>(table);
}

template <typename T>
flatbuffers::Offset<flatbuffers::Table> untypedOffset(flatbuffers::Offset<T> offset) {
    return flatbuffers::Offset<flatbuffers::Table>(offset.o);
}

}  // namespace authoring
