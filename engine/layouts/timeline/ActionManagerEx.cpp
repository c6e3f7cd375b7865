/*
 * Fills and queries a registry that maps a layout path to its animation objects. The provider at
 * the bottom is handed to the layout reader and forwards each animation section, JSON or binary,
 * to the single manager. Both read paths build a fresh list in entry order and store it under the
 * path in one final assignment, and lookups then go by path and by animation name.
 */
#include "engine/layouts/timeline/ActionManagerEx.h"

#include <cstring>
#include <new>

#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/GUIReader.h"

namespace authoring {

namespace {

ActionManagerEx* s_manager = nullptr;

// Fetches the manager on each call instead of keeping a pointer, so it still works after
// destroyInstance. A section is dropped if the manager can't be allocated.
class ManagerActionProvider : public OlderActionProvider {
  public:
    void readJson(const std::string& fileName, const rapidjson::Value& animation, engine::Ref* root,
                  int version) override {
        if (ActionManagerEx* manager = ActionManagerEx::getInstance()) {
            manager->initWithDictionary(fileName, animation, root, version);
        }
    }
    void readBinary(const std::string& fileName, engine::Ref* root, BinaryLayoutDocument* document,
                    const BinaryLayoutNode* animation) override {
        if (ActionManagerEx* manager = ActionManagerEx::getInstance()) {
            manager->initWithBinary(fileName, root, document, animation);
        }
    }
};

}  // namespace

// Created on first use. The allocation doesn't throw, so the result can be null, and a later call
// then tries again.
ActionManagerEx* ActionManagerEx::getInstance() {
    if (s_manager == nullptr) {
        s_manager = new (std::nothrow) ActionManagerEx();
    }
    return s_manager;
}

// Invalidates references from getActionList. The next getInstance starts with an empty registry.
void ActionManagerEx::destroyInstance() {
    delete s_manager;
    s_manager = nullptr;
}

void ActionManagerEx::initWithDictionary(const std::string& jsonName, const rapidjson::Value& dic,
                                         engine::Ref* root, int version) {
    studioVersionNumber_ = version;
    engine::Vector<ActionObject*> objects;
    if (dic.IsObject()) {
        auto list = dic.FindMember("actionlist");
        if (list != dic.MemberEnd() && list->value.IsArray()) {
            for (rapidjson::SizeType i = 0; i < list->value.Size(); ++i) {
                auto* object = new (std::nothrow) ActionObject();
                if (object == nullptr) {
                    continue;
                }
                // The list takes its own reference in pushBack, and autorelease gives up the one
                // from new.
                object->autorelease();
                object->initWithDictionary(list->value[i], root);
                objects.pushBack(object);
            }
        }
    }
    // Runs even when the section has no usable list, so the path then maps to an empty list and
    // objects from an earlier read are released.
    actionDic_[jsonName] = std::move(objects);
}

void ActionManagerEx::initWithBinary(const std::string& jsonName, engine::Ref* root,
                                     BinaryLayoutDocument* document, const BinaryLayoutNode* animation) {
    engine::Vector<ActionObject*> objects;
    const BinaryLayoutNode* list = nullptr;
    // The null tests sit in the condition, so a missing document or animation node skips both
    // loops and stores an empty list.
    for (int i = 0; document != nullptr && animation != nullptr && i < animation->getChildNum(); ++i) {
        const BinaryLayoutNode* child = animation->child(document, i);
        if (child == nullptr) {
            break;
        }
        // The first match wins: with children "a", "actionlist", "actionlist", the one at index 1
        // is read.
        if (std::strcmp(child->getName(document), "actionlist") == 0) {
            list = child;
            break;
        }
    }
    for (int i = 0; list != nullptr && i < list->getChildNum(); ++i) {
        const BinaryLayoutNode* entry = list->child(document, i);
        if (entry == nullptr) {
            break;
        }
        auto* object = new (std::nothrow) ActionObject();
        if (object == nullptr) {
            continue;
        }
        object->autorelease();
        object->initWithBinary(document, entry, root);
        objects.pushBack(object);
    }
    actionDic_[jsonName] = std::move(objects);
}

const engine::Vector<ActionObject*>& ActionManagerEx::getActionList(const std::string& jsonName) const {
    // Gives unknown paths something to refer to, since the result is returned by reference.
    static const engine::Vector<ActionObject*> kNone;
    auto it = actionDic_.find(jsonName);
    return it != actionDic_.end() ? it->second : kNone;
}

// With duplicate names the earliest entry is returned. The caller gets no reference of its own, so
// it must retain the object to keep it past a reread of the path.
ActionObject* ActionManagerEx::getActionByName(const std::string& jsonName,
                                               const std::string& actionName) const {
    for (ActionObject* object : getActionList(jsonName)) {
        if (object->getName() == actionName) {
            return object;
        }
    }
    return nullptr;
}

void attachOlderActionsToReader() {
    // Static, so the pointer given to the reader stays valid after this function returns.
    static ManagerActionProvider provider;
    GUIReader::getInstance()->setActionProvider(&provider);
}

}  // namespace authoring
