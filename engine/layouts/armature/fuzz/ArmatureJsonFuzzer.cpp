// libFuzzer target: bytes given to the json armature data reader, which registers what it decodes
// with a fresh data manager. Sprite sheets are not auto-loaded, so no file is touched.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/armature/DataReaderHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    authoring::DataInfo info;
    info.filename = "fuzz.json";
    authoring::DataReaderHelper::addDataFromJson(std::string(reinterpret_cast<const char*>(data), size),
                                                 info);
    authoring::ArmatureDataManager::destroyInstance();
    return 0;
}
