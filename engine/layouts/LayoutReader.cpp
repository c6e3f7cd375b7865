/*
 * Converts a panel between its three forms: XML attributes and children are gathered into a
 * ContainerXml, written as a PanelOptionsTable, and later applied to a Layout widget. Applying
 * runs in a fixed order: applyContainerBefore, the common widget properties, then
 * applyContainerAfter, which settles the final content size. The two container steps are
 * templates, so scroll, list and page view options can use them as well.
 */
#include "engine/layouts/LayoutReader.h"

#include <tinyxml2.h>

#include <string>

#include "engine/layouts/LayoutLimits.h"
#include "engine/ui/Layout.h"

namespace authoring {

// Collects the container's own settings. A null element gives the defaults, and unknown attributes
// and children are passed over. All attributes are read before any child, because the Size child
// depends on the Scale9Enable attribute.
ContainerXml ContainerXml::read(const tinyxml2::XMLElement* objectData) {
    ContainerXml result;
    if (objectData == nullptr) {
        return result;
    }
    for (const tinyxml2::XMLAttribute* at = objectData->FirstAttribute(); at != nullptr; at = at->Next()) {
        const std::string key = at->Name();
        const char* value = at->Value();
        if (key == "ClipAble") {
            result.clipEnabled = xml::flag(value);
        } else if (key == "ComboBoxIndex") {
            // Stored without a range check; applyContainerBefore checks the range when the value
            // is applied.
            result.colorType = xml::toInt(value);
        } else if (key == "BackColorAlpha") {
            // The cast keeps the low 8 bits: 255 stays 255, while 256 becomes 0.
            result.bgColorOpacity = static_cast<uint8_t>(xml::toInt(value));
        } else if (key == "Scale9Enable") {
            // Once on it stays on.
            result.scale9Enabled = result.scale9Enabled || xml::flag(value);
        } else if (key == "Scale9OriginX") {
            result.capInsets.mutate_x(xml::toFloat(value));
        } else if (key == "Scale9OriginY") {
            result.capInsets.mutate_y(xml::toFloat(value));
        } else if (key == "Scale9Width") {
            result.capInsets.mutate_width(xml::toFloat(value));
        } else if (key == "Scale9Height") {
            result.capInsets.mutate_height(xml::toFloat(value));
        }
    }
    for (const tinyxml2::XMLElement* child = objectData->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        // Without nine-slice scaling this size is ignored, and applyContainerAfter takes the size
        // from the node options.
        if (name == "Size" && result.scale9Enabled) {
            result.scale9Size =
                OptionSize(xml::toFloat(child->Attribute("X")), xml::toFloat(child->Attribute("Y")));
        } else if (name == "SingleColor") {
            result.bgColor = xml::color(child, result.bgColor);
        } else if (name == "FirstColor") {
            result.bgStartColor = xml::color(child, result.bgStartColor);
        } else if (name == "EndColor") {
            result.bgEndColor = xml::color(child, result.bgEndColor);
        } else if (name == "ColorVector") {
            // Each axis is replaced only when its attribute is present, so a ScaleX alone leaves
            // the y already in the result.
            if (const char* x = child->Attribute("ScaleX")) {
                result.colorVector.mutate_x(xml::toFloat(x));
            }
            if (const char* y = child->Attribute("ScaleY")) {
                result.colorVector.mutate_y(xml::toFloat(y));
            }
        } else if (name == "FileData") {
            result.backGroundImage = xml::resource(child);
        }
    }
    // Colours are always written opaque; the panel ignores their alpha.
    for (OptionColor* color : {&result.bgColor, &result.bgStartColor, &result.bgEndColor}) {
        color->mutate_a(255);
    }
    return result;
}

flatbuffers::Offset<flatbuffers::Table> LayoutReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // A flatbuffers table cannot be started while another is being built, so the node options and
    // the image resource are finished first and passed on as offsets. The colours, vector, insets
    // and size are structs copied into the table, so pointers into the local c are enough.
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    const ContainerXml c = ContainerXml::read(objectData);
    auto image = xml::writeResource(builder, c.backGroundImage);
    return untypedOffset(CreatePanelOptionsTable(
        *builder, nodeOptions, image, c.clipEnabled, &c.bgColor, &c.bgStartColor, &c.bgEndColor, c.colorType,
        c.bgColorOpacity, &c.colorVector, &c.capInsets, &c.scale9Size, c.scale9Enabled));
}

