/*
 * Carries the properties common to nodes from authoring XML into a NodeOptionsTable, and from that
 * table onto an engine node. buildNodeOptions is the writing half; it takes a flag for the
 * callback fields so that callers with and without them can share it. setPropsWithFlatBuffers is
 * the applying half: it sets the node's own values, then attaches the extension data, and ends
 * with the layout component. SingleNodeReader wraps the same table in one more table and hands the
 * inner one to NodeReader, so a change to the common fields reaches both.
 */
#include "engine/layouts/NodeReader.h"

#include <tinyxml2.h>

#include <string>

#include "engine/layouts/ComExtensionData.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/XmlReading.h"
#include "engine/scene/Node.h"
#include "engine/ui/LayoutComponent.h"

namespace authoring {

namespace {

// Translates the authored text; "BothEdge" maps to CENTER, and a text outside the three known ones
// gives NONE, meaning no edge is bound.
engine::ui::LayoutComponent::HorizontalEdge horizontalEdge(const flatbuffers::String* text) {
    using Edge = engine::ui::LayoutComponent::HorizontalEdge;
    const std::string edge = layoutString(text);
    if (edge == "LeftEdge") {
        return Edge::LEFT;
    }
    if (edge == "RightEdge") {
        return Edge::RIGHT;
    }
    if (edge == "BothEdge") {
        return Edge::CENTER;
    }
    return Edge::NONE;
}

// The vertical twin of horizontalEdge: only its own words count, so "LeftEdge" here gives NONE.
engine::ui::LayoutComponent::VerticalEdge verticalEdge(const flatbuffers::String* text) {
    using Edge = engine::ui::LayoutComponent::VerticalEdge;
    const std::string edge = layoutString(text);
    if (edge == "BottomEdge") {
        return Edge::BOTTOM;
    }
    if (edge == "TopEdge") {
        return Edge::TOP;
    }
    if (edge == "BothEdge") {
        return Edge::CENTER;
    }
    return Edge::NONE;
}

}  // namespace

// Gathers everything into locals first, attributes and then child elements, and touches the
// builder only afterwards. A null element skips both loops and yields a table of the start values.
flatbuffers::Offset<NodeOptionsTable> NodeReader::buildNodeOptions(const tinyxml2::XMLElement* objectData,
                                                                   flatbuffers::FlatBufferBuilder* builder,
                                                                   bool withCallbacks) {
    // These start values are what the table holds for whatever the XML leaves out: visible, alpha
    // 255, scale 1 and white, with the numbers otherwise 0 and the flags off. Changing one changes
    // the result for each layout that omits the attribute.
    std::string name, userData, frameEvent, horizontal, vertical, callBackType, callBackName;
    int actionTag = 0, zOrder = 0, tag = 0;
    bool visible = true, flipX = false, flipY = false, touchEnable = false;
    uint8_t alpha = 255;
    float skewX = 0, skewY = 0;
    OptionVec2 position(0, 0), scale(1, 1), anchor(0, 0);
    OptionColor color(255, 255, 255, 255);
    OptionSize size(0, 0);
    bool percentXEnabled = false, percentYEnabled = false, percentWidthEnabled = false,
         percentHeightEnabled = false;
    bool stretchWidth = false, stretchHeight = false;
    float percentX = 0, percentY = 0, percentWidth = 0, percentHeight = 0;
    float leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;

    // The order of the attributes does not matter, and names not listed here are ignored, which
    // lets readers with further attributes use the same element.
    for (const tinyxml2::XMLAttribute* at = objectData ? objectData->FirstAttribute() : nullptr;
         at != nullptr; at = at->Next()) {
        const std::string key = at->Name();
        const char* value = at->Value();
        if (key == "Name") {
            name = value;
        } else if (key == "ActionTag") {
            actionTag = static_cast<int>(xml::toInt(value));
        } else if (key == "RotationSkewX") {
            skewX = xml::toFloat(value);
        } else if (key == "RotationSkewY") {
            skewY = xml::toFloat(value);
        } else if (key == "ZOrder") {
            zOrder = xml::toInt(value);
        } else if (key == "VisibleForFrame") {
            visible = xml::flag(value);
        } else if (key == "Alpha") {
            alpha = static_cast<uint8_t>(xml::toInt(value));
        } else if (key == "Tag") {
            tag = xml::toInt(value);
        } else if (key == "FlipX") {
            flipX = xml::flag(value);
        } else if (key == "FlipY") {
            flipY = xml::flag(value);
        } else if (key == "TouchEnable") {
            touchEnable = xml::flag(value);
        } else if (key == "FrameEvent") {
            frameEvent = value;
        } else if (key == "UserData") {
            userData = value;
        } else if (key == "PositionPercentXEnabled") {
            percentXEnabled = xml::flag(value);
        } else if (key == "PositionPercentYEnabled") {
            percentYEnabled = xml::flag(value);
        } else if (key == "PercentWidthEnabled") {
            percentWidthEnabled = xml::flag(value);
        } else if (key == "PercentHeightEnabled") {
            percentHeightEnabled = xml::flag(value);
        } else if (key == "StretchWidthEnable") {
            stretchWidth = xml::flag(value);
        } else if (key == "StretchHeightEnable") {
            stretchHeight = xml::flag(value);
        } else if (key == "HorizontalEdge") {
            horizontal = value;
        } else if (key == "VerticalEdge") {
            vertical = value;
        } else if (key == "LeftMargin") {
            leftMargin = xml::toFloat(value);
        } else if (key == "RightMargin") {
            rightMargin = xml::toFloat(value);
        } else if (key == "TopMargin") {
            topMargin = xml::toFloat(value);
        } else if (key == "BottomMargin") {
            // Without withCallbacks the two callback attributes fall through like unknown names.
            bottomMargin = xml::toFloat(value);
        } else if (withCallbacks && key == "CallBackType") {
            callBackType = value;
        } else if (withCallbacks && key == "CallBackName") {
            callBackName = value;
        }
    }

    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr;
         child != nullptr; child = child->NextSiblingElement()) {
        const std::string element = child->Name();
        for (const tinyxml2::XMLAttribute* at = child->FirstAttribute(); at != nullptr; at = at->Next()) {
            const std::string key = at->Name();
            // Every attribute of every child is converted up front, but the number is used only
            // where both the element and the attribute name match.
            const float number = xml::toFloat(at->Value());
            if (element == "Position") {
                if (key == "X") {
                    position.mutate_x(number);
                } else if (key == "Y") {
                    position.mutate_y(number);
                }
            } else if (element == "Scale") {
                // The axes are set one at a time, so an element with only ScaleX="2" gives a scale
                // of 2 by 1.
                if (key == "ScaleX") {
                    scale.mutate_x(number);
                } else if (key == "ScaleY") {
                    scale.mutate_y(number);
                }
            } else if (element == "AnchorPoint") {
                if (key == "ScaleX") {
                    anchor.mutate_x(number);
                } else if (key == "ScaleY") {
                    anchor.mutate_y(number);
                }
            } else if (element == "Size") {
                if (key == "X") {
                    size.mutate_width(number);
                } else if (key == "Y") {
                    size.mutate_height(number);
                }
            } else if (element == "PrePosition") {
                // PrePosition and PreSize fill the percent values alone; whether they are in force
                // depends on the separate Enabled attributes.
                if (key == "X") {
                    percentX = number;
                } else if (key == "Y") {
                    percentY = number;
                }
            } else if (element == "PreSize") {
                if (key == "X") {
                    percentWidth = number;
                } else if (key == "Y") {
                    percentHeight = number;
                }
            }
        }
        // Colour is read once per element, outside the attribute loop, because xml::color takes
        // the whole element; the current colour goes in as its fallback.
        if (element == "CColor") {
            color = xml::color(child, color);
        }
    }

