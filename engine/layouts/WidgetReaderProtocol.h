// The older-form face of a widget reader: widget options from an older JSON layout or from an
// older binary layout document.
#pragma once

#include <rapidjson/document.h>

namespace engine::ui {
class Widget;
}

namespace authoring {

class BinaryLayoutDocument;
class BinaryLayoutNode;

class WidgetReaderProtocol {
  public:
    virtual ~WidgetReaderProtocol() = default;
    virtual void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                                    const BinaryLayoutNode* options) = 0;
};

}  // namespace authoring
