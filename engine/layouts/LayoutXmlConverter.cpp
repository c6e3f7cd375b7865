/*
 * Parses an authoring XML document and writes it as one FlatBuffers buffer, from the leaves up.
 * convertDocument clears the state of the previous run, lets createNodeTree recurse through the
 * elements, then adds the animation, the named ranges and finally the sprite-sheet list. Each
 * node's options come from a reader, which works back through the shared instance: it can add
 * sheets or refuse the document. A refusal sets failed_, which each level of the recursion checks
 * so that the whole conversion unwinds without a result. convertFile wraps this with reading the
 * source and replacing the output through a temporary file.
 */
#include "engine/layouts/LayoutXmlConverter.h"

#include <tinyxml2.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/ObjectFactory.h"
#include "engine/core/Ref.h"
#include "engine/layouts/ComAudio.h"
#include "engine/layouts/LayoutReaders.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/ProjectNodeReader.h"
#include "engine/layouts/XmlReading.h"

namespace authoring {

namespace {

// Deeper trees are refused: the loader's verifier would refuse their csb anyway.
constexpr int kMaxTreeDepth = 48;

// The comparison is exact: a missing attribute, "True" and even "false" all leave tweening on, and
// "False" alone turns it off.
bool tweenOf(const tinyxml2::XMLElement* frame) {
    const char* text = frame->Attribute("Tween");
    return text == nullptr || std::string(text) != "False";
}

// Writes a complete table, so it must run while no other table is open in the builder. The frame
// code calls it as an argument, which is evaluated before the frame's own Create function starts.
// Without an EasingData child it returns a null offset and the frame carries no easing field.
flatbuffers::Offset<EasingTable> easingOf(flatbuffers::FlatBufferBuilder& b,
                                          const tinyxml2::XMLElement* frame) {
    const tinyxml2::XMLElement* easing = frame->FirstChildElement("EasingData");
    if (easing == nullptr) {
        return 0;
    }
    std::vector<OptionVec2> points;
    for (const tinyxml2::XMLElement* p = easing->FirstChildElement("Point"); p != nullptr;
         p = p->NextSiblingElement("Point")) {
        points.emplace_back(xml::toFloat(p->Attribute("X")), xml::toFloat(p->Attribute("Y")));
    }
    const char* type = easing->Attribute("Type");
    // A missing Type is stored as -1, which keeps it apart from an explicit 0. With no Point
    // children the points field is left out instead of being written as an empty vector.
    return CreateEasingTableDirect(b, type ? xml::toInt(type) : -1, points.empty() ? nullptr : &points);
}

OptionVec2 pairOf(const tinyxml2::XMLElement* frame) {
    return OptionVec2(xml::toFloat(frame->Attribute("X")), xml::toFloat(frame->Attribute("Y")));
}

// One frame of a timeline, in the holder field its property uses; 0 for an unknown property.
flatbuffers::Offset<TimelineFrameTable> frameOf(flatbuffers::FlatBufferBuilder& b,
                                                const std::string& property, const tinyxml2::XMLElement* f) {
    // Each branch below builds its own kind of frame and passes it at one position of the holder.
    // The zeros before it are null offsets, which the builder omits, so a holder carries a single
    // frame. Moving an argument by one place would store the frame under another kind.
    const int index = xml::toInt(f->Attribute("FrameIndex"));
    const bool tween = tweenOf(f);
    if (property == "Position") {
        const OptionVec2 value = pairOf(f);
        auto frame = CreatePointFrameTable(b, index, tween, &value, easingOf(b, f));
        return CreateTimelineFrameTable(b, frame);
    }
    // These three share one frame kind because each is an X and Y pair; the property text that
    // createAction stores on the timeline tells them apart.
    if (property == "Scale" || property == "RotationSkew" || property == "AnchorPoint") {
        const OptionVec2 value = pairOf(f);
        auto frame = CreateScaleFrameTable(b, index, tween, &value, easingOf(b, f));
        return CreateTimelineFrameTable(b, 0, frame);
    }
    if (property == "CColor") {
        const OptionColor value = xml::color(f, OptionColor(255, 255, 255, 255));
        auto frame = CreateColorFrameTable(b, index, tween, &value, easingOf(b, f));
        return CreateTimelineFrameTable(b, 0, 0, frame);
    }
    if (property == "FileData") {
        // The resource is written first and held as an offset, since FlatBuffers does not allow
        // one table to be started inside another.
        auto file = xml::writeResource(&b, xml::resource(f));
        auto frame = CreateTextureFrameTable(b, index, tween, file, easingOf(b, f));
        return CreateTimelineFrameTable(b, 0, 0, 0, frame);
    }
    if (property == "FrameEvent") {
        const char* value = f->Attribute("Value");
        auto frame = CreateEventFrameTableDirect(b, index, tween, value ? value : "", easingOf(b, f));
        return CreateTimelineFrameTable(b, 0, 0, 0, 0, frame);
    }
    // Alpha and ZOrder share the integer frame, again told apart by the timeline's property.
    if (property == "Alpha" || property == "ZOrder") {
        auto frame = CreateIntFrameTable(b, index, tween, xml::toInt(f->Attribute("Value")), easingOf(b, f));
        return CreateTimelineFrameTable(b, 0, 0, 0, 0, 0, frame);
    }
    if (property == "VisibleForFrame") {
        auto frame = CreateBoolFrameTable(b, index, tween, xml::flag(f->Attribute("Value")), easingOf(b, f));
        return CreateTimelineFrameTable(b, 0, 0, 0, 0, 0, 0, frame);
    }
    if (property == "ActionValue") {
        const char* name = f->Attribute("CurrentAnimationName");
        auto frame = CreateInnerActionFrameTableDirect(
            b, index, tween, xml::toInt(f->Attribute("InnerActionType")), name ? name : "",
            xml::toInt(f->Attribute("SingleFrameIndex")), easingOf(b, f));
        return CreateTimelineFrameTable(b, 0, 0, 0, 0, 0, 0, 0, frame);
    }
    if (property == "BlendFunc") {
        const char* src = f->Attribute("Src");
        const char* dst = f->Attribute("Dst");
        // The two factors default separately: a frame with only Src="770" gives 770 and 771, and
        // one with neither gives 1 and 771.
        const OptionBlendFunc value(src ? xml::toInt(src) : 1, dst ? xml::toInt(dst) : 771);
        auto frame = CreateBlendFrameTable(b, index, tween, &value);
        return CreateTimelineFrameTable(b, 0, 0, 0, 0, 0, 0, 0, 0, frame);
    }
    // The null offset tells createAction to drop the frame.
    return 0;
}

}  // namespace

// The instance is created on first use and never deleted. It holds the state of the conversion in
// progress, so conversions must run one after another and not from inside each other.
LayoutXmlConverter* LayoutXmlConverter::getInstance() {
    static LayoutXmlConverter* instance = new LayoutXmlConverter();
    return instance;
}

// Registers the readers before any conversion can start, because createNodeTree finds most of them
// by name in the factory.
LayoutXmlConverter::LayoutXmlConverter() {
    registerLayoutReaders();
}

// Maps the older class names to the ones the readers are registered under. A name without a
// mapping comes back unchanged, so current names and unknown ones pass straight through.
std::string LayoutXmlConverter::getGUIClassName(const std::string& name) {
    if (name == "Panel") {
        return "Layout";
    }
    if (name == "TextArea" || name == "Label") {
        return "Text";
    }
    if (name == "TextButton") {
        return "Button";
    }
    if (name == "LabelAtlas") {
        return "TextAtlas";
    }
    if (name == "LabelBMFont") {
        return "TextBMFont";
    }
    return name;
}

// Keeps the first message, since later refusals may only follow from it. The flag stays set until
// the next convertDocument.
void LayoutXmlConverter::refuse(const std::string& message) {
    if (!failed_) {
        error_ = message;
    }
    failed_ = true;
}

// Builds one node bottom-up: options, then children, then the node table that refers to both. A
// null offset means that no conversion is running, the element is null or the document was
// refused; callers must not store it in a vector.
flatbuffers::Offset<NodeTreeTable> LayoutXmlConverter::createNodeTree(const tinyxml2::XMLElement* objectData,
                                                                      const std::string& classType,
                                                                      const tinyxml2::XMLElement* children) {
    if (builder_ == nullptr || objectData == nullptr || failed_) {
        return 0;
    }
    // The root is handled at depth 0, so 48 levels (0 to 47) pass and a node on the 49th is
    // refused.
    if (depth_ >= kMaxTreeDepth) {
        refuse("layout nodes are nested deeper than " + std::to_string(kMaxTreeDepth) + " levels");
        return 0;
    }
    flatbuffers::FlatBufferBuilder& b = *builder_;
    // "ButtonObjectData" gives "Button"; a class type without the suffix is used whole.
    const size_t suffix = classType.find("ObjectData");
    const std::string className = suffix == std::string::npos ? classType : classType.substr(0, suffix);

    flatbuffers::Offset<flatbuffers::Table> options;
    if (className == "ProjectNode") {
        options = ProjectNodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, &b);
    } else if (className == "SimpleAudio") {
        options = ComAudioReader::getInstance()->createOptionsWithFlatBuffers(objectData, &b);
    } else {
        // If the object made is not a NodeReaderProtocol, options stays null and the node is still
        // written, with its class name and children but no options.
        engine::Ref* object =
            engine::ObjectFactory::getInstance()->createObject(getGUIClassName(className) + "Reader");
        if (auto* reader = dynamic_cast<NodeReaderProtocol*>(object)) {
            options = reader->createOptionsWithFlatBuffers(objectData, &b);
        }
    }
    // The reader may have called refuse() while building its options.
    if (failed_) {
        return 0;
    }
    flatbuffers::Offset<OptionsTable> holder;
    // The holder is a table of its own, with the untyped options offset relabelled as the type its
    // field expects. It is skipped when there are no options.
    if (!options.IsNull()) {
        holder = CreateOptionsTable(b, flatbuffers::Offset<OptionsData>(options.o));
    }

