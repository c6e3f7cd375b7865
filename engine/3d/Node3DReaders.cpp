/*
 * Converts the 3D nodes of an XML layout into FlatBuffers tables and builds engine nodes from
 * those tables. In each reader createOptionsWithFlatBuffers lays attributes and child elements
 * over defaults, while createNodeWithFlatBuffers makes the node and passes it to
 * setPropsWithFlatBuffers. Except in GameNode3DReader, transform, camera mask and 2D options go
 * through build3DOptions on the way in and Node3DReader on the way out. GameNode3DReader keeps its
 * sky-box brush in a pointer shared by the whole file, and UserCameraReader falls back to it, so
 * the game node has to be built before its cameras.
 */
#include "engine/3d/Node3DReaders.h"

#include <tinyxml2.h>

#include <array>

#include "engine/3d/Animate3D.h"
#include "engine/3d/Animation3D.h"
#include "engine/3d/Light.h"
#include "engine/3d/Sprite3D.h"
#include "engine/core/ObjectFactory.h"
#include "engine/layouts/ComExtensionData.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/NodeReader.h"
#include "engine/layouts/XmlReading.h"
#include "engine/renderer/CameraBackgroundBrush.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CompositeActions.h"
#include "engine/scene/Director.h"

namespace authoring {
namespace {

// Makes a std::string so that the text is compared, not the two pointers.
bool is(const tinyxml2::XMLElement* element, const char* name) {
    return std::string(element->Name()) == name;
}

// A missing attribute counts as 0, for a scale as well: an element with only X="2" gives (2, 0,
// 0).
OptionVec3 vector3(const tinyxml2::XMLElement* element) {
    float values[3] = {0, 0, 0};
    const char* const names[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        if (const char* text = xml::attribute(element, names[i]))
            values[i] = xml::toFloat(text);
    }
    return OptionVec3(values[0], values[1], values[2]);
}

// "X" and "Y" of the element; a missing one keeps its start value.
OptionVec2 vector2(const tinyxml2::XMLElement* element, OptionVec2 start) {
    const char* x = xml::attribute(element, "X");
    const char* y = xml::attribute(element, "Y");
    return OptionVec2(x ? xml::toFloat(x) : start.x(), y ? xml::toFloat(y) : start.y());
}

// The 2D common options of a 3D node: name, tag, colour and the like, with the 2D position and
// scale taken from the 3D ones. Anchor, size, skew and z order are always 0.
flatbuffers::Offset<NodeOptionsTable> build2DOptions(const tinyxml2::XMLElement* objectData,
                                                     flatbuffers::FlatBufferBuilder* builder) {
    std::string name, userData, frameEvent;
    int actionTag = 0, tag = 0;
    bool visible = true;
    uint8_t alpha = 255;
    OptionVec2 position(0, 0), scale(1, 1);
    OptionColor color(255, 255, 255, 255);
    // Unknown attributes are skipped. Without an element both loops are passed over and the table
    // is written from the defaults alone.
    for (const tinyxml2::XMLAttribute* at = objectData ? objectData->FirstAttribute() : nullptr; at;
         at = at->Next()) {
        const std::string key = at->Name();
        if (key == "Name")
            name = at->Value();
        else if (key == "ActionTag")
            actionTag = xml::toInt(at->Value());
        else if (key == "VisibleForFrame")
            visible = xml::flag(at->Value());
        else if (key == "Alpha")
            alpha = static_cast<uint8_t>(xml::toInt(at->Value()));
        else if (key == "Tag")
            tag = xml::toInt(at->Value());
        else if (key == "UserData")
            userData = at->Value();
        else if (key == "FrameEvent")
            frameEvent = at->Value();
    }
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // Only X and Y are read from the 3D elements; the z parts are handled by build3DOptions.
        if (is(child, "Position3D")) {
            position = vector2(child, position);
        } else if (is(child, "Scale3D")) {
            scale = vector2(child, scale);
        } else if (is(child, "CColor")) {
            color = xml::color(child, color);
        }
    }
    // FlatBuffers does not allow a string or table to be started while another table is open. The
    // layout component and the three strings are therefore finished before the options table that
    // refers to them.
    auto layoutComponent = CreateLayoutComponentTableDirect(*builder, false, false, 0, 0, false, false, 0, 0,
                                                            false, false, "", "");
    auto nameOffset = builder->CreateString(name);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto userDataOffset = builder->CreateString(userData);
    // These are FlatBuffers structs, which are copied into the table itself, so passing the
    // addresses of locals is enough.
    const OptionVec2 skew(0, 0), anchor(0, 0);
    const OptionSize size(0, 0);
    return CreateNodeOptionsTable(*builder, nameOffset, actionTag, &skew, 0, visible, alpha, tag, &position,
                                  &scale, &anchor, &color, &size, false, false, false, false,
                                  frameEventOffset, userDataOffset, 0, 0, layoutComponent);
}

flatbuffers::Offset<Node3DOptionsTable> build3DOptions(const tinyxml2::XMLElement* objectData,
                                                       flatbuffers::FlatBufferBuilder* builder) {
    // The nested table has to be complete before the 3D table is started.
    auto nodeOptions = build2DOptions(objectData, builder);
    int cameraMask = 0;
    if (const char* text = xml::attribute(objectData, "CameraFlagMode"))
        cameraMask = xml::toInt(text);
    // A vector whose child is missing stays (0, 0, 0), the scale included.
    OptionVec3 position(0, 0, 0), rotation(0, 0, 0), scale(0, 0, 0);
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // When an element occurs more than once, the last one counts.
        if (is(child, "Position3D"))
            position = vector3(child);
        else if (is(child, "Rotation3D"))
            rotation = vector3(child);
        else if (is(child, "Scale3D"))
            scale = vector3(child);
    }
    // All three vectors are written even when the layout gave none, so a reader of the table finds
    // zeros rather than missing fields.
    return CreateNode3DOptionsTable(*builder, nodeOptions, &position, &rotation, &scale, cameraMask);
}

