// The component every loaded node carries under "ComExtensionData": its free-form user data text
// and the action tag by which a layout's timelines find it.
#pragma once

#include <string>

#include "engine/scene/Component.h"

namespace authoring {

class ComExtensionData : public engine::Component {
  public:
    static constexpr const char* kComponentName = "ComExtensionData";

    static ComExtensionData* create();

    bool init() override;
    void onEnter() override {}
    void onExit() override { onRemove(); }
    void onAdd() override {}
    void onRemove() override {}

    void setCustomProperty(const std::string& property) { customProperty_ = property; }
    std::string getCustomProperty() const { return customProperty_; }
    void setActionTag(int actionTag) { actionTag_ = actionTag; }
    int getActionTag() const { return actionTag_; }

  protected:
    ComExtensionData();

  private:
    std::string customProperty_;
    int actionTag_ = 0;
};

}  // namespace authoring
