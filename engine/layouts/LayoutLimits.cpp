#include "engine/layouts/LayoutLimits.h"

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"

namespace authoring {

namespace {

// A name from a file as the log shows it: at most 80 bytes, control and non-ASCII bytes as '?'.
std::string printable(const std::string& text) {
    constexpr size_t kMost = 80;
    std::string shown = text.substr(0, kMost);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            c = '?';
        }
    }
    return text.size() > kMost ? shown + "..." : shown;
}

}  // namespace

bool acceptsLayoutFile(const char* module, const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (engine::isPathInsideFolder(path)) {
        return true;
    }
    engine::engineLog("%s: file \"%s\" refused: not a file inside the resource folders", module,
                      printable(path).c_str());
    return false;
}

std::string layoutFontName(const char* module, const std::string& name) {
    return name.empty() || acceptsLayoutFile(module, name) ? name : std::string();
}

bool layoutFileExists(const char* module, const std::string& path) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    return acceptsLayoutFile(module, path) && files != nullptr && files->isFileExist(path);
}

}  // namespace authoring