    // FlatBuffers cannot build a string or table inside an open table, so the layout component and
    // the strings are all finished here, before the options table starts. Only their offsets are
    // passed on.
    auto layoutComponent = CreateLayoutComponentTableDirect(
        *builder, percentXEnabled, percentYEnabled, percentX, percentY, percentWidthEnabled,
        percentHeightEnabled, percentWidth, percentHeight, stretchWidth, stretchHeight, horizontal.c_str(),
        vertical.c_str(), leftMargin, rightMargin, topMargin, bottomMargin);
    auto nameOffset = builder->CreateString(name);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto userDataOffset = builder->CreateString(userData);
    // These stay null when callbacks are not wanted, and the fields are then absent from the
    // table, unlike the name or user data, which are written even when empty.
    flatbuffers::Offset<flatbuffers::String> typeOffset, callBackNameOffset;
    if (withCallbacks) {
        typeOffset = builder->CreateString(callBackType);
        callBackNameOffset = builder->CreateString(callBackName);
    }
    const OptionVec2 skew(skewX, skewY);
    // The pairs, colour and size are structs stored inside the table, so pointers to locals are
    // enough. The literal false after the two flips fills a flag for which this method reads no
    // attribute. The arguments follow the field order of the table, and several neighbours share a
    // type, so a swap would still compile.
    return CreateNodeOptionsTable(*builder, nameOffset, actionTag, &skew, zOrder, visible, alpha, tag,
                                  &position, &scale, &anchor, &color, &size, flipX, flipY, false, touchEnable,
                                  frameEventOffset, userDataOffset, typeOffset, callBackNameOffset,
                                  layoutComponent);
}

