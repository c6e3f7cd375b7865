/*
 * Converts the XML elements of scroll views, list views and page views into FlatBuffers option
 * tables, and applies such tables to live widgets. On the way in, each reader writes the common
 * widget options, gathers its own values into locals that start at defaults, then writes the
 * finished table in one call. On the way out, it checks the node's class and the table, then
 * applies the container fields, its own settings, the common widget options and a closing
 * container step, in that order. Numbers and texts chosen during conversion are interpreted again
 * when applied, so the two halves of a reader must change together.
 */
#include "engine/layouts/ScrollViewReaders.h"

#include <tinyxml2.h>

#include <string>

#include "engine/layouts/LayoutLimits.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"

namespace authoring {

namespace {

// Width and height are replaced independently, so an element with only Width="640" gives (640,
// 300). Both scroll view and list view conversion use this, which keeps their fallback size the
// same.
OptionSize innerSizeOf(const tinyxml2::XMLElement* objectData) {
    // (200, 300) when the element gives none.
    OptionSize size(200, 300);
    if (const tinyxml2::XMLElement* inner = xml::child(objectData, "InnerNodeSize")) {
        if (const char* width = inner->Attribute("Width")) {
            size.mutate_width(xml::toFloat(width));
        }
        if (const char* height = inner->Attribute("Height")) {
            size.mutate_height(xml::toFloat(height));
        }
    }
    return size;
}

}  // namespace

// ---- Scroll view ----

flatbuffers::Offset<flatbuffers::Table> ScrollViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // FlatBuffers cannot build one table inside another, so the widget options are finished here
    // and only their offset is kept for the final call. The background image below follows the
    // same rule.
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    const ContainerXml c = ContainerXml::read(objectData);
    int direction = 0;
    bool bounce = false, barEnabled = true, barAutoHide = true;
    float hideTime = 0.2f;
    // A null element makes the loop run zero times, and the defaults above go into the table: no
    // bounce, bar shown, auto-hide on after 0.2. Attributes with other names are ignored here.
    for (const tinyxml2::XMLAttribute* at = objectData ? objectData->FirstAttribute() : nullptr;
         at != nullptr; at = at->Next()) {
        const std::string key = at->Name();
        const std::string value = at->Value();
        if (key == "ScrollDirectionType") {
            // Any other text leaves the direction as it was.
            if (value == "Vertical") {
                // These numbers are cast directly to ScrollView::Direction when the table is
                // applied, so 1, 2 and 3 have to stay in step with that enum's values.
                direction = 1;
            } else if (value == "Horizontal") {
                direction = 2;
            } else if (value == "Vertical_Horizontal") {
                direction = 3;
            }
        } else if (key == "IsBounceEnabled") {
            bounce = xml::flag(at->Value());
        } else if (key == "BarEnabled") {
            barEnabled = xml::flag(at->Value());
        } else if (key == "BarAutoHide") {
            barAutoHide = xml::flag(at->Value());
        } else if (key == "BarAutoHideTime") {
            hideTime = xml::toFloat(at->Value());
        }
    }
    const OptionSize inner = innerSizeOf(objectData);
    auto image = xml::writeResource(builder, c.backGroundImage);
    // Colours, vectors, insets and sizes are FlatBuffers structs: they are passed by address and
    // copied inline into the table, so the locals need to live only until this call returns. The
    // node options and image are offsets to data already in the builder.
    return untypedOffset(CreateScrollViewOptionsTable(
        *builder, nodeOptions, image, c.clipEnabled, &c.bgColor, &c.bgStartColor, &c.bgEndColor, c.colorType,
        c.bgColorOpacity, &c.colorVector, &c.capInsets, &c.scale9Size, c.scale9Enabled, &inner, direction,
        bounce, barEnabled, barAutoHide, hideTime));
}

void ScrollViewReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* view = dynamic_cast<engine::ui::ScrollView*>(node);
    const auto* options = optionsAs<ScrollViewOptionsTable>(table);
    // The cast gives null for a null node as well as for one of another class; in either case
    // nothing is applied and the node stays as it was.
    if (view == nullptr || options == nullptr) {
        return;
    }
    applyContainerBefore(view, options);
    // A struct field reads as null when the table does not hold it, and the widget then keeps its
    // current inner size.
    if (const OptionSize* inner = options->innerSize()) {
        view->setInnerContainerSize(engine::Size(inner->width(), inner->height()));
    }
    const int direction = options->direction();
    // The stored number is checked before the cast, because the table may hold any integer: 3
    // passes through, while 4 or -1 becomes NONE. A new direction needs this upper bound raised
    // too.
    view->setDirection(direction >= 0 && direction <= 3
                           ? static_cast<engine::ui::ScrollView::Direction>(direction)
                           : engine::ui::ScrollView::Direction::NONE);
    view->setBounceEnabled(options->bounceEnabled());
    view->setScrollBarEnabled(options->scrollbarEnabled());
    // The auto-hide settings are passed on only for an enabled bar, and after the call that
    // enables it. With the bar off, a stored hide time such as 0.2 has no effect on the view.
    if (options->scrollbarEnabled()) {
        view->setScrollBarAutoHideEnabled(options->scrollbarAutoHide());
        view->setScrollBarAutoHideTime(options->scrollbarAutoHideTime());
    }
    WidgetReader::getInstance()->setPropsWithFlatBuffers(view, asTable(options->nodeOptions()));
    applyContainerAfter(view, options);
}

engine::Node* ScrollViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::ScrollView>(options);
}

