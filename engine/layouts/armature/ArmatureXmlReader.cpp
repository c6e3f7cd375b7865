// The XML form of armature data files: y grows downwards and angles are in degrees, and a child
// bone's keyframes are stored in the armature's space, so each is made relative to its parent.
#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/armature/DataReaderHelper.h"
#include "engine/layouts/armature/ReaderSupport.h"
#include "engine/layouts/armature/TransformHelp.h"

namespace authoring {

namespace {

using tinyxml2::XMLElement;

// Pi divided by 180, so an angle of 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;

// The attribute names that differ between tool versions. The pointers refer to string literals, so
// a copy stays valid for the whole run.
struct Names {
    const char* x;
    const char* y;
    const char* pivotX;
    const char* pivotY;
};

// Relies on toolVersion having been set from the root element, which addDataFromXml does before it
// decodes any section.
Names namesFor(const DataInfo& info) {
    if (info.toolVersion >= 2.0f)
        return {"engine_x", "engine_y", "engine_pX", "engine_pY"};
    return {"x", "y", "pX", "pY"};
}

// Leaves easing at the caller's value when "twE" is missing or is no integer. "NaN" is tested
// first because the integer query would reject it and the old value would stay instead of 0. A
// stored 2 becomes 3, and other integers pass through unchanged.
void readEasing(const XMLElement* element, int& easing) {
    const char* text = element->Attribute("twE");
    if (!text)
        return;
    if (std::strcmp(text, "NaN") == 0) {
        easing = 0;
        return;
    }
    int value = 0;
    if (element->QueryIntAttribute("twE", &value) == tinyxml2::XML_SUCCESS)
        easing = value == 2 ? 3 : value;
}

// A mode other than 3, 5 and 8 is no error and gets the default pair. decodeFrame calls this only
// when "bd" can be read, so a frame without it keeps the blend that FrameData starts with.
BlendFunc blendFor(int mode) {
    switch (mode) {
        case 3:
            return {0x306, 0x303};
        case 5:
            return {1, 0x301};
        case 8:
            return {0x302, 1};
        default:
            return {1, 0x303};
    }
}

// Returns a new reference that the caller must release, or null when the armature has no name. A
// nameless bone is skipped with its displays, and the other bones are still read.
ArmatureData* decodeArmature(const XMLElement* element) {
    const char* name = element->Attribute("name");
    if (!name) {
        engine::engineLog("Armature: an armature without a name is refused");
        return nullptr;
    }
    ArmatureData* armature = ArmatureData::create();
    armature->name = name;
    for (const XMLElement* boneElement = element->FirstChildElement("b"); boneElement;
         boneElement = boneElement->NextSiblingElement("b")) {
        const char* boneName = boneElement->Attribute("name");
        if (!boneName) {
            engine::engineLog("Armature: a bone without a name in %s is refused",
                              engine::printableName(name).c_str());
            continue;
        }
        BoneData* bone = BoneData::create();
        bone->name = boneName;
        // Without a "parent" the name stays empty, which decodeMovement takes to mean that the
        // bone's keyframes need no conversion.
        if (const char* parent = boneElement->Attribute("parent"))
            bone->parentName = parent;
        boneElement->QueryIntAttribute("z", &bone->zOrder);
        for (const XMLElement* displayElement = boneElement->FirstChildElement("d"); displayElement;
             displayElement = displayElement->NextSiblingElement("d")) {
            int isArmature = 0;
            displayElement->QueryIntAttribute("isArmature", &isArmature);
            // The two kinds of display are unrelated pointer types to the conditional operator, so
            // both are cast to the common base.
            DisplayData* display = isArmature != 0 ? static_cast<DisplayData*>(ArmatureDisplayData::create())
                                                   : static_cast<DisplayData*>(SpriteDisplayData::create());
            if (const char* displayName = displayElement->Attribute("name"))
                display->displayName = displayName;
            bone->addDisplayData(display);
            // The local reference is given up once the bone has the display. The same
            // add-then-release pairing is used for bones, frames, tracks and movements; leaving
            // out a release would leak the object.
            display->release();
        }
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

// Builds one keyframe, which the caller must release. Attributes that are missing or unreadable
// leave the matching field at its FrameData default, because the tinyxml2 queries write only on
// success. parentFrame may be null, and the values then stay as they are stored.
FrameData* decodeFrame(const XMLElement* element, const XMLElement* parentFrame, const DataInfo& info) {
    const Names names = namesFor(info);
    FrameData* frame = FrameData::create();
    if (const char* text = element->Attribute("mov"))
        frame->movementName = text;
    if (const char* text = element->Attribute("evt"))
        frame->eventName = text;
    if (const char* text = element->Attribute("sd"))
        frame->soundName = text;
    if (const char* text = element->Attribute("sdE"))
        frame->soundEffectName = text;
    element->QueryBoolAttribute("tweenFrame", &frame->tweenFrame);
    float value = 0.0f;
    if (element->QueryFloatAttribute(names.x, &value) == tinyxml2::XML_SUCCESS)
        frame->x = value * reading::kPositionReadScale;
    // The sign changes because y grows downwards in the file: with a read scale of 1, y="30" would
    // become -30.
    if (element->QueryFloatAttribute(names.y, &value) == tinyxml2::XML_SUCCESS)
        frame->y = -value * reading::kPositionReadScale;
    element->QueryFloatAttribute("cX", &frame->scaleX);
    element->QueryFloatAttribute("cY", &frame->scaleY);
    if (element->QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS)
        frame->skewX = value * kDegreesToRadians;
    // Skew around y takes the opposite sign to kX, in step with the flipped axis: kY="90" gives
    // about -1.5708, while kX="90" gives about +1.5708.
    if (element->QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS)
        frame->skewY = value * -kDegreesToRadians;
    element->QueryIntAttribute("dr", &frame->duration);
    element->QueryIntAttribute("dI", &frame->displayIndex);
    element->QueryIntAttribute("z", &frame->zOrder);
    element->QueryFloatAttribute("twR", &frame->tweenRotate);
    int blend = 0;
    if (element->QueryIntAttribute("bd", &blend) == tinyxml2::XML_SUCCESS)
        frame->blendFunc = blendFor(blend);

    if (const XMLElement* colour = element->FirstChildElement("colorTransform")) {
        auto component = [colour](const char* base, const char* multiplier) {
            int baseValue = 100;
            int multiplierValue = 0;
            colour->QueryIntAttribute(base, &baseValue);
            colour->QueryIntAttribute(multiplier, &multiplierValue);
            // The multiplier is a percentage, brought to the 0 to 255 range by 2.55, and the base
            // is added on top. With aM="50" and a="10" the sum is about 137.5 before colourChannel
            // turns it into a channel value.
            return reading::colourChannel(multiplierValue * 2.55 + baseValue);
        };
        frame->a = component("a", "aM");
        frame->r = component("r", "rM");
        frame->g = component("g", "gM");
        frame->b = component("b", "bM");
        frame->hasColorInfo = true;
    }
    readEasing(element, frame->tweenEasing);

    // This has to follow the reading of the frame's own position and skew, since
    // transformFromParent rewrites the frame in place. The parent is read from its raw XML element
    // and not from a decoded FrameData, which would already be relative to its own parent. Its y
    // and kY get the same sign change as the frame's, so both are in one orientation.
    if (parentFrame) {
        BaseData parent;
        if (parentFrame->QueryFloatAttribute(names.x, &value) == tinyxml2::XML_SUCCESS)
            parent.x = value;
        if (parentFrame->QueryFloatAttribute(names.y, &value) == tinyxml2::XML_SUCCESS)
            parent.y = -value;
        if (parentFrame->QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS)
            parent.skewX = value * kDegreesToRadians;
        if (parentFrame->QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS)
            parent.skewY = value * -kDegreesToRadians;
        transformFromParent(*frame, parent);
    }
    return frame;
}

// Builds one bone's track, which the caller must release. The element must have a "name", which
// decodeMovement has checked, because it is assigned to the track without a test. parentTrack is
// null for a bone without a parent or whose parent has no track in this movement.
MovementBoneData* decodeMovementBone(const XMLElement* element, const XMLElement* parentTrack,
                                     const DataInfo& info) {
    MovementBoneData* track = MovementBoneData::create();
    element->QueryFloatAttribute("sc", &track->scale);
    // A positive delay is stored one lower than in the file, so dl="1" becomes 0; a delay of 0
    // stays 0.
    if (element->QueryFloatAttribute("dl", &track->delay) == tinyxml2::XML_SUCCESS && track->delay > 0.0f)
        track->delay -= 1.0f;
    track->name = element->Attribute("name");

    // The parent's keyframes are gathered once so that the loop below can step through them by
    // index, beside the child's frames.
    std::vector<const XMLElement*> parentFrames;
    if (parentTrack)
        for (const XMLElement* f = parentTrack->FirstChildElement("f"); f; f = f->NextSiblingElement("f"))
            parentFrames.push_back(f);
    size_t cursor = 0;
    const XMLElement* chosen = nullptr;
    long long parentStart = 0;
    long long parentLength = 0;

    long long total = 0;
    for (const XMLElement* f = element->FirstChildElement("f"); f; f = f->NextSiblingElement("f")) {
        // Finds the parent keyframe whose span, from parentStart up to but not including
        // parentStart + parentLength, holds the child's start. With parent durations 5 and 10, a
        // child frame at 0 uses the first; one at 5 moves on to the second, which covers 5 to 14,
        // and one at 12 stays there. The cursor only moves forward, and once the parent's frames
        // run out the last one stays chosen. A parent track without frames leaves chosen null.
        while (cursor < parentFrames.size() &&
               (!chosen || total < parentStart || total >= parentStart + parentLength)) {
            chosen = parentFrames[cursor++];
            parentStart += parentLength;
            int length = 0;
            if (chosen->QueryIntAttribute("dr", &length) == tinyxml2::XML_SUCCESS)
                parentLength = length;
        }
        FrameData* frame = decodeFrame(f, chosen, info);
        // The index is the sum of the durations before this frame, so durations 5, 10 and 3 place
        // the frames at 0, 5 and 15.
        frame->frameIndex = static_cast<int>(total);
        // The sum is made in 64 bits and then held within kMaxFrames either way, so an extreme
        // "dr" or a very long list cannot make the running total grow without bound.
        total = std::clamp(total + frame->duration, -reading::kMaxFrames, reading::kMaxFrames);
        track->duration = static_cast<float>(total);
        track->addFrameData(frame);
        frame->release();
    }
    // Both calls work on the finished list of keyframes, so they come after the loop. The closing
    // frame is appended second and takes no part in the rotation pass.
    reading::fixRotation(track);
    reading::appendClosingFrame(track);
    return track;
}

// Returns a new reference, or null for a movement without a name. The armature is only read, to
// check that each track's bone exists and to learn its parent; a bad track is logged and skipped
// without losing the rest of the movement.
MovementData* decodeMovement(const XMLElement* element, const ArmatureData* armature, const DataInfo& info) {
    const char* name = element->Attribute("name");
    if (!name) {
        engine::engineLog("Armature: a movement without a name in %s is refused",
                          engine::printableName(armature->name).c_str());
        return nullptr;
    }
    MovementData* movement = MovementData::create();
    movement->name = name;
    element->QueryIntAttribute("dr", &movement->duration);
    element->QueryIntAttribute("to", &movement->durationTo);
    element->QueryIntAttribute("drTW", &movement->durationTween);
    int loop = 0;
    // Any number other than 0 means looping; without "lp" the default of MovementData stays.
    if (element->QueryIntAttribute("lp", &loop) == tinyxml2::XML_SUCCESS)
        movement->loop = loop != 0;
    readEasing(element, movement->tweenEasing);

    for (const XMLElement* trackElement = element->FirstChildElement("b"); trackElement;
         trackElement = trackElement->NextSiblingElement("b")) {
        const char* trackName = trackElement->Attribute("name");
        if (!trackName) {
            engine::engineLog("Armature: a track without a name in movement %s is refused",
                              engine::printableName(name).c_str());
            continue;
        }
        if (movement->getMovementBoneData(trackName))
            continue;  // the first track of a bone holds
        const BoneData* bone = armature->getBoneData(trackName);
        if (!bone) {
            engine::engineLog("Armature: movement %s drives bone %s that armature %s lacks",
                              engine::printableName(name).c_str(), engine::printableName(trackName).c_str(),
                              engine::printableName(armature->name).c_str());
            continue;
        }
        // The parent's track is looked up in the same movement, and may stand before or after the
        // child's in the file. The search takes the first track of that name, which agrees with
        // the rule that a bone's first track holds. If none is found, the child's keyframes keep
        // their stored values.
        const XMLElement* parentTrack = nullptr;
        if (!bone->parentName.empty()) {
            for (const XMLElement* candidate = element->FirstChildElement("b"); candidate;
                 candidate = candidate->NextSiblingElement("b")) {
                const char* candidateName = candidate->Attribute("name");
                if (candidateName && bone->parentName == candidateName) {
                    parentTrack = candidate;
                    break;
                }
            }
        }
        MovementBoneData* track = decodeMovementBone(trackElement, parentTrack, info);
        movement->addMovementBoneData(track);
        track->release();
    }
    return movement;
}

AnimationData* decodeAnimation(const XMLElement* element, const DataInfo& info) {
    const char* name = element->Attribute("name");
    if (!name) {
        engine::engineLog("Armature: an animation without a name is refused");
        return nullptr;
    }
    // An animation is tied to its armature by having the same name. The armature must be
    // registered by now, either from this document or from an earlier load, as its bones give the
    // parent names that the tracks need. The pointer is borrowed from the manager and is not
    // released here.
    const ArmatureData* armature = ArmatureDataManager::getInstance()->getArmatureData(name);
    if (!armature) {
        engine::engineLog("Armature: animation %s names no registered armature",
                          engine::printableName(name).c_str());
        return nullptr;
    }
    AnimationData* animation = AnimationData::create();
    animation->name = name;
    for (const XMLElement* movementElement = element->FirstChildElement("mov"); movementElement;
         movementElement = movementElement->NextSiblingElement("mov")) {
        // A refused movement comes back as null and is left out, while the movements around it are
        // still added.
        if (MovementData* movement = decodeMovement(movementElement, armature, info)) {
            animation->addMovement(movement);
            movement->release();
        }
    }
    return animation;
}

// Returns a new reference that the caller must release, or null when no usable pivot can be worked
// out.
TextureData* decodeTexture(const XMLElement* element, const DataInfo& info) {
    const Names names = namesFor(info);
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    element->QueryFloatAttribute(names.pivotX, &pivotX);
    element->QueryFloatAttribute(names.pivotY, &pivotY);
    element->QueryFloatAttribute("width", &width);
    element->QueryFloatAttribute("height", &height);

    TextureData* texture = TextureData::create();
    if (const char* name = element->Attribute("name"))
        texture->name = name;
    // The pivot is turned from pixels into a fraction of the size, with y measured from the
    // opposite edge. For a 200 by 100 texture with a pivot at 50, 25 this gives 0.25 and (100 -
    // 25) / 100 = 0.75.
    texture->pivotX = pivotX / width;
    texture->pivotY = (height - pivotY) / height;
    // A width or height that is missing stays 0, and the floating-point division above then gives
    // infinity or NaN instead of stopping the program. The test on the result catches both, so it
    // must stay after the divisions.
    if (!reading::pivotIsFinite(texture)) {
        engine::engineLog("Armature: sub-texture %s refused: it needs a width and a height",
                          engine::printableName(texture->name).c_str());
        texture->release();
        return nullptr;
    }
    for (const XMLElement* contourElement = element->FirstChildElement("con"); contourElement;
         contourElement = contourElement->NextSiblingElement("con")) {
        ContourData* contour = ContourData::create();
        for (const XMLElement* vertex = contourElement->FirstChildElement("con_vt"); vertex;
             vertex = vertex->NextSiblingElement("con_vt")) {
            // Contour points use plain "x" and "y" whatever the tool version, so namesFor is not
            // consulted here. Their y is negated to match the flipped axis; a missing coordinate
            // counts as 0.
            float x = 0.0f;
            float y = 0.0f;
            vertex->QueryFloatAttribute("x", &x);
            vertex->QueryFloatAttribute("y", &y);
            contour->addVertex(engine::Vec2(x, -y));
        }
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

}  // namespace

// Parses the whole text before registering anything, so a document that is not well formed adds no
// data. Element pointers and attribute text belong to the local document and die with it, so
// whatever is kept must be copied into the data objects.
void DataReaderHelper::addDataFromXml(const std::string& text, DataInfo& info) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        engine::engineLog("Armature: %s is no XML document", engine::printableName(info.filename).c_str());
        return;
    }
    const XMLElement* root = document.RootElement();
    if (!root)
        return;
    // Must come before the sections, since the version decides which attribute names the frames
    // and textures are read by. Without a readable "version", info keeps the value the caller gave
    // it.
    root->QueryFloatAttribute("version", &info.toolVersion);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();

    // Armatures are registered before the animations are decoded, because decodeAnimation looks
    // each one up in the manager. Sections are found by name, so their order in the file does not
    // matter; only the first section of each name is read.
    if (const XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (const XMLElement* element = armatures->FirstChildElement("armature"); element;
             element = element->NextSiblingElement("armature")) {
            if (ArmatureData* armature = decodeArmature(element)) {
                manager->addArmatureData(armature->name, armature, info.filename);
                armature->release();
            }
        }
    }
    if (const XMLElement* animations = root->FirstChildElement("animations")) {
        for (const XMLElement* element = animations->FirstChildElement("animation"); element;
             element = element->NextSiblingElement("animation")) {
            if (AnimationData* animation = decodeAnimation(element, info)) {
                manager->addAnimationData(animation->name, animation, info.filename);
                animation->release();
            }
        }
    }
    if (const XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (const XMLElement* element = atlas->FirstChildElement("SubTexture"); element;
             element = element->NextSiblingElement("SubTexture")) {
            if (TextureData* texture = decodeTexture(element, info)) {
                // Each item is filed under its own name together with info.filename, which ties it
                // to the file it came from. The local reference is dropped afterwards, as for
                // armatures and animations.
                manager->addTextureData(texture->name, texture, info.filename);
                texture->release();
            }
        }
    }
}

}  // namespace authoring