    std::vector<flatbuffers::Offset<NodeTreeTable>> childTrees;
    const tinyxml2::XMLElement* list = objectData->FirstChildElement("Children");
    // An element's own Children wins even when it is empty; the caller's list is used only if that
    // element is absent.
    if (list == nullptr) {
        list = children;
    }
    if (list != nullptr) {
        ++depth_;
        for (const tinyxml2::XMLElement* child = list->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            // A child without a ctype becomes a plain node and goes to "NodeReader".
            const char* ctype = child->Attribute("ctype");
            auto tree = createNodeTree(child, ctype ? ctype : "NodeObjectData");
            // Leaves the loop before the null offset is stored. The break still passes the
            // decrement below, which keeps depth_ balanced.
            if (failed_) {
                break;
            }
            childTrees.push_back(tree);
        }
        --depth_;
    }
    if (failed_) {
        return 0;  // a refused conversion writes nothing more
    }
    const char* custom = objectData->Attribute("CustomClassName");
    // Stores the class name as authored: a "PanelObjectData" node is saved as "Panel" although the
    // reader for "Layout" wrote its options.
    return CreateNodeTreeTableDirect(b, className.c_str(), &childTrees, holder, custom ? custom : "");
}

flatbuffers::Offset<TimelineActionTable> LayoutXmlConverter::createAction(
    const tinyxml2::XMLElement* animation) {
    flatbuffers::FlatBufferBuilder& b = *builder_;
    std::vector<flatbuffers::Offset<TimelineTable>> timelines;
    for (const tinyxml2::XMLElement* t = animation->FirstChildElement("Timeline"); t != nullptr;
         t = t->NextSiblingElement("Timeline")) {
        const char* propertyText = t->Attribute("Property");
        const std::string property = propertyText ? propertyText : "";
        std::vector<flatbuffers::Offset<TimelineFrameTable>> frames;
        for (const tinyxml2::XMLElement* f = t->FirstChildElement("Frame"); f != nullptr;
             f = f->NextSiblingElement("Frame")) {
            auto frame = frameOf(b, property, f);
            // Frames of an unknown property are dropped here, but their timeline is still written,
            // with an empty frame list.
            if (!frame.IsNull()) {
                frames.push_back(frame);
            }
        }
        timelines.push_back(
            CreateTimelineTableDirect(b, property.c_str(), xml::toInt(t->Attribute("ActionTag")), &frames));
    }
    const char* speedText = animation->Attribute("Speed");
    const float speed = speedText ? xml::toFloat(speedText) : 1.0f;
    // The vector has to be finished before the table builder below opens the action table.
    auto timelineVector = b.CreateVector(timelines);
    // The speed is written even when it equals the table default (0), so that a reader never has
    // to guess whether an animation was meant to stand still.
    TimelineActionTableBuilder action(b);
    action.add_timelines(timelineVector);
    b.ForceDefaults(true);
    action.add_speed(speed);
    // Restores the normal omission of default values, so a Duration of 0 is not stored and tables
    // built later are unaffected.
    b.ForceDefaults(false);
    action.add_duration(xml::toInt(animation->Attribute("Duration")));
    return action.Finish();
}