// The six sky-box images, in the order left, right, up, down, forward, back.
constexpr std::array<const char*, 6> kSkyBoxImages = {"LeftImage", "RightImage",   "UpImage",
                                                      "DownImage", "ForwardImage", "BackImage"};

using SkyBoxOffsets = std::array<flatbuffers::Offset<ResourceDataTable>, 6>;

// Returns six offsets in the order of kSkyBoxImages, whatever the order of the elements in the
// layout. An image that is not named is still written, as a default resource, so the callers can
// pass on all six without checks.
SkyBoxOffsets writeSkyBox(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    std::array<xml::Resource, 6> images;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        for (size_t i = 0; i < kSkyBoxImages.size(); ++i) {
            if (is(child, kSkyBoxImages[i])) {
                xml::Resource& image = images[i];
                // Starts afresh, so a repeated element replaces the earlier one completely instead
                // of mixing its attributes with the old ones.
                image = xml::Resource();
                if (const char* path = xml::attribute(child, "Path"))
                    image.path = path;
                if (const char* plist = xml::attribute(child, "Plist"))
                    image.plist = plist;
                if (const char* type = xml::attribute(child, "Type"))
                    image.type = GameNode3DReader::getResourceType(type);
            }
        }
    }
    SkyBoxOffsets offsets;
    // Runs as its own pass after the parsing, so each slot is written exactly once even if an
    // element was repeated.
    for (size_t i = 0; i < images.size(); ++i)
        offsets[i] = xml::writeResource(builder, images[i]);
    return offsets;
}

// The path a resource names, copied out and charged to the document's budget (entries may share
// one long path); empty when there is none or the charge is refused.
std::string pathOf(const ResourceDataTable* image) {
    return image ? layoutString(image->path()) : std::string();
}

