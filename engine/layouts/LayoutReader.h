// The reader of panels ("Layout", old name "Panel"): clipping, background fill and image,
// nine-slice, over the common widget options. Also the shared container part (the first twelve
// fields) of the scroll, list and page view readers.
#pragma once

#include <string>

#include "engine/layouts/ReaderBase.h"
#include "engine/layouts/WidgetReader.h"
#include "engine/layouts/XmlReading.h"

namespace engine::ui {
class Layout;
}

namespace authoring {

// The container fields as the authoring XML gives them, with the conversion's start values.
struct ContainerXml {
    bool clipEnabled = false;
    int colorType = 0;
    uint8_t bgColorOpacity = 255;
    bool scale9Enabled = false;
    OptionRect capInsets{0, 0, 0, 0};
    OptionSize scale9Size{0, 0};
    OptionColor bgColor{255, 0, 0, 0};
    OptionColor bgStartColor{255, 0, 0, 0};
    OptionColor bgEndColor{255, 0, 0, 0};
    OptionVec2 colorVector{0, -0.5f};
    xml::Resource backGroundImage;

    // Reads the container attributes and children of the element.
    static ContainerXml read(const tinyxml2::XMLElement* objectData);
};

class LayoutReader : public ReaderBase<LayoutReader, PanelOptionsTable, WidgetReader> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    // Older forms (ContainerReaderOlderForms.cpp); page views use these unchanged.
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;

    // The container steps before the common options (clipping, nine-slice, fill, image, colour
    // and opacity) and after them (cap insets and size). Every container table has these fields
    // at the same slots, so T is any of the four container tables.
    template <typename T>
    static void applyContainerBefore(engine::ui::Layout* layout, const T* options);
    template <typename T>
    static void applyContainerAfter(engine::ui::Layout* layout, const T* options);

  protected:
    LayoutReader() = default;
    friend ReaderBase;
};

}  // namespace authoring
