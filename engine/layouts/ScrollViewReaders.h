// The readers of the scrolling containers: scroll view, list view and page view. They share the
// panel's container fields and add inner size, direction, bounce and scroll bars (scroll view),
// or direction and gravity texts and item margin (list view).
#pragma once

#include "engine/layouts/LayoutReader.h"
#include "engine/layouts/ReaderBase.h"

namespace authoring {

// ReaderBase takes the reader itself, its table type and the class to inherit from, so this reader
// is also a LayoutReader and overrides its virtual methods for the JSON, binary and FlatBuffers
// forms.
class ScrollViewReader : public ReaderBase<ScrollViewReader, ScrollViewOptionsTable, LayoutReader> {
  public:
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  protected:
    // Protected and not private, because ListViewReader inherits from this class through
    // ReaderBase and its construction has to reach this constructor.
    ScrollViewReader() = default;
    friend ReaderBase;
};

// Although it inherits from ScrollViewReader, its FlatBuffers methods use their own table type and
// do not call the scroll view's versions. A change to the scroll view's conversion or setter
// therefore has to be repeated here if lists need it.
class ListViewReader : public ReaderBase<ListViewReader, ListViewOptionsTable, ScrollViewReader> {
  public:
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    ListViewReader() = default;
    // Friendship is not inherited, so each reader names its own ReaderBase to let that base reach
    // the non-public constructor.
    friend ReaderBase;
};

// Only the FlatBuffers methods are overridden, so JSON and binary calls go to the inherited
// implementations.
class PageViewReader : public ReaderBase<PageViewReader, PageViewOptionsTable, LayoutReader> {
  public:
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    PageViewReader() = default;
    friend ReaderBase;
};

}  // namespace authoring