// A sky-box brush of six image files, or null when one is missing, lies outside the resource
// folders, or the cube cannot be made.
engine::CameraBackgroundSkyBoxBrush* skyBoxBrush(const std::array<const ResourceDataTable*, 6>& images) {
    // The order of the paths is that of kSkyBoxImages, and the brush's create receives them in the
    // same order. The loop ends at the first image that fails, so the paths after it are neither
    // copied nor charged.
    std::array<std::string, 6> paths;
    for (size_t i = 0; i < images.size(); ++i) {
        paths[i] = pathOf(images[i]);
        if (!layoutFileExists("SkyBox", paths[i]))
            return nullptr;
    }
    return engine::CameraBackgroundSkyBoxBrush::create(paths[0], paths[1], paths[2], paths[3], paths[4],
                                                       paths[5]);
}

// Set by GameNode3DReader and read by UserCameraReader. There is one for the whole process, so
// building another game node replaces it.
engine::CameraBackgroundBrush* g_sceneBrush = nullptr;  // retained

}  // namespace

// Turns "LIGHT0" to "LIGHT12" into a single bit: "LIGHT3" gives 8. The match is exact, so "light3"
// and "LIGHT13" give -1, which the callers take as a sign to keep the value they have.
int lightFlagValue(const std::string& text) {
    for (int n = 0; n <= 12; ++n) {
        if (text == "LIGHT" + std::to_string(n))
            return 1 << n;
    }
    return -1;
}

// Registers a creation function for each of the five readers under its class name.
void register3DLayoutReaders() {
    engine::ObjectFactory* factory = engine::ObjectFactory::getInstance();
    using Entry = engine::ObjectFactory::TypeEntry;
    factory->registerType(Entry("Node3DReader", &Node3DReader::factoryInstance));
    factory->registerType(Entry("Sprite3DReader", &Sprite3DReader::factoryInstance));
    factory->registerType(Entry("UserCameraReader", &UserCameraReader::factoryInstance));
    factory->registerType(Entry("GameNode3DReader", &GameNode3DReader::factoryInstance));
    factory->registerType(Entry("Light3DReader", &Light3DReader::factoryInstance));
}

// ---- Node3DReader ----------------------------------------------------------------------------

flatbuffers::Offset<flatbuffers::Table> Node3DReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    return untypedOffset(build3DOptions(objectData, builder));
}

// Applies the 3D transform and camera mask first and the common 2D options last. Where NodeReader
// sets the same property, its value is therefore the one that stays.
void Node3DReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<Node3DOptionsTable>(table);
    if (!node || !options)
        return;
    // A table can leave out a struct field, in which case the accessor gives null and the node
    // keeps its own value.
    if (const OptionVec3* position = options->position3D())
        node->setPosition3D(engine::Vec3(position->x(), position->y(), position->z()));
    if (const OptionVec3* rotation = options->rotation3D())
        node->setRotation3D(engine::Vec3(rotation->x(), rotation->y(), rotation->z()));
    if (const OptionVec3* scale = options->scale3D()) {
        node->setScaleX(scale->x());
        node->setScaleY(scale->y());
        node->setScaleZ(scale->z());
    }
    // The cast keeps the low 16 bits only: a stored mask of 65537 would arrive as 1.
    node->setCameraMask(static_cast<uint16_t>(options->cameraMask()), true);
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, asTable(options->nodeOptions()));
}

engine::Node* Node3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::Node* node = engine::Node::create();
    if (node)
        setPropsWithFlatBuffers(node, options);
    return node;
}

// ---- Sprite3DReader --------------------------------------------------------------------------

flatbuffers::Offset<flatbuffers::Table> Sprite3DReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto node3DOptions = build3DOptions(objectData, builder);
    bool runAction = false, isFlipped = false;
    // 0 means that no flag was named; setPropsWithFlatBuffers turns it into mask 1.
    int lightFlag = 0;
    for (const tinyxml2::XMLAttribute* at = objectData ? objectData->FirstAttribute() : nullptr; at;
         at = at->Next()) {
        const std::string key = at->Name();
        if (key == "RunAction3D") {
            runAction = xml::flag(at->Value());
        } else if (key == "IsFlipped") {
            isFlipped = xml::flag(at->Value());
        } else if (key == "LightFlag") {
            const int value = lightFlagValue(at->Value());
            // An unknown flag name leaves the previous value in place.
            if (value >= 0)
                lightFlag = value;
        }
    }
    xml::Resource file;
    if (const tinyxml2::XMLElement* fileData = xml::child(objectData, "FileData")) {
        if (const char* path = xml::attribute(fileData, "Path"))
            file.path = path;
        if (const char* type = xml::attribute(fileData, "Type")) {
            const std::string text = type;
            // Resource types are numbered differently here than in getResourceType: "Normal" is 1
            // and "Default" is 0, and other text keeps the default of the resource.
            if (text == "Normal")
                file.type = 1;
            else if (text == "Default")
                file.type = 0;
        }
    }
    // Written before the options table is started, for the same nesting rule as the 3D options
    // above.
    auto fileOffset = xml::writeResource(builder, file, false);
    return untypedOffset(
        CreateSprite3DOptionsTable(*builder, node3DOptions, fileOffset, runAction, isFlipped, lightFlag));
}

