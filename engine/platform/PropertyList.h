// Property lists <-> engine values: reads XML ("<plist>") and binary ("bplist00") lists and writes
// XML lists. Depends on tinyxml2 and engine/core Value. Input is untrusted: malformed lists are
// refused whole (false, one log line); nesting depth and the number of values are bounded.
#pragma once

#include <cstddef>
#include <string>

#include "engine/core/Value.h"

namespace engine {

// Reads a whole property list into `out`. Strings become strings, true/false booleans, binary
// 32-bit reals floats, other reals doubles; integers that fit 32 signed bits become integers,
// those that fit 32 unsigned bits unsigned values and larger ones doubles (never truncated).
// Data, dates and identifiers become empty values.
bool readPropertyList(const unsigned char* bytes, std::size_t size, Value* out);

// Writes `root` as an XML property list (keys sorted, so the output is stable). False when a
// value has no property-list form (an empty value or an int-keyed map) or a text holds
// characters XML cannot carry.
bool writePropertyListXml(const Value& root, std::string* out);

}  // namespace engine
