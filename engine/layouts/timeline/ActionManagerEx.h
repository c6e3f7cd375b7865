// ActionManagerEx: the registry of the older layout form's animations. When an older layout is
// read, its animation section becomes one ActionObject per entry of the action list, bound to the
// layout's root widget and kept under the layout file's path. A process-wide singleton; retains
// the objects it keeps. Main thread only.
#pragma once

#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "engine/core/Vector.h"
#include "engine/layouts/timeline/ActionFrame.h"

namespace authoring {

class ActionManagerEx {
  public:
    static ActionManagerEx* getInstance();
    // For tests: releases every stored object.
    static void destroyInstance();

    // Reads the "actionlist" of a JSON layout's "animation" value and stores the objects under
    // the file's path, replacing those of an earlier read of the same path.
    void initWithDictionary(const std::string& jsonName, const rapidjson::Value& dic, engine::Ref* root,
                            int version = 1600);

    // The same from an older binary document: the "actionlist" child of the animation node. The
    // version number is left as it was.
    void initWithBinary(const std::string& jsonName, engine::Ref* root, BinaryLayoutDocument* document,
                        const BinaryLayoutNode* animation);

    int getStudioVersionNumber() const { return studioVersionNumber_; }
    // The objects stored for a file path; empty when none were read.
    const engine::Vector<ActionObject*>& getActionList(const std::string& jsonName) const;
    // The named object of a file, or null.
    ActionObject* getActionByName(const std::string& jsonName, const std::string& actionName) const;

  private:
    ActionManagerEx() = default;

    // Keyed by the path as given: two folders may hold layouts of the same name, and keying by
    // the bare file name would let one silently replace the other's animations.
    std::unordered_map<std::string, engine::Vector<ActionObject*>> actionDic_;
    int studioVersionNumber_ = 0;
};

// Lets the older UI reader hand each document's "animation" section to the manager.
void attachOlderActionsToReader();

}  // namespace authoring
