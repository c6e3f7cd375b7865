// The readers of the scrolling containers: scroll view, list view and page view. They share the
// panel's container fields and add inner size, direction, bounce and scroll bars (scroll view),
// or direction and gravity texts and item margin (list view).
#pragma once

#include "engine/layouts/LayoutReader.h"

namespace authoring {

class ScrollViewReader : public LayoutReader {
  public:
    static ScrollViewReader* getInstance();
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

  protected:
    ScrollViewReader() = default;
};

class ListViewReader : public ScrollViewReader {
  public:
    static ListViewReader* getInstance();
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

  private:
    ListViewReader() = default;
};

class PageViewReader : public LayoutReader {
  public:
    static PageViewReader* getInstance();
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

  private:
    PageViewReader() = default;
};

}  // namespace authoring
