// libFuzzer target: property-list reading, and writing back whatever was read.
// A list that reads and writes must read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Value root;
    if (!engine::readPropertyList(data, size, &root)) {
        return 0;
    }
    std::string xml;
    if (!engine::writePropertyListXml(root, &xml)) {
        return 0;  // empty values (data, dates) have no written form
    }
    engine::Value again;
    if (!engine::readPropertyList(reinterpret_cast<const unsigned char*>(xml.data()), xml.size(), &again)) {
        __builtin_trap();
    }
    return 0;
}
