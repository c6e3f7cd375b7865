/*
 * Converts tab controls from XML to FlatBuffers tables and builds the live control from them. The
 * control's conversion walks its child items; each item yields a table pairing a header, written
 * by the header reader, with a container node tree, written by the XML converter. Applying goes
 * the same way: headers are created by their reader, containers by CSLoader, and each pair is
 * inserted as a tab before the selection is set. In both widget readers the common widget options
 * are applied by the create method, not by the setter. Verification descends into the containers
 * as well.
 */
#include "engine/layouts/TabReaders.h"

#include <tinyxml2.h>

#include <string>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/layouts/CSLoader.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/LayoutXmlConverter.h"
#include "engine/layouts/XmlReading.h"
#include "engine/ui/TabControl.h"

namespace authoring {

// ---- Header ----

flatbuffers::Offset<flatbuffers::Table> TabHeaderReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    // Size 12 and an empty title stand when the attributes are absent.
    int fontSize = 12;
    std::string title;
    if (const char* text = xml::attribute(objectData, "FontSize")) {
        fontSize = xml::toInt(text);
    }
    if (const char* text = xml::attribute(objectData, "TitleText")) {
        title = text;
    }
    OptionColor textColor(255, 255, 255, 255);
    xml::Resource font, images[5];
    // The position in this list is the index into images and written, and the final call passes
    // written[0] to written[4] as separate arguments in this order. Moving a name without moving
    // its argument would put a picture in the wrong field without a compile error.
    const char* names[5] = {"NormalBackFileData", "PressedBackFileData", "DisableBackFileData",
                            "NodeNormalFileData", "NodeDisableFileData"};
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr;
         child != nullptr; child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == "TextColor") {
            // The present colour is handed in as the fallback. The alpha is then forced to 255, so
            // a title colour given with alpha 128 is still stored as opaque.
            textColor = xml::color(child, textColor);
            textColor.mutate_a(255);
        } else if (name == "FontResource") {
            font = xml::resource(child);
        } else {
            for (int i = 0; i < 5; ++i) {
                if (name == names[i]) {
                    images[i] = xml::resource(child);
                }
            }
        }
    }
    // The font, the five images and the title are all finished before the header table starts, as
    // FlatBuffers does not allow nested building.
    auto fontOffset = xml::writeResource(builder, font, false);
    flatbuffers::Offset<ResourceDataTable> written[5];
    for (int i = 0; i < 5; ++i) {
        written[i] = xml::writeResource(builder, images[i]);
    }
    auto titleOffset = builder->CreateString(title);
    return untypedOffset(CreateTabHeaderOptionsTable(*builder, nodeOptions, fontOffset, fontSize, titleOffset,
                                                     &textColor, written[0], written[1], written[2],
                                                     written[3], written[4]));
}

// Applies only the header's own fields. The common widget options are left to
// createNodeWithFlatBuffers, so a caller using this method alone does not get them.
void TabHeaderReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    using TextureResType = engine::ui::Widget::TextureResType;
    auto* header = dynamic_cast<engine::ui::TabHeader*>(node);
    const auto* options = optionsAs<TabHeaderOptionsTable>(table);
    if (header == nullptr || options == nullptr) {
        return;
    }
    header->setTitleFontSize(static_cast<float>(options->fontSize()));
    header->setTitleText(layoutString(options->titleText()));
    if (const OptionColor* color = options->textColor()) {
        header->setTitleColor(engine::Color4B(color->r(), color->g(), color->b(), color->a()));
    }
    // An empty or missing font file keeps the system font.
    if (const ResourceDataTable* font = options->fontResource()) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        if (font->path() != nullptr && files != nullptr &&
            layoutFileExists("TabHeaderReader", layoutString(font->path()))) {
            header->setTitleFontName(layoutString(font->path()));
        }
    }
    // Shared gate for the five pictures: the loader passed as apply runs only if the resource is
    // available, and otherwise the header keeps what it has for that state. It is a generic lambda
    // because each call below passes a different closure type.
    auto load = [](const ResourceDataTable* image, auto apply) {
        if (resourceAvailable(image)) {
            apply(layoutString(image->path()), static_cast<TextureResType>(image->resourceType()));
        }
    };
    load(options->normalBackFileData(),
         [header](const std::string& p, TextureResType t) { header->loadTextureBackGround(p, t); });
    load(options->pressedBackFileData(),
         [header](const std::string& p, TextureResType t) { header->loadTextureBackGroundSelected(p, t); });
    load(options->nodeNormalFileData(),
         [header](const std::string& p, TextureResType t) { header->loadTextureFrontCross(p, t); });
    load(options->disableBackFileData(),
         [header](const std::string& p, TextureResType t) { header->loadTextureBackGroundDisabled(p, t); });
    load(options->nodeDisableFileData(),
         [header](const std::string& p, TextureResType t) { header->loadTextureFrontCrossDisabled(p, t); });
}