// Does nothing for a node that is not a Sprite3D. The sprite's own settings come first and the
// shared 3D options last.
void Sprite3DReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* sprite = dynamic_cast<engine::Sprite3D*>(node);
    const auto* options = optionsAs<Sprite3DOptionsTable>(table);
    if (!sprite || !options)
        return;
    // Copying the path charges the document's budget, so it is done only when an animation is
    // wanted.
    const std::string path = options->runAction() ? pathOf(options->fileData()) : std::string();
    if (options->runAction() && layoutFileExists("Sprite3DReader", path)) {
        // The file's first animation, repeated forever; a file without one runs nothing.
        if (engine::Animation3D* animation = engine::Animation3D::create(path)) {
            if (engine::Animate3D* animate = engine::Animate3D::create(animation))
                sprite->runAction(engine::RepeatForever::create(animate));
        }
    }
    const Node3DOptionsTable* node3D = options->node3DOptions();
    if (const NodeOptionsTable* common = node3D ? node3D->nodeOptions() : nullptr) {
        // White and full alpha are the defaults of the table, and they are taken to mean that
        // nothing was set. Only a different value is passed on: an alpha of 200 changes the
        // opacity, while 255 leaves the sprite as it is.
        if (const OptionColor* color = common->color()) {
            if (color->a() != 255)
                sprite->setOpacity(color->a());
            if (color->r() != 255 || color->g() != 255 || color->b() != 255)
                sprite->setColor(engine::Color3B(color->r(), color->g(), color->b()));
        }
    }
    // Culling the front faces leaves the back faces visible, which is how the flip is done.
    if (options->isFlipped()) {
        sprite->setCullFaceEnabled(true);
        sprite->setCullFace(GL_FRONT);
    }
    const int lightFlag = options->lightFlag();
    // Values up to 1, including the 0 of a layout without a flag, become mask 1 and so select
    // LIGHT0. "LIGHT2", stored as 4, is used as it stands and selects only that light.
    sprite->setLightMask(lightFlag <= 1 ? 1u : static_cast<unsigned int>(lightFlag));
    Node3DReader::getInstance()->setPropsWithFlatBuffers(sprite, asTable(node3D));
}

engine::Node* Sprite3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = optionsAs<Sprite3DOptionsTable>(table);
    engine::Sprite3D* sprite = engine::Sprite3D::create();
    if (!sprite)
        return nullptr;
    const std::string path = options ? pathOf(options->fileData()) : std::string();
    // A missing or unreadable model, or one outside the resource folders, leaves an empty model
    // node with the options applied.
    if (layoutFileExists("Sprite3DReader", path))
        sprite->initWithFile(path);
    // Comes after the model is loaded, so that the options are applied to the finished sprite and
    // not to an empty one.
    setPropsWithFlatBuffers(sprite, table);
    return sprite;
}

// ---- UserCameraReader ------------------------------------------------------------------------

