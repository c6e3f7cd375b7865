// A sprite sheet being packed: named pictures placed on shelves in one texture, written as a
// PNG and a property list in the format-2 layout the engine's sprite-frame cache reads
// ("frames" with "frame", "offset", "rotated", "sourceColorRect", "sourceSize"; "metadata").
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace menuart {

class Sheet {
  public:
    void add(std::string name, platform::Image picture);
    // Packs and writes <dir>/<base>.png and <dir>/<base>.plist; false with a message on stderr.
    bool write(const std::filesystem::path& dir, const std::string& base) const;
    size_t size() const { return pictures_.size(); }

  private:
    struct Entry {
        std::string name;
        platform::Image picture;
    };
    std::vector<Entry> pictures_;
};

}  // namespace menuart