std::optional<std::vector<uint8_t>> LayoutXmlConverter::convertDocument(const std::string& xmlText) {
    // The instance is reused, so the traces of an earlier run must go first: a leftover failed_
    // would make createNodeTree return null at once, and old sheets would end up in this file.
    error_.clear();
    failed_ = false;
    spriteSheets_.clear();
    depth_ = 0;

    tinyxml2::XMLDocument document;
    if (document.Parse(xmlText.data(), xmlText.size()) != tinyxml2::XML_SUCCESS) {
        error_ = std::string("malformed XML: ") + (document.ErrorStr() ? document.ErrorStr() : "");
        return std::nullopt;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr || std::string(root->Name()) != "LayoutFile") {
        error_ = "the document element is not <LayoutFile>";
        return std::nullopt;
    }
    const tinyxml2::XMLElement* objectData = root->FirstChildElement("ObjectData");
    if (objectData == nullptr) {
        error_ = "the layout has no <ObjectData> root node";
        return std::nullopt;
    }

    flatbuffers::FlatBufferBuilder b;
    // Points at a local, so every way out after this line has to reset it; otherwise readers would
    // be handed a dead builder.
    builder_ = &b;
    // The sheets listed in the document are added before the nodes are converted, which puts them
    // ahead of those the readers add.
    for (const tinyxml2::XMLElement* sheet = xml::child(xml::child(root, "SpriteSheets"), "SpriteSheet");
         sheet != nullptr; sheet = sheet->NextSiblingElement("SpriteSheet")) {
        if (const char* plist = sheet->Attribute("Plist")) {
            addSpriteSheet(plist);
        }
    }
    const char* ctype = objectData->Attribute("ctype");
    auto nodeTree = createNodeTree(objectData, ctype ? ctype : "NodeObjectData");
    if (failed_) {
        builder_ = nullptr;
        return std::nullopt;
    }
    flatbuffers::Offset<TimelineActionTable> action;
    if (const tinyxml2::XMLElement* animation = root->FirstChildElement("Animation")) {
        action = createAction(animation);
    }
    std::vector<flatbuffers::Offset<AnimationInfoTable>> ranges;
    for (const tinyxml2::XMLElement* info = xml::child(xml::child(root, "AnimationList"), "AnimationInfo");
         info != nullptr; info = info->NextSiblingElement("AnimationInfo")) {
        const char* name = info->Attribute("Name");
        ranges.push_back(CreateAnimationInfoTableDirect(b, name ? name : "",
                                                        xml::toInt(info->Attribute("StartIndex")),
                                                        xml::toInt(info->Attribute("EndIndex"))));
    }
    // No reader runs past this point; the remaining tables use b directly.
    builder_ = nullptr;
    if (failed_) {
        return std::nullopt;
    }
    std::vector<flatbuffers::Offset<flatbuffers::String>> sheets;
    // Waits until the tree is done because readers may append sheets while it is being built.
    for (const std::string& plist : spriteSheets_) {
        sheets.push_back(b.CreateString(plist));
    }
    const char* version = root->Attribute("Version");
    auto file = CreateLayoutFileTableDirect(b, version ? version : "", &sheets, nullptr, nodeTree, action,
                                            ranges.empty() ? nullptr : &ranges);
    b.Finish(file);
    // Copies the bytes out, since the builder frees its buffer on return.
    return std::vector<uint8_t>(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
}

bool LayoutXmlConverter::convertFile(const std::string& xmlPath, const std::string& csbPath) {
    std::ifstream in(xmlPath, std::ios::binary);
    if (!in) {
        error_ = "cannot read " + xmlPath;
        return false;
    }
    // The extra parentheses around the first iterator stop this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<std::vector<uint8_t>> bytes = convertDocument(text);
    if (!bytes) {
        error_ = xmlPath + ": " + error_;
        return false;
    }
    // Writing beside the target and renaming at the end means a failed write never touches the
    // earlier output.
    const std::string temporary = csbPath + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        // Closing first flushes the buffered bytes, so the check below also sees errors that
        // appear only then.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            error_ = "cannot write " + temporary;
            return false;
        }
    }
    if (std::rename(temporary.c_str(), csbPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        error_ = "cannot replace " + csbPath;
        return false;
    }
    return true;
}

}  // namespace authoring