// Puts the user data and action tag on the node in a component, so both can be found again from
// the node.
void NodeReader::applyExtensionData(engine::Node* node, const NodeOptionsTable* options) {
    ComExtensionData* extension = ComExtensionData::create();
    if (extension == nullptr) {
        return;
    }
    extension->setCustomProperty(layoutString(options->userData()));
    extension->setActionTag(options->actionTag());
    // A node can have options applied more than once. Removing the earlier component first leaves
    // a single one, with the new values.
    if (node->getComponent(ComExtensionData::kComponentName) != nullptr) {
        node->removeComponent(ComExtensionData::kComponentName);
    }
    node->addComponent(extension);
}

void NodeReader::applyLayoutComponent(engine::Node* node, const NodeOptionsTable* options) {
    const LayoutComponentTable* table = options->layoutComponent();
    // Without the table no layout component is bound, and the node keeps its plain position and
    // size.
    if (table == nullptr) {
        return;
    }
    engine::ui::LayoutComponent* layout = engine::ui::LayoutComponent::bindLayoutComponent(node);
    if (layout == nullptr) {
        return;
    }
    // Several setters switch one another off (an edge turns percent position off, percent size
    // and stretching exclude each other), so this order decides which setting wins.
    layout->setPositionPercentXEnabled(table->positionPercentXEnabled());
    layout->setPositionPercentYEnabled(table->positionPercentYEnabled());
    layout->setPositionPercentX(table->positionPercentX());
    layout->setPositionPercentY(table->positionPercentY());
    layout->setPercentWidthEnabled(table->percentWidthEnabled());
    layout->setPercentHeightEnabled(table->percentHeightEnabled());
    layout->setPercentWidth(table->percentWidth());
    layout->setPercentHeight(table->percentHeight());
    // Stretching is set after percent size, so when a table turns on both for one axis, stretching
    // is what remains.
    layout->setStretchWidthEnabled(table->stretchWidthEnable());
    layout->setStretchHeightEnabled(table->stretchHeightEnable());
    // The edges come after the percent position: a table with PositionPercentXEnabled and
    // "LeftEdge" ends up bound to the left edge, with the percent position off.
    layout->setHorizontalEdge(horizontalEdge(table->horizontalEdge()));
    layout->setVerticalEdge(verticalEdge(table->verticalEdge()));
    layout->setTopMargin(table->topMargin());
    layout->setBottomMargin(table->bottomMargin());
    layout->setLeftMargin(table->leftMargin());
    layout->setRightMargin(table->rightMargin());
}

