/*
 * Carries a widget's common options from authoring XML into a NodeOptionsTable, and from such a
 * table onto a live widget. NodeReader builds the table and also supplies the extension data and
 * layout component steps when it is applied. Two static checks settle whether a named image can be
 * loaded and under which type: imageToLoad asks resourceAvailable first and tries a file name as a
 * frame name only when that fails.
 */
#include "engine/layouts/WidgetReader.h"

#include <string>

#include "engine/core/FileUtils.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/NodeReader.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/Widget.h"

namespace authoring {

flatbuffers::Offset<NodeOptionsTable> WidgetReader::buildWidgetOptions(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    return NodeReader::buildNodeOptions(objectData, builder, true);
}

bool WidgetReader::resourceAvailable(const ResourceDataTable* resource) {
    // An absent path and an empty one both count as no image, since a table may store the path as
    // a zero-length string.
    if (resource == nullptr || resource->path() == nullptr || resource->path()->size() == 0) {
        return false;
    }
    const std::string path = layoutString(resource->path());
    switch (resource->resourceType()) {
        case 0:
            return layoutFileExists("WidgetReader", path);
        case 1:
            return engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(path) != nullptr;
        default:
            return false;
    }
}

// Path and type are written as soon as a path is found, so they are filled in even when the answer
// is false; with no path they stay untouched.
bool WidgetReader::imageToLoad(const ResourceDataTable* resource, bool fileFallsBackToFrame,
                               std::string* path, int* type) {
    if (resource == nullptr || resource->path() == nullptr || resource->path()->size() == 0) {
        return false;
    }
    *path = layoutString(resource->path());
    *type = resource->resourceType();
    if (resourceAvailable(resource)) {
        return true;
    }
    // Example: type 0 with "ok.png" that is no file but a cached frame name gives type 1 and true
    // if the fallback is allowed, otherwise false.
    if (*type == 0 && fileFallsBackToFrame &&
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(*path) != nullptr) {
        *type = 1;
        return true;
    }
    return false;
}

flatbuffers::Offset<flatbuffers::Table> WidgetReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    return untypedOffset(buildWidgetOptions(objectData, builder));
}

void WidgetReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* widget = dynamic_cast<engine::ui::Widget*>(node);
    const auto* options = optionsAs<NodeOptionsTable>(table);
    if (widget == nullptr || options == nullptr) {
        return;
    }
    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    // An anchor missing from the table leaves this (0, 0) in force, whatever the widget had
    // before.
    widget->setAnchorPoint(engine::Vec2(0, 0));
    widget->setUnifySizeEnabled(true);
    widget->ignoreContentAdaptWithSize(options->ignoreSize());
    widget->setUnifySizeEnabled(false);
    widget->setLayoutComponentEnabled(true);
    // The flag ends false whatever ignoreSize held, before the stored size is set below.
    widget->ignoreContentAdaptWithSize(false);
    // Size, position, scale, skew, colour and anchor come as pointers that are null when not
    // stored; that step is then skipped.
    if (const OptionSize* size = options->size()) {
        widget->setContentSize(engine::Size(size->width(), size->height()));
    }
    widget->setTag(options->tag());
    widget->setActionTag(options->actionTag());
    NodeReader::applyExtensionData(widget, options);
    widget->setTouchEnabled(options->touchEnable());
    widget->setName(layoutString(options->name()));
    if (const OptionVec2* position = options->position()) {
        widget->setPosition(position->x(), position->y());
    }
    if (const OptionVec2* scale = options->scale()) {
        widget->setScaleX(scale->x());
        widget->setScaleY(scale->y());
    }
    if (const OptionVec2* skew = options->rotationSkew()) {
        widget->setRotationSkewX(skew->x());
        widget->setRotationSkewY(skew->y());
    }
    widget->setVisible(options->visible());
    widget->setLocalZOrder(options->zOrder());
    if (const OptionColor* color = options->color()) {
        widget->setColor(engine::Color3B(color->r(), color->g(), color->b()));
    }
    widget->setOpacity(options->alpha());
    if (const OptionVec2* anchor = options->anchorPoint()) {
        widget->setAnchorPoint(engine::Vec2(anchor->x(), anchor->y()));
    }
    widget->setFlippedX(options->flipX());
    widget->setFlippedY(options->flipY());
    widget->setCallbackType(layoutString(options->callBackType()));
    widget->setCallbackName(layoutString(options->callBackName()));
    // Runs last, once size, position and anchor have been taken from the table.
    NodeReader::applyLayoutComponent(widget, options);
}

engine::Node* WidgetReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::Widget>(options);
}

}  // namespace authoring
