// The readers of the image widgets: button, image view, check box, slider and loading bar. Each
// converts its authoring element into its options table and applies that table, with the common
// widget options, to a new widget; the older JSON and binary forms are read in
// ControlReaderOlderForms.cpp. Missing images are skipped silently.
#pragma once

#include "engine/layouts/ReaderBase.h"
#include "engine/layouts/WidgetReader.h"

namespace authoring {

// The template arguments name the reader itself, its options table and the reader of the common
// options; a new reader modelled on this one must change the first two together. GUIReader looks
// readers up by text: "Button" and the older "TextButton" both become "ButtonReader", so the
// registered name has to match.
class ButtonReader : public ReaderBase<ButtonReader, ButtonOptionsTable, WidgetReader> {
  public:
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    // Names and values of the nodes are fetched through document, so both arguments must come from
    // the same file. The tree builder skips this call for a widget that has no options record.
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    // The returned offset has meaning only inside builder. FlatBuffers does not let one table be
    // started while another is open, so this table must be finished before the one that refers to
    // it is begun.
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    ButtonReader() = default;
    // ReaderBase names the specialisation inherited above, which gives base code access to the
    // private constructor.
    friend ReaderBase;
};

// No older alias leads here. A custom image widget without a reader of its own still arrives
// through the runtime type test in GUIReader::readerNameForWidget.
class ImageViewReader : public ReaderBase<ImageViewReader, ImageViewOptionsTable, WidgetReader> {
  public:
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    // A flatbuffers::Table carries no mark of its type, so options must really be an
    // ImageViewOptionsTable; another table would be misread without an error.
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    ImageViewReader() = default;
    friend ReaderBase;
};

class CheckBoxReader : public ReaderBase<CheckBoxReader, CheckBoxOptionsTable, WidgetReader> {
  public:
    // The tree builder calls this before the widget gets children or a parent, because attaching
    // then reads the child's position and the parent's anchor point.
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    CheckBoxReader() = default;
    friend ReaderBase;
};

class SliderReader : public ReaderBase<SliderReader, SliderOptionsTable, WidgetReader> {
  public:
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    SliderReader() = default;
    friend ReaderBase;
};

class LoadingBarReader : public ReaderBase<LoadingBarReader, LoadingBarOptionsTable, WidgetReader> {
  public:
    void setPropsFromJsonDictionary(engine::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(engine::ui::Widget* widget, BinaryLayoutDocument* document,
                            const BinaryLayoutNode* options) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

  private:
    LoadingBarReader() = default;
    friend ReaderBase;
};

}  // namespace authoring
