// Name patterns of Node::enumerateChildren (regular expressions per path segment). Built apart
// from the rest of the node: g++ 12 reports a false "maybe uninitialized" inside <regex> at -O1.
#include <regex>

#include "engine/core/Log.h"
#include "engine/scene/Node.h"

namespace engine {

void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const {
    if (!callback) {
        engineLog("Node::enumerateChildren: no callback given for \"%s\"", name.c_str());
        return;
    }
    size_t length = name.length();
    if (length == 0) {
        engineLog("Node::enumerateChildren: empty name");
        return;
    }
    size_t start = 0;
    size_t subLength = length;
    bool recursive = false;
    if (length > 2 && name[0] == '/' && name[1] == '/') {
        recursive = true;
        start = 2;
        subLength -= 2;
    }
    bool fromParent = false;
    if (length > 3 && name.compare(length - 3, 3, "/..") == 0) {
        fromParent = true;
        subLength -= 3;
    }
    std::string pattern = name.substr(start, subLength);
    if (fromParent)
        pattern.insert(0, "[[:alnum:]]+/");

    // Check every segment before the walk, so a bad pattern calls no callback at all.
    size_t segmentStart = 0;
    while (true) {
        size_t slash = pattern.find('/', segmentStart);
        std::string segment = pattern.substr(
            segmentStart, slash == std::string::npos ? std::string::npos : slash - segmentStart);
        try {
            std::regex check(segment);
        } catch (const std::regex_error&) {
            engineLog("Node::enumerateChildren: \"%s\" is not a valid pattern", name.c_str());
            return;
        }
        if (slash == std::string::npos)
            break;
        segmentStart = slash + 1;
    }

    if (recursive)
        doEnumerateRecursive(this, pattern, callback);
    else
        doEnumerate(pattern, callback);
}

bool Node::doEnumerateRecursive(const Node* node, const std::string& name,
                                const std::function<bool(Node*)>& callback) const {
    if (node->doEnumerate(name, callback))
        return true;
    // A snapshot keeps the walk valid when a callback changes the tree.
    Vector<Node*> children(node->children_);
    for (Node* child : children) {
        if (doEnumerateRecursive(child, name, callback))
            return true;
    }
    return false;
}

bool Node::doEnumerate(std::string name, const std::function<bool(Node*)>& callback) const {
    bool needRecursive = false;
    std::string searchName = name;
    size_t pos = name.find('/');
    if (pos != std::string::npos) {
        searchName = name.substr(0, pos);
        name.erase(0, pos + 1);
        needRecursive = true;
    }
    std::regex expression(searchName);
    Vector<Node*> children(children_);
    for (Node* child : children) {
        if (!std::regex_match(child->name_, expression))
            continue;
        if (!needRecursive) {
            if (callback(child))
                return true;
        } else if (child->doEnumerate(name, callback)) {
            return true;
        }
    }
    return false;
}

}  // namespace engine