flatbuffers::Offset<flatbuffers::Table> UserCameraReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto node3DOptions = build3DOptions(objectData, builder);
    // The same three defaults appear in createNodeWithFlatBuffers for a null table, so the two
    // places have to be changed together.
    float fov = 60, nearClip = 1, farClip = 1000;
    int cameraFlag = 0;
    bool skyBoxEnabled = false, skyBoxValid = true;
    for (const tinyxml2::XMLAttribute* at = objectData ? objectData->FirstAttribute() : nullptr; at;
         at = at->Next()) {
        const std::string key = at->Name();
        const std::string value = at->Value();
        if (key == "Fov") {
            fov = xml::toFloat(at->Value());
        } else if (key == "UserCameraFlagMode") {
            // A mode counts only while no flag is set; a non-zero "CameraFlagData" always wins.
            if (cameraFlag == 0) {
                if (value == "DEFAULT")
                    cameraFlag = 1;
                else if (value == "USER1")
                    cameraFlag = 2;
                else if (value == "USER2")
                    cameraFlag = 4;
                else if (value == "USER3")
                    cameraFlag = 8;
                else if (value == "USER4")
                    cameraFlag = 16;
            }
        } else if (key == "CameraFlagData") {
            // Attribute order makes no difference to a non-zero value. With "CameraFlagData" 3 and
            // mode USER2 the result is 3 either way round; with 0 the mode's 4 stands.
            if (const int data = xml::toInt(at->Value()))
                cameraFlag = data;
        } else if (key == "SkyBoxEnabled") {
            skyBoxEnabled = xml::flag(at->Value());
        } else if (key == "SkyBoxValid") {
            skyBoxValid = xml::flag(at->Value());
        }
    }
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // The element sets both distances at once, X as near and Y as far, so the defaults 1 and
        // 1000 hold only for a layout without it.
        if (is(child, "ClipPlane")) {
            nearClip = xml::toFloat(xml::attribute(child, "X"));
            farClip = xml::toFloat(xml::attribute(child, "Y"));
        }
    }
    // The images are written even when the sky box is off. The stored switch needs both
    // attributes, but SkyBoxValid starts as true, so leaving it out does not turn the sky box off.
    const SkyBoxOffsets images = writeSkyBox(objectData, builder);
    return untypedOffset(CreateUserCameraOptionsTable(*builder, node3DOptions, fov, nearClip, farClip,
                                                      cameraFlag, skyBoxEnabled && skyBoxValid, images[0],
                                                      images[1], images[2], images[3], images[4], images[5]));
}

// Chooses the background in order: the camera's own sky box, then the scene's brush, and failing
// both the camera keeps the background it has. A sky box that is enabled but cannot be built also
// falls through to the scene's brush.
void UserCameraReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* camera = dynamic_cast<engine::Camera*>(node);
    const auto* options = optionsAs<UserCameraOptionsTable>(table);
    if (!camera || !options)
        return;
    camera->setCameraFlag(static_cast<uint16_t>(options->cameraFlag()));
    Node3DReader::getInstance()->setPropsWithFlatBuffers(camera, asTable(options->node3DOptions()));
    engine::CameraBackgroundSkyBoxBrush* brush = nullptr;
    if (options->skyBoxEnabled()) {
        brush = skyBoxBrush({options->leftFileData(), options->rightFileData(), options->upFileData(),
                             options->downFileData(), options->forwardFileData(), options->backFileData()});
        if (brush) {
            camera->setBackgroundBrush(brush);
            // Leaves at once, or the scene's brush would replace the one just set.
            return;
        }
    }
    if (engine::CameraBackgroundBrush* sceneBrush = GameNode3DReader::getSceneBrushInstance())
        camera->setBackgroundBrush(sceneBrush);
}

// The projection is fixed here, at creation. setPropsWithFlatBuffers does not touch field of view
// or clip distances, so applying a table to an existing camera leaves its projection unchanged.
engine::Node* UserCameraReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = optionsAs<UserCameraOptionsTable>(table);
    const float fov = options ? options->fov() : 60.0f;
    const float nearClip = options ? options->nearClip() : 1.0f;
    const float farClip = options ? options->farClip() : 1000.0f;
    const engine::Size& win = engine::Director::getInstance()->getWinSize();
    // Avoids dividing by zero while the window has no height; the view is then treated as square.
    const float aspect = win.height != 0 ? win.width / win.height : 1.0f;
    engine::Camera* camera = engine::Camera::createPerspective(fov, aspect, nearClip, farClip);
    if (!camera)
        return nullptr;
    setPropsWithFlatBuffers(camera, table);
    return camera;
}