flatbuffers::Offset<flatbuffers::Table> NodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // Plain nodes are written without the callback fields.
    return untypedOffset(buildNodeOptions(objectData, builder, false));
}

// Applies a table to an existing node, and does nothing if either is null. Skipping default values
// means this is not a full reset: on a node that was changed before, the skipped settings keep
// their current values.
void NodeReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<NodeOptionsTable>(table);
    if (node == nullptr || options == nullptr) {
        return;
    }
    // The plain node keeps its own value wherever the table holds the node default, so a
    // sprite keeps its centred anchor and its natural scale.
    node->setName(layoutString(options->name()));
    if (const OptionVec2* position = options->position()) {
        node->setPosition(position->x(), position->y());
    }
    if (const OptionVec2* scale = options->scale()) {
        // Each axis is judged alone: a scale of 1 by 2 sets Y and leaves X as the node has it.
        if (scale->x() != 1.0f) {
            node->setScaleX(scale->x());
        }
        if (scale->y() != 1.0f) {
            node->setScaleY(scale->y());
        }
    }
    if (const OptionVec2* skew = options->rotationSkew()) {
        if (skew->x() != 0.0f) {
            node->setRotationSkewX(skew->x());
        }
        if (skew->y() != 0.0f) {
            node->setRotationSkewY(skew->y());
        }
    }
    if (const OptionVec2* anchor = options->anchorPoint()) {
        // The anchor is judged as a pair: 0.5 by 0 sets both parts, and only 0.5 by 0.5 is
        // skipped.
        if (anchor->x() != 0.5f || anchor->y() != 0.5f) {
            node->setAnchorPoint(engine::Vec2(anchor->x(), anchor->y()));
        }
    }
    if (options->zOrder() != 0) {
        node->setLocalZOrder(options->zOrder());
    }
    // The flag can hide a node but does not show one that is already hidden.
    if (!options->visible()) {
        node->setVisible(false);
    }
    if (const OptionSize* size = options->size()) {
        // Size has no skipped value: a stored 0 by 0 is applied like any other.
        node->setContentSize(engine::Size(size->width(), size->height()));
    }
    // A stored 255 leaves the opacity alone, so a node already at 100 stays at 100.
    if (options->alpha() != 255) {
        node->setOpacity(options->alpha());
    }
    if (const OptionColor* color = options->color()) {
        // Takes red, green and blue only; the colour's own alpha is not used, and opacity comes
        // from the separate alpha field.
        node->setColor(engine::Color3B(color->r(), color->g(), color->b()));
    }
    node->setTag(options->tag());
    applyExtensionData(node, options);
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    // Comes last, when the node already has its anchor, position and content size, so the
    // component's settings are laid over them.
    applyLayoutComponent(node, options);
}

engine::Node* NodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::Node>(options);
}

flatbuffers::Offset<flatbuffers::Table> SingleNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // The inner table must be complete before the wrapper is created, since the wrapper holds only
    // its offset.
    auto nodeOptions = NodeReader::buildNodeOptions(objectData, builder, false);
    return untypedOffset(CreateSingleNodeOptionsTable(*builder, nodeOptions));
}

void SingleNodeReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<SingleNodeOptionsTable>(table);
    // The wrapper is checked here because the next step reads a field from it. A null node or a
    // missing inner table needs no check: NodeReader's method returns early for both.
    if (options == nullptr) {
        return;
    }
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, asTable(options->nodeOptions()));
}

engine::Node* SingleNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::Node>(options);
}

}  // namespace authoring