// ---- List view ----

flatbuffers::Offset<flatbuffers::Table> ListViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    const ContainerXml c = ContainerXml::read(objectData);
    // An empty text carries meaning when the table is applied: no direction text means horizontal,
    // and no alignment text means top or left. Filling in a default word here would change which
    // branch is taken there.
    std::string directionType, horizontalType, verticalType;
    bool bounce = false;
    int itemMargin = 0;
    for (const tinyxml2::XMLAttribute* at = objectData ? objectData->FirstAttribute() : nullptr;
         at != nullptr; at = at->Next()) {
        const std::string key = at->Name();
        if (key == "DirectionType") {
            directionType = at->Value();
        } else if (key == "HorizontalType") {
            horizontalType = at->Value();
        } else if (key == "VerticalType") {
            verticalType = at->Value();
        } else if (key == "IsBounceEnabled") {
            bounce = xml::flag(at->Value());
        } else if (key == "ItemMargin") {
            itemMargin = xml::toInt(at->Value());
        }
    }
    const OptionSize inner = innerSizeOf(objectData);
    auto image = xml::writeResource(builder, c.backGroundImage);
    // Strings must be complete in the builder before the table that refers to them is started, so
    // all three are written ahead of the final call.
    auto direction = builder->CreateString(directionType);
    auto horizontal = builder->CreateString(horizontalType);
    auto vertical = builder->CreateString(verticalType);
    // The 0 after the inner size stands where the scroll view's call passes its direction number.
    // The list's direction travels as text instead, and the method below reads only that text.
    return untypedOffset(CreateListViewOptionsTable(
        *builder, nodeOptions, image, c.clipEnabled, &c.bgColor, &c.bgStartColor, &c.bgEndColor, c.colorType,
        c.bgColorOpacity, &c.colorVector, &c.capInsets, &c.scale9Size, c.scale9Enabled, &inner, 0, bounce,
        itemMargin, direction, horizontal, vertical));
}

void ListViewReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    using engine::ui::ListView;
    auto* list = dynamic_cast<ListView*>(node);
    const auto* options = optionsAs<ListViewOptionsTable>(table);
    if (list == nullptr || options == nullptr) {
        return;
    }
    applyContainerBefore(list, options);
    if (const OptionSize* inner = options->innerSize()) {
        list->setInnerContainerSize(engine::Size(inner->width(), inner->height()));
    }
    list->setBounceEnabled(options->bounceEnabled());
    const std::string direction = layoutString(options->directionType());
    // The alignment text used is the one across the scrolling axis: a horizontal list reads
    // verticalType, a vertical one horizontalType. With no direction text and "Align_Bottom" as
    // vertical type, the list becomes HORIZONTAL with gravity BOTTOM. A direction text other than
    // "Vertical" sets neither direction nor gravity, and an unknown alignment text sets the
    // direction but leaves the gravity alone.
    if (direction.empty()) {
        list->setDirection(ListView::Direction::HORIZONTAL);
        const std::string vertical = layoutString(options->verticalType());
        if (vertical.empty()) {
            list->setGravity(ListView::Gravity::TOP);
        } else if (vertical == "Align_Bottom") {
            list->setGravity(ListView::Gravity::BOTTOM);
        } else if (vertical == "Align_VerticalCenter") {
            list->setGravity(ListView::Gravity::CENTER_VERTICAL);
        }
    } else if (direction == "Vertical") {
        list->setDirection(ListView::Direction::VERTICAL);
        const std::string horizontal = layoutString(options->horizontalType());
        if (horizontal.empty()) {
            list->setGravity(ListView::Gravity::LEFT);
        } else if (horizontal == "Align_Right") {
            list->setGravity(ListView::Gravity::RIGHT);
        } else if (horizontal == "Align_HorizontalCenter") {
            list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
        }
    }
    // The margin is a whole number in the XML and in the table, and becomes a float only here.
    list->setItemsMargin(static_cast<float>(options->itemMargin()));
    WidgetReader::getInstance()->setPropsWithFlatBuffers(list, asTable(options->nodeOptions()));
    applyContainerAfter(list, options);
}

engine::Node* ListViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::ListView>(options);
}

// ---- Page view ----

flatbuffers::Offset<flatbuffers::Table> PageViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    // A page view adds no fields to the shared container set, so there is no attribute loop of its
    // own: everything comes from the widget options and ContainerXml.
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    const ContainerXml c = ContainerXml::read(objectData);
    auto image = xml::writeResource(builder, c.backGroundImage);
    return untypedOffset(CreatePageViewOptionsTable(
        *builder, nodeOptions, image, c.clipEnabled, &c.bgColor, &c.bgStartColor, &c.bgEndColor, c.colorType,
        c.bgColorOpacity, &c.colorVector, &c.capInsets, &c.scale9Size, c.scale9Enabled));
}

void PageViewReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* pages = dynamic_cast<engine::ui::PageView*>(node);
    const auto* options = optionsAs<PageViewOptionsTable>(table);
    if (pages == nullptr || options == nullptr) {
        return;
    }
    // The two container steps enclose the common widget options here as in the other readers; with
    // no page settings to apply, nothing else stands between them.
    applyContainerBefore(pages, options);
    WidgetReader::getInstance()->setPropsWithFlatBuffers(pages, asTable(options->nodeOptions()));
    applyContainerAfter(pages, options);
}

engine::Node* PageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return createAndApply<engine::ui::PageView>(options);
}

}  // namespace authoring
