#include "engine/layouts/timeline/ActionManagerEx.h"

#include <new>

namespace authoring {

namespace {

ActionManagerEx* s_manager = nullptr;

}  // namespace

ActionManagerEx* ActionManagerEx::getInstance() {
    if (s_manager == nullptr) {
        s_manager = new (std::nothrow) ActionManagerEx();
    }
    return s_manager;
}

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
                object->autorelease();
                object->initWithDictionary(list->value[i], root);
                objects.pushBack(object);
            }
        }
    }
    actionDic_[jsonName] = std::move(objects);
}

const engine::Vector<ActionObject*>& ActionManagerEx::getActionList(const std::string& jsonName) const {
    static const engine::Vector<ActionObject*> kNone;
    auto it = actionDic_.find(jsonName);
    return it != actionDic_.end() ? it->second : kNone;
}

ActionObject* ActionManagerEx::getActionByName(const std::string& jsonName,
                                               const std::string& actionName) const {
    for (ActionObject* object : getActionList(jsonName)) {
        if (object->getName() == actionName) {
            return object;
        }
    }
    return nullptr;
}

}  // namespace authoring
