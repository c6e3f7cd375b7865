// Checks on file names read from resource files (sheets, particle lists, tile maps), so that a
// name from a file can only reach files below the folder it is resolved against.
#pragma once

#include <string>

namespace engine {

// True for a non-empty relative path without ".." steps: it stays inside the folder it is
// appended to.
inline bool isContainedRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return false;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        std::size_t sep = path.find_first_of("/\\", begin);
        if (sep == std::string::npos)
            sep = path.size();
        if (sep - begin == 2 && path.compare(begin, 2, "..") == 0)
            return false;
        begin = sep + 1;
    }
    return true;
}

}  // namespace engine
