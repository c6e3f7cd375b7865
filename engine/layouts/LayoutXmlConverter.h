// LayoutXmlConverter: turns an authoring XML layout into a csb buffer, asking each node type's
// reader for its options table. Used at build time (tools/layout_converter, and the CMake
// function velmora_convert_layouts) and by tests; the running application only reads csb.
//
// The authoring form, in brief:
//
//   <LayoutFile>                                   document element, required
//     <SpriteSheets>                               optional: sheets loaded before the nodes
//       <SpriteSheet Plist="menus/buttons.plist"/>
//     </SpriteSheets>
//     <Animation Duration="60" Speed="1.0">        optional timeline action (Speed defaults to 1)
//       <Timeline ActionTag="12" Property="Position">
//         <Frame FrameIndex="0" Tween="True" X="0" Y="0"><EasingData Type="0"/></Frame>
//       </Timeline>
//     </Animation>
//     <AnimationList>                              optional named frame ranges
//       <AnimationInfo Name="intro" StartIndex="0" EndIndex="30"/>
//     </AnimationList>
//     <ObjectData ctype="LayerObjectData" Name="root">     the root node, required
//       <Size X="480" Y="320"/>
//       <Children>
//         <AbstractNodeData ctype="ButtonObjectData" Name="play" Tag="3"> ... </AbstractNodeData>
//       </Children>
//     </ObjectData>
//   </LayoutFile>
//
// A node element's "ctype" is its class followed by "ObjectData" ("SpriteObjectData",
// "PanelObjectData", "ButtonObjectData" ...; none means a plain node); its attributes and
// children are those of the class's reader (common ones: Name, Tag, ActionTag, ZOrder,
// VisibleForFrame, Alpha, TouchEnable, UserData, CallBackType, CallBackName, and the child
// elements Position {X, Y}, Scale {ScaleX, ScaleY}, AnchorPoint {ScaleX, ScaleY},
// CColor {A, R, G, B}, Size {X, Y}); images are elements with Path, Type ("Normal" for a file,
// "PlistSubImage" for a sprite-sheet frame) and Plist. Flags are on only for the text "True".
// Frame attributes by Property: Position, Scale, RotationSkew, AnchorPoint: X, Y; CColor: A, R,
// G, B; Alpha, ZOrder: Value; VisibleForFrame: Value (flag); FrameEvent: Value (text); FileData:
// Path, Plist, Type; ActionValue: InnerActionType, CurrentAnimationName, SingleFrameIndex;
// BlendFunc: Src, Dst. Every frame takes FrameIndex and Tween (on unless "False"), and an
// EasingData child {Type, <Point X Y/>...}.
#pragma once

#include <flatbuffers/flatbuffers.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/layouts/LayoutTables.h"

namespace tinyxml2 {
class XMLElement;
}

namespace authoring {

class LayoutXmlConverter {
  public:
    static LayoutXmlConverter* getInstance();

    // The csb bytes of an authoring document, or nothing (with lastError()) when the document is
    // malformed or a reader refused an element.
    std::optional<std::vector<uint8_t>> convertDocument(const std::string& xmlText);
    // Converts a file and writes the result atomically; false (with lastError()) on failure,
    // leaving any earlier output in place.
    bool convertFile(const std::string& xmlPath, const std::string& csbPath);
    const std::string& lastError() const { return error_; }

    // One node element and its "Children", converted with the given class type ("ButtonObjectData").
    // `children` replaces the element's own "Children" when the element has none.
    flatbuffers::Offset<NodeTreeTable> createNodeTree(const tinyxml2::XMLElement* objectData,
                                                      const std::string& classType,
                                                      const tinyxml2::XMLElement* children = nullptr);
    // The current class name for an old one ("Panel" gives "Layout" ...).
    static std::string getGUIClassName(const std::string& name);

    // What readers use while converting: the builder of the conversion in progress, the layout's
    // sprite-sheet list, and a refusal that fails the whole conversion.
    flatbuffers::FlatBufferBuilder* builder() { return builder_; }
    void addSpriteSheet(const std::string& plist) { spriteSheets_.push_back(plist); }
    void refuse(const std::string& message);

  private:
    LayoutXmlConverter();
    flatbuffers::Offset<TimelineActionTable> createAction(const tinyxml2::XMLElement* animation);

    flatbuffers::FlatBufferBuilder* builder_ = nullptr;
    std::vector<std::string> spriteSheets_;
    std::string error_;
    bool failed_ = false;
    int depth_ = 0;
};

}  // namespace authoring