// The first container step. Both pointers are used unchecked, so callers must test them, as
// setPropsWithFlatBuffers does. Struct and table fields may be absent from the buffer and then
// read as null; the matching setter is skipped and the layout keeps its current value.
template <typename T>
void LayoutReader::applyContainerBefore(engine::ui::Layout* layout, const T* options) {
    using engine::ui::Layout;
    layout->setClippingEnabled(options->clipEnabled());
    layout->setBackGroundImageScale9Enabled(options->backGroundScale9Enabled());
    if (const OptionVec2* vector = options->colorVector()) {
        layout->setBackGroundColorVector(engine::Vec2(vector->x(), vector->y()));
    }
    const int colorType = options->colorType();
    // The number comes from the file, so only 0 to 2 are cast to the enum; a 7 or a -1 becomes
    // NONE.
    layout->setBackGroundColorType(colorType >= 0 && colorType <= 2
                                       ? static_cast<Layout::BackGroundColorType>(colorType)
                                       : Layout::BackGroundColorType::NONE);
    const OptionColor* start = options->bgStartColor();
    const OptionColor* end = options->bgEndColor();
    // A gradient needs both ends, so one colour alone changes nothing.
    if (start != nullptr && end != nullptr) {
        layout->setBackGroundColorGradient(engine::Color3B(start->r(), start->g(), start->b()),
                                           engine::Color3B(end->r(), end->g(), end->b()));
    }
    if (const OptionColor* solid = options->bgColor()) {
        layout->setBackGroundColor(engine::Color3B(solid->r(), solid->g(), solid->b()));
    }
    layout->setBackGroundColorOpacity(options->bgColorOpacity());
    const ResourceDataTable* image = options->backGroundImageData();
    if (resourceAvailable(image)) {
        layout->setBackGroundImage(layoutString(image->path()),
                                   static_cast<engine::ui::Widget::TextureResType>(image->resourceType()));
    }
    // Colour and opacity come from the common node options, not from the container's own fields.
    if (const NodeOptionsTable* nodeOptions = options->nodeOptions()) {
        if (const OptionColor* color = nodeOptions->color()) {
            layout->setColor(engine::Color3B(color->r(), color->g(), color->b()));
        }
        layout->setOpacity(nodeOptions->alpha());
    }
}

// The last container step, run after the common widget properties so that the size set here is the
// one that stays.
template <typename T>
void LayoutReader::applyContainerAfter(engine::ui::Layout* layout, const T* options) {
    const OptionSize* nineSliceSize = options->scale9Size();
    // With nine-slice on, the size comes from scale9Size, and the return keeps the node size from
    // replacing it: a scale9Size of 200 by 100 wins over a node size of 50 by 50. If scale9Size is
    // absent, the content size is left as the earlier steps set it.
    if (options->backGroundScale9Enabled()) {
        if (const OptionRect* insets = options->capInsets()) {
            layout->setBackGroundImageCapInsets(
                engine::Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        }
        if (nineSliceSize != nullptr) {
            layout->setContentSize(engine::Size(nineSliceSize->width(), nineSliceSize->height()));
        }
        return;
    }
    const NodeOptionsTable* nodeOptions = options->nodeOptions();
    // A layout that ignores the custom size keeps its own; otherwise the node options' size is
    // applied, if the buffer holds one.
    if (!layout->isIgnoreContentAdaptWithSize() && nodeOptions != nullptr && nodeOptions->size() != nullptr) {
        layout->setContentSize(engine::Size(nodeOptions->size()->width(), nodeOptions->size()->height()));
    }
}

// The template bodies are in this source file, so other sources can link only to the
// instantiations listed here. A further container kind needs its own pair of lines, or its reader
// will not link.
template void LayoutReader::applyContainerBefore(engine::ui::Layout*, const PanelOptionsTable*);
template void LayoutReader::applyContainerAfter(engine::ui::Layout*, const PanelOptionsTable*);
template void LayoutReader::applyContainerBefore(engine::ui::Layout*, const ScrollViewOptionsTable*);
template void LayoutReader::applyContainerAfter(engine::ui::Layout*, const ScrollViewOptionsTable*);
template void LayoutReader::applyContainerBefore(engine::ui::Layout*, const ListViewOptionsTable*);
template void LayoutReader::applyContainerAfter(engine::ui::Layout*, const ListViewOptionsTable*);
template void LayoutReader::applyContainerBefore(engine::ui::Layout*, const PageViewOptionsTable*);
template void LayoutReader::applyContainerAfter(engine::ui::Layout*, const PageViewOptionsTable*);

// Does nothing when the node is not a Layout or there are no options, which also meets the
// non-null needs of the two container steps.
void LayoutReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* layout = dynamic_cast<engine::ui::Layout*>(node);
    const auto* options = optionsAs<PanelOptionsTable>(table);
    if (layout == nullptr || options == nullptr) {
        return;
    }
    applyContainerBefore(layout, options);
    WidgetReader::getInstance()->setPropsWithFlatBuffers(layout, asTable(options->nodeOptions()));
    applyContainerAfter(layout, options);
}

engine::Node* LayoutReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::Layout>(options);
}

}  // namespace authoring
