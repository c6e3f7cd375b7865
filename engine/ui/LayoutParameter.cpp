/*
 * Creates and copies layout hints. clone() asks the concrete class for a fresh autoreleased
 * instance, then fills it through the virtual copyProperties. Each override runs the base version
 * first, which brings the margin over, and then adds its own fields if the model has the same
 * class.
 */
#include "engine/ui/LayoutParameter.h"

#include <new>

namespace engine::ui {

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createCloneInstance();
    if (copy)
        copy->copyProperties(this);
    return copy;
}

void LayoutParameter::copyProperties(LayoutParameter* model) {
    if (model)
        margin_ = model->margin_;
}

LinearLayoutParameter* LinearLayoutParameter::create() {
    auto* parameter = new (std::nothrow) LinearLayoutParameter();
    if (parameter)
        parameter->autorelease();
    return parameter;
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // A model of another class still hands over its margin; the cast then gives null and the
    // gravity stays as it was.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
        gravity_ = linear->gravity_;
}

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    auto* parameter = new (std::nothrow) RelativeLayoutParameter();
    if (parameter)
        parameter->autorelease();
    return parameter;
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model) {
    LayoutParameter::copyProperties(model);
    // The placed flag belongs to a layout pass, so a copy starts unplaced.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        align_ = relative->align_;
        relativeLayoutName_ = relative->relativeLayoutName_;
        relativeWidgetName_ = relative->relativeWidgetName_;
    }
}

}  // namespace engine::ui