// ---- GameNode3DReader ------------------------------------------------------------------------

int GameNode3DReader::getResourceType(const std::string& text) {
    // Both known names give 0 and any other text gives 1. writeSkyBox uses this for the images,
    // while Sprite3DReader has its own numbering.
    return text == "Normal" || text == "Default" ? 0 : 1;
}

// Hands out the pointer without adding a reference. It is null when no game node has set a sky
// box, or after releaseSceneBrush.
engine::CameraBackgroundBrush* GameNode3DReader::getSceneBrushInstance() {
    return g_sceneBrush;
}

void GameNode3DReader::releaseSceneBrush() {
    if (g_sceneBrush)
        g_sceneBrush->release();
    // Cleared so that a second call does nothing and later cameras see no brush instead of a dead
    // pointer.
    g_sceneBrush = nullptr;
}

flatbuffers::Offset<flatbuffers::Table> GameNode3DReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    std::string name, customProperty, frameEvent;
    bool useDefaultLight = false, skyBoxEnabled = false, skyBoxValid = true;
    int skyBoxMask = 1;
    for (const tinyxml2::XMLAttribute* at = objectData ? objectData->FirstAttribute() : nullptr; at;
         at = at->Next()) {
        const std::string key = at->Name();
        // Keys are compared exactly, case included; note that "skyBoxMask" starts with a small
        // letter, unlike the others.
        if (key == "Name")
            name = at->Value();
        else if (key == "UseDefaultLight")
            useDefaultLight = xml::flag(at->Value());
        else if (key == "SkyBoxEnabled")
            skyBoxEnabled = xml::flag(at->Value());
        else if (key == "SkyBoxValid")
            skyBoxValid = xml::flag(at->Value());
        else if (key == "skyBoxMask")
            skyBoxMask = xml::toInt(at->Value());
        else if (key == "UserData")
            customProperty = at->Value();
        else if (key == "FrameEvent")
            frameEvent = at->Value();
    }
    // The images and strings are all finished here, before the table that refers to them is
    // started.
    const SkyBoxOffsets images = writeSkyBox(objectData, builder);
    auto nameOffset = builder->CreateString(name);
    auto frameEventOffset = builder->CreateString(frameEvent);
    auto customOffset = builder->CreateString(customProperty);
    return untypedOffset(CreateGameNode3DOptionsTable(
        *builder, nameOffset, skyBoxMask, skyBoxEnabled && skyBoxValid, images[0], images[1], images[2],
        images[3], images[4], images[5], frameEventOffset, customOffset, useDefaultLight));
}

void GameNode3DReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<GameNode3DOptionsTable>(table);
    if (!node || !options)
        return;
    // The name and the custom property are copied out charged: every entry may name one long text.
    node->setName(layoutString(options->name()));
    // Runs even when this node has no sky box, so that its cameras do not pick up the brush of a
    // scene built earlier.
    releaseSceneBrush();
    if (options->skyBoxEnabled()) {
        g_sceneBrush =
            skyBoxBrush({options->leftFileData(), options->rightFileData(), options->upFileData(),
                         options->downFileData(), options->forwardFileData(), options->backFileData()});
        // Held by a counted reference: the brush must outlive the frame until cameras take it.
        if (g_sceneBrush)
            g_sceneBrush->retain();
    }
    ComExtensionData* extension = ComExtensionData::create();
    if (!extension)
        return;
    extension->setCustomProperty(layoutString(options->customProperty()));
    // Any component already stored under this name is taken off first, so applying a table twice
    // leaves one extension holding the newer text.
    if (node->getComponent(ComExtensionData::kComponentName))
        node->removeComponent(ComExtensionData::kComponentName);
    node->addComponent(extension);
}

engine::Node* GameNode3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::Node* node = engine::Node::create();
    if (node)
        setPropsWithFlatBuffers(node, options);
    return node;
}

