#include "engine/particles3d/Particle3DReader.h"
#include "engine/core/InputLimits.h"

#include <tinyxml2.h>

#include <new>

#include "engine/3d/Node3DReaders.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectFactory.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/XmlReading.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/script/PUScriptTranslator.h"

namespace authoring {
namespace {

// Copied out charged to the document's budget: entries may share one long path.
std::string particleScriptPathOf(const Particle3DOptionsTable* options) {
    const ResourceDataTable* file = options ? options->fileData() : nullptr;
    return file ? layoutString(file->path()) : std::string();
}

}  // namespace

void registerParticle3DLayoutReader() {
    // Effects named by layouts are script files: the script layer must be in place.
    engine::registerPUScriptLayer();
    engine::ObjectFactory::getInstance()->registerType(
        engine::ObjectFactory::TypeEntry("Particle3DReader", &Particle3DReader::factoryInstance));
}

bool Particle3DReader::isAcceptableScriptPath(const std::string& path) {
    return engine::isPathInsideFolder(path);
}

flatbuffers::Offset<flatbuffers::Table> Particle3DReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    const flatbuffers::Offset<flatbuffers::Table> node3D =
        Node3DReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // Every "FileData" child counts in document order, so a later path or type wins.
    xml::Resource file;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement("FileData") : nullptr;
         child; child = child->NextSiblingElement("FileData")) {
        for (const tinyxml2::XMLAttribute* at = child->FirstAttribute(); at; at = at->Next()) {
            const std::string key = at->Name();
            const std::string value = at->Value();
            if (key == "Path") {
                file.path = value;
            } else if (key == "Type") {
                if (value == "Normal")
                    file.type = 1;
                else if (value == "Default")
                    file.type = 0;
            }
        }
    }
    auto fileOffset = xml::writeResource(builder, file, false);
    return untypedOffset(CreateParticle3DOptionsTable(
        *builder, flatbuffers::Offset<Node3DOptionsTable>(node3D.o), fileOffset));
}

void Particle3DReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<Particle3DOptionsTable>(table);
    Node3DReader::getInstance()->setPropsWithFlatBuffers(
        node, asTable(options ? options->node3DOption() : nullptr));
}

engine::Node* Particle3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = optionsAs<Particle3DOptionsTable>(table);
    engine::PUParticleSystem3D* system = engine::PUParticleSystem3D::create();
    if (!system)
        return nullptr;
    // A script that is refused, missing or does not compile leaves an empty effect with the
    // layout's placement, so the rest of the layout still loads.
    const std::string path = particleScriptPathOf(options);
    if (path.empty()) {
        // A particle node without a script: nothing to load.
    } else if (!isAcceptableScriptPath(path)) {
        engine::engineLog(
            "Particle3DReader: script path \"%s\" is absolute or climbs out of the resources, not loaded",
            engine::printableName(path).c_str());
    } else if (!engine::FileUtils::getInstance()->isFileExist(path)) {
        engine::engineLog("Particle3DReader: script \"%s\" not found, the effect stays empty",
                          engine::printableName(path).c_str());
    } else {
        (void)system->initWithFilePath(path);
    }
    setPropsWithFlatBuffers(system, table);
    system->startParticleSystem();
    return system;
}

}  // namespace authoring
