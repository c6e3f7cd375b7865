// The binary form of armature data files: the JSON tree stored in an older binary layout
// document, every value as text. Some members are found by position; an object with fewer members
// than its positions need is refused with a log line.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/core/NumberParsing.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/armature/ArmatureBinaryDocument.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/armature/DataReaderHelper.h"
#include "engine/layouts/armature/ReaderSupport.h"

namespace authoring {

namespace {

// The document's tree, copied out once with limits: records can point at each other freely, so
// the copy stops at a fixed depth and node count instead of following a fan-out, and a record met
// a second time (a loop, or children shared between parents, which no tree has) refuses the whole
// document: the copy then costs at most one item per record of the file. Records may share one
// text of the pool, so each text copied is charged to the document's budget (layoutString): one
// long text named by every record stops the copy after a few of them.
struct Item {
    std::string key;
    std::string text;
    int kind = ArmatureBinaryDocument::kNull;
    std::vector<Item> children;

    // Linear search over the direct children; with duplicate keys the first one wins. The pointer
    // stays valid only while the children vector is not changed, which holds once copyTree() has
    // finished.
    const Item* find(const char* name) const {
        for (const Item& child : children)
            if (child.key == name)
                return &child;
        return nullptr;
    }
    // Null past the end, so positional lookups can test for a missing member instead of checking
    // the size first.
    const Item* at(size_t index) const { return index < children.size() ? &children[index] : nullptr; }
};

constexpr int kMaxDepth = 32;
constexpr size_t kMaxItems = 200000;

// An armature file read on its own: what a layout document may copy out of the files it reads.
constexpr engine::DocumentLimits kArmatureFileLimits{.maxDepth = 256,
                                                     .maxNodes = kMaxItems,
                                                     .maxBytes = 64u << 20,
                                                     .maxParticles = 0,
                                                     .bytesPerSourceByte = 8,
                                                     .baseBytes = 1u << 20};

// One instance is shared by the whole recursion. Setting refused ends the child loops at every
// level, so the copy unwinds at once; running out of budget only stops further children from being
// added.
struct CopyState {
    size_t budget = kMaxItems;
    std::unordered_set<size_t> seen;  // record offsets copied so far
    bool refused = false;
};

// Copies one record into item and then its children, depth first. After it returns, the caller
// must look at state.refused before using the tree, since a refused copy leaves a partly filled
// one.
void copyTree(const ArmatureBinaryDocument& document, const ArmatureBinaryNode& node, Item& item, int depth,
              CopyState& state) {
    // The offset is recorded before descending, so a child that points back to one of its
    // ancestors is caught on the second visit instead of recursing again.
    if (!state.seen.insert(node.recordOffset).second) {
        state.refused = true;
        return;
    }
    item.key = layoutString(document.getName(node));
    item.text = layoutString(document.getValue(node));
    item.kind = document.getType(node);
    // Tested after each record's texts are charged, so copying stops at the record that used up
    // the budget. This also sets refused, which is why addDataFromBinary() asks the budget before
    // it reads that flag.
    if (const engine::DocumentBudget* budget = engine::DocumentBudget::current();
        budget && budget->exhausted()) {
        state.refused = true;
        return;
    }
    // The root is at depth 0. An item at depth 32 keeps its key, text and kind but gets no
    // children, which bounds the recursion and the stack it uses.
    if (depth >= kMaxDepth ||
        (item.kind != ArmatureBinaryDocument::kObject && item.kind != ArmatureBinaryDocument::kArray))
        return;
    int count = document.getChildNum(node);
    for (int i = 0; i < count && state.budget > 0 && !state.refused; ++i) {
        ArmatureBinaryNode child;
        // Children have rising offsets, so once one lies outside the body the later ones would
        // too.
        if (!document.getChild(node, i, child))
            break;
        --state.budget;
        item.children.emplace_back();
        // The reference to back() holds during the call because the recursion grows only the
        // child's own vector. The next emplace_back() may move the items, but by then the
        // reference is no longer used.
        copyTree(document, child, item.children.back(), depth + 1, state);
    }
}

float toFloat(const std::string& text) {
    // Not finite or beyond float's range reads as 0: narrowing such a value is undefined.
    return engine::finiteFloatOr(engine::parseDoublePrefix(text.c_str()), 0.0f);
}

// Clamps before narrowing: where long has 64 bits, a parsed 3000000000 becomes 2147483647 instead
// of wrapping to a negative number.
int toInt(const std::string& text) {
    long value = engine::parseLongPrefix(text.c_str());
    return static_cast<int>(
        std::clamp<long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Like the other read helpers below, leaves target untouched when the key is absent, so the
// default set by the data class survives. A key that is present overwrites it, even with text that
// parses to 0.
void readFloat(const Item& item, const char* key, float& target) {
    if (const Item* found = item.find(key))
        target = toFloat(found->text);
}

void readInt(const Item& item, const char* key, int& target) {
    if (const Item* found = item.find(key))
        target = toInt(found->text);
}

void readBool(const Item& item, const char* key, bool& target) {
    // Only the exact text "1" is true; any other text under the key sets the target to false.
    if (const Item* found = item.find(key))
        target = found->text == "1";
}

void readString(const Item& item, const char* key, std::string& target) {
    if (const Item* found = item.find(key))
        target = found->text;
}

// The four values are stored as alpha, red, green, blue. A list of any other length leaves the
// node's colour as it was.
void readColour(BaseData& node, const Item& colour) {
    if (colour.children.size() != 4)
        return;
    node.a = reading::colourChannel(toInt(colour.children[0].text));
    node.r = reading::colourChannel(toInt(colour.children[1].text));
    node.g = reading::colourChannel(toInt(colour.children[2].text));
    node.b = reading::colourChannel(toInt(colour.children[3].text));
}

// Fills the fields that bones and frames share. Only the position is multiplied by the content
// scale (x "10" at scale 0.5 gives 5); skew and scale factors are taken as they are.
// info.dataVersion must already be set, because it selects how the colour is found.
void decodeNode(BaseData& node, const Item& item, const DataInfo& info) {
    if (const Item* x = item.find("x"))
        node.x = toFloat(x->text) * info.contentScale;
    if (const Item* y = item.find("y"))
        node.y = toFloat(y->text) * info.contentScale;
    readInt(item, "z", node.zOrder);
    readFloat(item, "kX", node.skewX);
    readFloat(item, "kY", node.skewY);
    readFloat(item, "cX", node.scaleX);
    readFloat(item, "cY", node.scaleY);
    if (info.dataVersion >= 1.1f) {
        if (const Item* colour = item.find("color")) {
            readColour(node, *colour);
            node.hasColorInfo = true;
        }
    } else if (const Item* first = item.at(0); first && !first->children.empty()) {
        readColour(node, *first);
        node.hasColorInfo = true;
    }
}

template <typename Visit>
void forEachElement(const Item& item, const char* key, Visit visit) {
    if (const Item* array = item.find(key))
        for (const Item& element : array->children)
            visit(element);
}

// Builds the display named by the type in second position, or returns null if that member is
// missing or a sprite has too few members. The caller owns the result and releases it after adding
// it to the bone.
DisplayData* decodeDisplay(const Item& item, const DataInfo& info) {
    const Item* typeItem = item.at(1);
    if (!typeItem || typeItem->key != "displayType") {
        engine::engineLog("Armature: a display without its type in %s is dropped",
                          engine::printableName(info.filename).c_str());
        return nullptr;
    }
    int type = toInt(typeItem->text);
    switch (type) {
        case CS_DISPLAY_SPRITE: {
            if (item.children.size() < 3) {
                engine::engineLog("Armature: a sprite display with %zu members in %s is dropped",
                                  item.children.size(), engine::printableName(info.filename).c_str());
                return nullptr;
            }
            SpriteDisplayData* display = SpriteDisplayData::create();
            display->displayName = item.children[0].text;
            // The skin is the first element of the third member. If that list is empty, skinData
            // keeps its defaults.
            if (const Item* skin = item.children[2].at(0)) {
                BaseData& data = display->skinData;
                if (const Item* x = skin->find("x"))
                    data.x = toFloat(x->text) * info.contentScale;
                if (const Item* y = skin->find("y"))
                    data.y = toFloat(y->text) * info.contentScale;
                readFloat(*skin, "cX", data.scaleX);
                readFloat(*skin, "cY", data.scaleY);
                readFloat(*skin, "kX", data.skewX);
                readFloat(*skin, "kY", data.skewY);
            }
            return display;
        }
        case CS_DISPLAY_ARMATURE: {
            ArmatureDisplayData* display = ArmatureDisplayData::create();
            display->displayName = item.children[0].text;
            return display;
        }
        case CS_DISPLAY_PARTICLE: {
            ParticleDisplayData* display = ParticleDisplayData::create();
            std::string plist;
            readString(item, "plist", plist);
            // A particle's plist is found by key, unlike the names above, and is stored relative
            // to the data file's folder, so the base path goes in front.
            display->displayName = info.baseFilePath + plist;
            return display;
        }
        // An unknown type is kept as a sprite display carrying the type number but no name, so the
        // bone's later displays keep their indexes.
        default: {
            SpriteDisplayData* display = SpriteDisplayData::create();
            display->displayType = type;
            return display;
        }
    }
}

// Members are taken by position: 1 is the data version, 2 the name, 3 the bones, hence the minimum
// of four. The version is also written to info before any bone is decoded, since decodeNode()
// reads it, and it stays there for the animations decoded afterwards.
ArmatureData* decodeArmature(const Item& item, DataInfo& info) {
    if (item.children.size() < 4) {
        engine::engineLog("Armature: an armature with %zu members in %s is refused", item.children.size(),
                          engine::printableName(info.filename).c_str());
        return nullptr;
    }
    ArmatureData* armature = ArmatureData::create();
    armature->dataVersion = toFloat(item.children[1].text);
    info.dataVersion = armature->dataVersion;
    armature->name = item.children[2].text;
    for (const Item& boneItem : item.children[3].children) {
        BoneData* bone = BoneData::create();
        decodeNode(*bone, boneItem, info);
        readString(boneItem, "name", bone->name);
        readString(boneItem, "parent", bone->parentName);
        forEachElement(boneItem, "display_data", [&](const Item& displayItem) {
            if (DisplayData* display = decodeDisplay(displayItem, info)) {
                bone->addDisplayData(display);
                // The decoder's reference is given up once the bone has the display; the bones,
                // tracks, movements and contours below follow the same add-then-release order.
                display->release();
            }
        });
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

FrameData* decodeFrame(const Item& item, const DataInfo& info) {
    FrameData* frame = FrameData::create();
    decodeNode(*frame, item, info);
    readInt(item, "twE", frame->tweenEasing);
    readInt(item, "dI", frame->displayIndex);
    if (const Item* source = item.find("bd_src"))
        frame->blendFunc.src = static_cast<unsigned int>(toInt(source->text));
    if (const Item* destination = item.find("bd_dst"))
        frame->blendFunc.dst = static_cast<unsigned int>(toInt(destination->text));
    readBool(item, "tweenFrame", frame->tweenFrame);
    readString(item, "evt", frame->eventName);
    // Data before 0.3 gives each frame a duration, later data a frame index. Only one of the two
    // keys is read; the other field keeps its default.
    if (info.dataVersion < 0.3f)
        readInt(item, "dr", frame->duration);
    else
        readInt(item, "fi", frame->frameIndex);
    frame->frameIndex = reading::frameIndexFromFile(frame->frameIndex);
    // A missing or empty list leaves the frame without easing parameters. Otherwise the array and
    // its count are set together, so the count always matches the allocation.
    if (const Item* params = item.find("twEP"); params && !params->children.empty()) {
        size_t count = params->children.size();
        frame->easingParams.reset(new float[count]);
        frame->easingParamCount = static_cast<int>(count);
        for (size_t i = 0; i < count; ++i)
            frame->easingParams[i] = toFloat(params->children[i].text);
    }
    return frame;
}

MovementBoneData* decodeMovementBone(const Item& item, const DataInfo& info) {
    MovementBoneData* track = MovementBoneData::create();
    readFloat(item, "dl", track->delay);
    readString(item, "name", track->name);
    forEachElement(item, "frame_data", [&](const Item& frameItem) {
        reading::addFrameFromFile(track, decodeFrame(frameItem, info), info);
    });
    // Runs after the last frame has been added, as it works on the track as a whole.
    reading::finishTrackFromFile(track, info);
    return track;
}

// Builds the whole tree of movements, tracks and frames from the inside out: each track is
// complete before its movement gets it, and each movement before the animation does. The caller
// releases the returned animation.
AnimationData* decodeAnimation(const Item& item, const DataInfo& info) {
    AnimationData* animation = AnimationData::create();
    readString(item, "name", animation->name);
    forEachElement(item, "mov_data", [&](const Item& movementItem) {
        MovementData* movement = MovementData::create();
        readString(movementItem, "name", movement->name);
        readInt(movementItem, "dr", movement->duration);
        readFloat(movementItem, "sc", movement->scale);
        readInt(movementItem, "to", movement->durationTo);
        readInt(movementItem, "drTW", movement->durationTween);
        readBool(movementItem, "lp", movement->loop);
        readInt(movementItem, "twE", movement->tweenEasing);
        forEachElement(movementItem, "mov_bone_data", [&](const Item& trackItem) {
            MovementBoneData* track = decodeMovementBone(trackItem, info);
            movement->addMovementBoneData(track);
            track->release();
        });
        animation->addMovement(movement);
        movement->release();
    });
    return animation;
}

TextureData* decodeTexture(const Item& item) {
    TextureData* texture = TextureData::create();
    readString(item, "name", texture->name);
    readFloat(item, "width", texture->width);
    readFloat(item, "height", texture->height);
    readFloat(item, "pX", texture->pivotX);
    readFloat(item, "pY", texture->pivotY);
    forEachElement(item, "contour_data", [&](const Item& contourItem) {
        ContourData* contour = ContourData::create();
        if (const Item* vertices = contourItem.find("vertex")) {
            // Vertices are added in reverse, so a stored list A, B, C becomes C, B, A in the
            // contour. A vertex with fewer than two values is skipped without dropping the others.
            for (auto it = vertices->children.rbegin(); it != vertices->children.rend(); ++it) {
                if (it->children.size() < 2) {
                    engine::engineLog("Armature: a contour vertex without x and y is skipped");
                    continue;
                }
                contour->addVertex(
                    engine::Vec2(toFloat(it->children[0].text), toFloat(it->children[1].text)));
            }
        }
        texture->addContourData(contour);
        contour->release();
    });
    return texture;
}

}  // namespace

// Works in two stages: the document is first copied into an Item tree under the limits, and only a
// complete, accepted tree is decoded and registered with the manager. A file refused during the
// copy therefore adds nothing.
void DataReaderHelper::addDataFromBinary(const uint8_t* bytes, size_t size, DataInfo& info) {
    ArmatureBinaryDocument document;
    ArmatureBinaryNode rootNode;
    if (!document.load(bytes, size) || !document.getRoot(rootNode) ||
        document.getType(rootNode) != ArmatureBinaryDocument::kObject) {
        engine::engineLog("Armature: %s holds no binary armature document",
                          engine::printableName(info.filename).c_str());
        return;
    }
    // The texts copied are charged to the layout that names this file, or to a budget of the
    // file's own: the body read (inflated, at most 64 MB) allows eight times its bytes.
    engine::DocumentScope scope("Armature", info.filename, kArmatureFileLimits);
    // Charged before the copy starts, because the body size decides how many bytes of text the
    // copy may take.
    if (!scope.budget().chargeSource(document.bodySize()))
        return;
    Item root;
    CopyState state;
    copyTree(document, rootNode, root, 0, state);
    // Comes before the refused test: an exhausted budget sets that flag as well, and the log line
    // below would then give the wrong reason.
    if (scope.budget().exhausted())
        return;  // the budget's line says why
    if (state.refused) {
        engine::engineLog("Armature: %s refused: its records loop or share children",
                          engine::printableName(info.filename).c_str());
        return;
    }

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    // Reset for each file, so a scale left in info by an earlier one does not carry over.
    info.contentScale = 1.0f;
    // Members are handled in file order, and info carries state between them: content_scale
    // affects only the members after it, and the version set by the last armature decoded applies
    // to the animations that follow.
    for (const Item& item : root.children) {
        if (item.key == "content_scale") {
            info.contentScale = toFloat(item.text);
        } else if (item.key == "armature_data") {
            for (const Item& element : item.children) {
                if (ArmatureData* armature = decodeArmature(element, info)) {
                    manager->addArmatureData(armature->name, armature, info.filename);
                    armature->release();
                }
            }
        } else if (item.key == "animation_data") {
            for (const Item& element : item.children) {
                AnimationData* animation = decodeAnimation(element, info);
                manager->addAnimationData(animation->name, animation, info.filename);
                animation->release();
            }
        } else if (item.key == "texture_data") {
            for (const Item& element : item.children) {
                TextureData* texture = decodeTexture(element);
                manager->addTextureData(texture->name, texture, info.filename);
                texture->release();
            }
        }
    }
    if (root.children.empty() || !manager->isAutoLoadSpriteSheets())
        return;
    // A second pass, so sprite sheets are loaded only after all the file's armatures, animations
    // and textures have been registered, wherever config_file_path stands in the file.
    for (const Item& item : root.children)
        if (item.key == "config_file_path")
            for (const Item& entry : item.children)
                reading::loadSpriteSheet(entry.text, info, false);
}

}  // namespace authoring
