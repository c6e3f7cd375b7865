/*
 * Decides which files a layout may name and whether its buffer is sound. Fonts and existence
 * checks both pass through acceptsLayoutFile, so the folder rule and its log line are kept in one
 * place.
 */
#include "engine/layouts/LayoutLimits.h"

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/layouts/LayoutTables.h"

namespace authoring {

bool acceptsLayoutFile(const char* module, const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (engine::isPathInsideFolder(path)) {
        return true;
    }
    engine::engineLog("%s: file \"%s\" refused: not a file inside the resource folders", module,
                      engine::printableName(path).c_str());
    return false;
}

std::string layoutFontName(const char* module, const std::string& name) {
    // The empty name is tested first and returned as it is, without asking the path check.
    return name.empty() || acceptsLayoutFile(module, name) ? name : std::string();
}

bool verifyLayoutBuffer(flatbuffers::Verifier& verifier, const char* module, const std::string& name) {
    if (VerifyLayoutFileTableBuffer(verifier)) {
        return true;
    }
    refuseUnsoundLayout(module, name);
    return false;
}

void refuseUnsoundLayout(const char* module, const std::string& name) {
    engine::engineLog(
        "%s: %s refused: not a sound layout, or its tables are reached more often than its size allows",
        module, engine::printableName(name).c_str());
}

bool layoutFileExists(const char* module, const std::string& path) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The path check comes first, so a refused path is never looked up on disk. Without a
    // FileUtils instance, the file counts as absent.
    return acceptsLayoutFile(module, path) && files != nullptr && files->isFileExist(path);
}

}  // namespace authoring