// ---- Light3DReader ---------------------------------------------------------------------------

flatbuffers::Offset<flatbuffers::Table> Light3DReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    auto node3DOptions = build3DOptions(objectData, builder);
    // Type 0 is the directional light, which is what a layout without a known type name gets.
    int type = 0, flag = 0;
    float intensity = 1.0f, range = 5.0f, outerAngle = 30.0f;
    bool enabled = true;
    for (const tinyxml2::XMLAttribute* at = objectData ? objectData->FirstAttribute() : nullptr; at;
         at = at->Next()) {
        const std::string key = at->Name();
        const std::string value = at->Value();
        if (key == "Type") {
            const char* const names[] = {"DIRECTIONAL", "POINT", "SPOT", "AMBIENT"};
            // The position in the list is the number stored, so the order must match the cases in
            // createNodeWithFlatBuffers: "SPOT" is stored as 2. An unknown name keeps the earlier
            // value.
            for (int i = 0; i < 4; ++i) {
                if (value == names[i])
                    type = i;
            }
        } else if (key == "Flag") {
            const int bit = lightFlagValue(value);
            if (bit >= 0)
                flag = bit;
        } else if (key == "Intensity") {
            intensity = xml::toFloat(at->Value());
        } else if (key == "Range") {
            range = xml::toFloat(at->Value());
        } else if (key == "OuterAngle") {
            outerAngle = xml::toFloat(at->Value());
        } else if (key == "Enable") {
            enabled = xml::flag(at->Value());
        }
    }
    return untypedOffset(CreateLight3DOptionsTable(*builder, node3DOptions, enabled, type, flag, intensity,
                                                   range, outerAngle));
}

// Applies only the shared node options. Type, colour, range and the other light settings are used
// once, in createNodeWithFlatBuffers, so calling this on an existing node does not alter its
// light.
void Light3DReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = optionsAs<Light3DOptionsTable>(table);
    if (!node || !options)
        return;
    Node3DReader::getInstance()->setPropsWithFlatBuffers(node, asTable(options->node3DOptions()));
}

// The result is a plain node with the light as its child. The layout's position and rotation go to
// the outer node and reach the light through the parent transform, while the light itself stays at
// the local origin.
engine::Node* Light3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = optionsAs<Light3DOptionsTable>(table);
    engine::Node* node = engine::Node::create();
    if (!node)
        return nullptr;
    const int type = options ? options->type() : 0;
    const float range = options ? options->range() : 0.0f;
    const engine::Color3B white(255, 255, 255);
    engine::BaseLight* light = nullptr;
    switch (type) {
        case 0:
            // The light is turned so that it shines along the outer node's +z axis; rotating that
            // node then aims it. The spot light below is set up the same way.
            light = engine::DirectionLight::create(engine::Vec3(0, 0, 1), white);
            break;
        case 1:
            light = engine::PointLight::create(engine::Vec3(0, 0, 0), white, range);
            break;
        case 2: {
            // The stored angle is the full cone in degrees; the light takes half of it in radians.
            const float outer = (options ? options->outerAngle() : 0.0f) * 0.5f * 0.017453292f;
            // The default of 30 degrees is halved to 15, which is about 0.262 radians. The inner
            // angle is 0, so its cosine is 1.
            light = engine::SpotLight::create(engine::Vec3(0, 0, 1), engine::Vec3(0, 0, 0), white, 0.0f,
                                              outer, range);
            break;
        }
        case 3:
            light = engine::AmbientLight::create(white);
            break;
        // A type outside 0 to 3 creates no light, and the node is returned without a child.
        default:
            break;
    }
    if (light) {
        // With a null table the light is still added, but at intensity 0 and disabled.
        light->setIntensity(options ? options->intensity() : 0.0f);
        light->setEnabled(options && options->enabled());
        light->setLightFlag(static_cast<engine::LightFlag>(options ? options->flag() : 0));
        node->addChild(light);
    }
    // Runs for every type, so a node that got no light still receives its name, transform and
    // other shared options.
    setPropsWithFlatBuffers(node, table);
    return node;
}

}  // namespace authoring