engine::Node* TabHeaderReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    engine::ui::TabHeader* header = engine::ui::TabHeader::create();
    if (header != nullptr) {
        // The header's own fields go first and the common options second, so where both touch the
        // same property the common options win.
        setPropsWithFlatBuffers(header, table);
        if (const auto* options = optionsAs<TabHeaderOptionsTable>(table)) {
            WidgetReader::getInstance()->setPropsWithFlatBuffers(header, asTable(options->nodeOptions()));
        }
    }
    return header;
}

// ---- Item ----

flatbuffers::Offset<TabItemOptionsTable> TabItemReader::createItemOptions(
    const tinyxml2::XMLElement* item, flatbuffers::FlatBufferBuilder* builder) {
    // The three parts are collected before anything is written, so their order in the XML does not
    // matter; a repeated part replaces the earlier one. The item itself must not be null, as it is
    // read without a check.
    const tinyxml2::XMLElement *header = nullptr, *container = nullptr, *children = nullptr;
    for (const tinyxml2::XMLElement* child = item->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == "Header") {
            header = child;
        } else if (name == "Container") {
            container = child;
        } else if (name == "Children") {
            children = child;
        }
    }
    LayoutXmlConverter* converter = LayoutXmlConverter::getInstance();
    // Only the header and the container are required; children may stay null. If both are absent
    // the message names the header: an item called "Info" gives: tab item "Info" has no "Header".
    // The null offset returned after it tells the control's loop to stop.
    if (header == nullptr || container == nullptr) {
        const char* name = item->Attribute("Name");
        converter->refuse(std::string("tab item \"") + (name ? name : "") + "\" has no " +
                          (header == nullptr ? "\"Header\"" : "\"Container\""));
        return 0;
    }
    auto headerOptions = TabHeaderReader::getInstance()->createOptionsWithFlatBuffers(header, builder);
    // The item's own children are the tab's content, held by its container panel.
    auto containerTree = converter->createNodeTree(container, "PanelObjectData", children);
    // The header reader returns its offset with the table type erased, so the raw position is
    // wrapped again as a TabHeaderOptionsTable, which is the type that reader writes.
    return CreateTabItemOptionsTable(*builder, flatbuffers::Offset<TabHeaderOptionsTable>(headerOptions.o),
                                     containerTree);
}

// ---- Control ----

flatbuffers::Offset<flatbuffers::Table> TabControlReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto nodeOptions = buildWidgetOptions(objectData, builder);
    // Defaults for absent attributes: header at the top, 50 by 20, first index selected, no zoom,
    // and header texture size ignored.
    int place = 0, width = 50, height = 20, selected = 0;
    float zoom = 0;
    bool ignoreTextureSize = true;
    for (const tinyxml2::XMLAttribute* at = objectData ? objectData->FirstAttribute() : nullptr;
         at != nullptr; at = at->Next()) {
        const std::string key = at->Name();
        const std::string value = at->Value();
        if (key == "HeaderPlace") {
            // Any other text keeps the value so far.
            if (value == "TOP") {
                // The numbers 0 to 3 are cast to TabControl::Dock when the table is applied, so
                // they must match that enum.
                place = 0;
            } else if (value == "LEFT") {
                place = 1;
            } else if (value == "BOTTOM") {
                place = 2;
            } else if (value == "RIGHT") {
                place = 3;
            }
        } else if (key == "HeaderWidth") {
            width = xml::toInt(at->Value());
        } else if (key == "HeaderHeight") {
            height = xml::toInt(at->Value());
        } else if (key == "SelectedTabZoom") {
            zoom = xml::toFloat(at->Value());
        } else if (key == "SelectedTabIndex") {
            selected = xml::toInt(at->Value());
        } else if (key == "IgnoreHeaderTextureSize") {
            ignoreTextureSize = xml::flag(at->Value());
        }
    }
    std::vector<flatbuffers::Offset<TabItemOptionsTable>> items;
    for (const tinyxml2::XMLElement* child = xml::child(xml::child(objectData, "Children"), nullptr);
         child != nullptr; child = child->NextSiblingElement()) {
        const char* ctype = child->Attribute("ctype");
        // A child with no ctype is passed over, but one with a different ctype ends the list. For
        // the sequence tab item, untyped, tab item, other type, tab item, two tabs are written.
        if (ctype == nullptr) {
            continue;
        }
        if (std::string(ctype) != "TabItemObjectData") {
            break;
        }
        auto item = TabItemReader::getInstance()->createItemOptions(child, builder);
        if (item.IsNull()) {
            break;  // refused; the conversion fails as a whole
        }
        items.push_back(item);
    }
    // The vector holds offsets, so it can be written only after every item table is complete. With
    // no items it is still written, with length zero.
    auto itemVector = builder->CreateVector(items);
    return untypedOffset(CreateTabControlOptionsTable(*builder, nodeOptions, place, width, height, zoom,
                                                      selected, ignoreTextureSize, itemVector));
}

void TabControlReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    using engine::ui::TabControl;
    auto* control = dynamic_cast<TabControl*>(node);
    const auto* options = optionsAs<TabControlOptionsTable>(table);
    if (control == nullptr || options == nullptr) {
        return;
    }
    control->ignoreHeadersTextureSize(options->ignoreHeaderTextureSize());
    const int place = options->headerPlace();
    // Only 0 to 3 are cast; another stored number, such as 4, docks the headers at the top.
    control->setHeaderDockPlace(place >= 0 && place <= 3 ? static_cast<TabControl::Dock>(place)
                                                         : TabControl::Dock::TOP);
    control->setHeaderWidth(static_cast<float>(options->headerWidth()));
    control->setHeaderHeight(static_cast<float>(options->headerHeight()));
    control->setHeaderSelectedZoom(options->selectedTabZoom());
    if (const auto* items = options->tabItems()) {
        // Counts inserted tabs, not table entries, so a skipped item leaves no gap: if the second
        // of three cannot be built, the third is inserted at 1.
        int index = 0;
        for (const TabItemOptionsTable* item : *items) {
            // An item without its header or container (no conversion writes one) is skipped.
            if (item == nullptr || item->header() == nullptr || item->container() == nullptr) {
                continue;
            }
            // The header is a node of the document as its container is (which nodeFromTree charges).
            if (!chargeLayoutNode()) {
                break;
            }
            // The downcast holds because createNodeWithFlatBuffers of the header reader returns
            // either a TabHeader it has just created or null, and null is checked below.
            auto* header = static_cast<engine::ui::TabHeader*>(
                TabHeaderReader::getInstance()->createNodeWithFlatBuffers(asTable(item->header())));
            engine::Node* container = engine::CSLoader::getInstance()->nodeFromTree(item->container());
            if (header == nullptr || container == nullptr) {
                continue;
            }
            control->insertTab(index++, header, container);
        }
    }
    // The selection comes after the loop because the index refers to tabs that do not exist until
    // they are inserted.
    control->setSelectTab(options->selectedTabIndex());
}

engine::Node* TabControlReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    engine::ui::TabControl* control = engine::ui::TabControl::create();
    if (control != nullptr) {
        // The setter does not apply the common options, so they are added below; the table is read
        // a second time for them.
        setPropsWithFlatBuffers(control, table);
        // The common options come after the tabs, so a size re-places headers and containers.
        if (const auto* options = optionsAs<TabControlOptionsTable>(table)) {
            WidgetReader::getInstance()->setPropsWithFlatBuffers(control, asTable(options->nodeOptions()));
        }
    }
    return control;
}

// Works in two stages, and the order matters: the table's own structure is verified first, because
// the second stage follows its offsets to reach the items.
bool TabControlReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* table) const {
    if (!verifyOptionsAs<TabControlOptionsTable>(verifier, table)) {
        return false;
    }
    // Each tab's container is a node tree whose entries need their own readers' checks.
    const auto* options = optionsAs<TabControlOptionsTable>(table);
    if (options != nullptr && options->tabItems() != nullptr) {
        for (const TabItemOptionsTable* item : *options->tabItems()) {
            // Items that are null or have no container pass here, in keeping with the setter,
            // which skips them. One container that fails rejects the whole control.
            if (item != nullptr && item->container() != nullptr &&
                !engine::CSLoader::getInstance()->verifyNestedTree(item->container())) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace authoring
