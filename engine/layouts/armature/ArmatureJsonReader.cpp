// The JSON form of armature data files: values are used as stored (y up, radians). Every getter
// checks the value's type first, so a wrongly typed member reads as missing.
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/armature/DataReaderHelper.h"
#include "engine/layouts/armature/ReaderSupport.h"

namespace authoring {

namespace {

using Json = rapidjson::Value;

// Absent members, JSON nulls and parents that are no object all give null, so the getters need one
// check. The object test comes first because FindMember may only be called on objects. The result
// points into the document and lives no longer than it.
const Json* member(const Json& value, const char* key) {
    if (!value.IsObject())
        return nullptr;
    auto it = value.FindMember(key);
    if (it == value.MemberEnd() || it->value.IsNull())
        return nullptr;
    return &it->value;
}

float getFloat(const Json& value, const char* key, float fallback) {
    const Json* found = member(value, key);
    if (!found || !found->IsNumber())
        return fallback;
    return engine::finiteFloatOr(found->GetDouble(), fallback);
}

int getInt(const Json& value, const char* key, int fallback) {
    const Json* found = member(value, key);
    if (!found || !found->IsNumber())
        return fallback;
    if (found->IsInt())
        return found->GetInt();
    double number = found->GetDouble();
    if (!std::isfinite(number))
        return fallback;
    // Converting a double outside the range of int is undefined, hence the clamp before the cast
    // and the earlier test for non-finite values. 3000000000 becomes 2147483647, and 2.7 is cut to
    // 2.
    return static_cast<int>(std::clamp(number, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

bool getBool(const Json& value, const char* key, bool fallback) {
    const Json* found = member(value, key);
    if (!found)
        return fallback;
    return found->IsTrue();
}

std::string getString(const Json& value, const char* key) {
    const Json* found = member(value, key);
    return found && found->IsString() ? std::string(found->GetString(), found->GetStringLength())
                                      : std::string();
}

// The array under the key, or null.
const Json* getArray(const Json& value, const char* key) {
    const Json* found = member(value, key);
    return found && found->IsArray() ? found : nullptr;
}

// A missing array means no visits, and elements that are not objects are skipped, so the visitors
// can read members straight away.
template <typename Visit>
void forEachObject(const Json& value, const char* key, Visit visit) {
    if (const Json* array = getArray(value, key))
        for (const Json& element : array->GetArray())
            if (element.IsObject())
                visit(element);
}

// Fills the pose shared by bones and keyframes. Positions are multiplied by the file's content
// scale, so info must already hold it; skews and scales are taken unscaled. Without a colour
// object, hasColorInfo stays false and the channels keep their 255.
void decodeNode(BaseData& node, const Json& json, const DataInfo& info) {
    node.x = getFloat(json, "x", 0.0f) * reading::kPositionReadScale * info.contentScale;
    node.y = getFloat(json, "y", 0.0f) * reading::kPositionReadScale * info.contentScale;
    node.zOrder = getInt(json, "z", 0);
    node.skewX = getFloat(json, "kX", 0.0f);
    node.skewY = getFloat(json, "kY", 0.0f);
    node.scaleX = getFloat(json, "cX", 1.0f);
    node.scaleY = getFloat(json, "cY", 1.0f);

    const Json* colour = nullptr;
    if (info.dataVersion >= 1.1f)
        colour = member(json, "color");
    else if (json.IsArray() && !json.Empty())
        colour = &json[0];
    if (colour && colour->IsObject()) {
        node.a = reading::colourChannel(getInt(*colour, "a", 255));
        node.r = reading::colourChannel(getInt(*colour, "r", 255));
        node.g = reading::colourChannel(getInt(*colour, "g", 255));
        node.b = reading::colourChannel(getInt(*colour, "b", 255));
        node.hasColorInfo = true;
    }
}

// The caller receives the display's first reference and has to release it after handing the
// display on. A missing displayType counts as a sprite.
DisplayData* decodeDisplay(const Json& json, const DataInfo& info) {
    int type = getInt(json, "displayType", CS_DISPLAY_SPRITE);
    switch (type) {
        case CS_DISPLAY_SPRITE: {
            SpriteDisplayData* display = SpriteDisplayData::create();
            display->displayName = getString(json, "name");
            const Json* skins = getArray(json, "skin_data");
            // Only the first skin is used. Without one, skinData keeps its defaults: no offset, no
            // skew and scales of 1.
            if (skins && !skins->Empty() && (*skins)[0].IsObject()) {
                const Json& skin = (*skins)[0];
                BaseData& data = display->skinData;
                data.x = getFloat(skin, "x", 0.0f) * reading::kPositionReadScale * info.contentScale;
                data.y = getFloat(skin, "y", 0.0f) * reading::kPositionReadScale * info.contentScale;
                data.scaleX = getFloat(skin, "cX", 1.0f);
                data.scaleY = getFloat(skin, "cY", 1.0f);
                data.skewX = getFloat(skin, "kX", 1.0f);
                data.skewY = getFloat(skin, "kY", 1.0f);
            }
            return display;
        }
        case CS_DISPLAY_ARMATURE: {
            ArmatureDisplayData* display = ArmatureDisplayData::create();
            display->displayName = getString(json, "name");
            return display;
        }
        case CS_DISPLAY_PARTICLE: {
            ParticleDisplayData* display = ParticleDisplayData::create();
            display->displayName = info.baseFilePath + getString(json, "plist");
            return display;
        }
        default: {
            // An unknown type still yields an object, so the display indices that frames refer to
            // do not shift. A type of 7 is kept as 7, with an empty name.
            SpriteDisplayData* display = SpriteDisplayData::create();
            display->displayType = type;
            return display;
        }
    }
}

ArmatureData* decodeArmature(const Json& json, DataInfo& info) {
    ArmatureData* armature = ArmatureData::create();
    armature->name = getString(json, "name");
    armature->dataVersion = getFloat(json, "version", 0.1f);
    // Has to happen before the bones are decoded, since decodeNode() picks the place of the colour
    // by version. The value stays in info afterwards and also governs the animations.
    info.dataVersion = armature->dataVersion;
    forEachObject(json, "bone_data", [&](const Json& boneJson) {
        BoneData* bone = BoneData::create();
        decodeNode(*bone, boneJson, info);
        bone->name = getString(boneJson, "name");
        bone->parentName = getString(boneJson, "parent");
        forEachObject(boneJson, "display_data", [&](const Json& displayJson) {
            DisplayData* display = decodeDisplay(displayJson, info);
            bone->addDisplayData(display);
            display->release();
        });
        // The name is the key in the bone map, so it is set before this call. After the release
        // the map holds the only reference to the bone.
        armature->addBoneData(bone);
        bone->release();
    });
    return armature;
}

FrameData* decodeFrame(const Json& json, const DataInfo& info) {
    FrameData* frame = FrameData::create();
    decodeNode(*frame, json, info);
    frame->tweenEasing = getInt(json, "twE", 0);
    frame->displayIndex = getInt(json, "dI", 0);
    frame->blendFunc.src = static_cast<unsigned int>(getInt(json, "bd_src", 1));
    frame->blendFunc.dst = static_cast<unsigned int>(getInt(json, "bd_dst", 771));
    frame->tweenFrame = getBool(json, "tweenFrame", true);
    frame->eventName = getString(json, "evt");
    // Older files store how long a frame lasts, newer ones where it starts. At version 0.2 a "dr"
    // of 5 sets duration to 5 and frameIndex stays 0; at version 1.0 "fi" sets frameIndex and
    // duration keeps its default of 1.
    if (info.dataVersion < 0.3f)
        frame->duration = getInt(json, "dr", 1);
    else
        frame->frameIndex = reading::frameIndexFromFile(getInt(json, "fi", 0));
    if (const Json* params = getArray(json, "twEP"); params && !params->Empty()) {
        int count = static_cast<int>(params->Size());
        frame->easingParams.reset(new float[static_cast<size_t>(count)]);
        frame->easingParamCount = count;
        for (int i = 0; i < count; ++i) {
            const Json& element = (*params)[static_cast<rapidjson::SizeType>(i)];
            // An element that is no number becomes 0 instead of being dropped, so the later
            // parameters keep their positions: [0.25, "x", 0.75] is stored as 0.25, 0, 0.75.
            frame->easingParams[static_cast<size_t>(i)] =
                element.IsNumber() ? engine::finiteFloatOr(element.GetDouble(), 0.0f) : 0.0f;
        }
    }
    return frame;
}

MovementBoneData* decodeMovementBone(const Json& json, const DataInfo& info) {
    MovementBoneData* track = MovementBoneData::create();
    track->delay = getFloat(json, "dl", 0.0f);
    track->name = getString(json, "name");
    forEachObject(json, "frame_data", [&](const Json& frameJson) {
        reading::addFrameFromFile(track, decodeFrame(frameJson, info), info);
    });
    // Runs after the loop, when all frames of the track have been handed over.
    reading::finishTrackFromFile(track, info);
    return track;
}

AnimationData* decodeAnimation(const Json& json, const DataInfo& info) {
    AnimationData* animation = AnimationData::create();
    animation->name = getString(json, "name");
    forEachObject(json, "mov_data", [&](const Json& movementJson) {
        MovementData* movement = MovementData::create();
        movement->name = getString(movementJson, "name");
        movement->duration = getInt(movementJson, "dr", 0);
        // "sc" counts only beside a "dr" member. With "dr" 20 and "sc" 0.5 the scale is 0.5; with
        // "sc" alone it stays 1.
        movement->scale = member(movementJson, "dr") ? getFloat(movementJson, "sc", 1.0f) : 1.0f;
        movement->durationTo = getInt(movementJson, "to", 0);
        movement->durationTween = getInt(movementJson, "drTW", 0);
        movement->loop = getBool(movementJson, "lp", true);
        movement->tweenEasing = getInt(movementJson, "twE", 0);
        forEachObject(movementJson, "mov_bone_data", [&](const Json& trackJson) {
            MovementBoneData* track = decodeMovementBone(trackJson, info);
            movement->addMovementBoneData(track);
            track->release();
        });
        animation->addMovement(movement);
        movement->release();
    });
    return animation;
}

// Sizes and contour points are stored as read, without the content scale that node positions get.
// A missing pivot becomes 0 here, not the 0.5 a new TextureData starts with.
TextureData* decodeTexture(const Json& json) {
    TextureData* texture = TextureData::create();
    texture->name = getString(json, "name");
    texture->width = getFloat(json, "width", 0.0f);
    texture->height = getFloat(json, "height", 0.0f);
    texture->pivotX = getFloat(json, "pX", 0.0f);
    texture->pivotY = getFloat(json, "pY", 0.0f);
    forEachObject(json, "contour_data", [&](const Json& contourJson) {
        ContourData* contour = ContourData::create();
        if (const Json* vertices = getArray(contourJson, "vertex")) {
            // Walks backwards, so the stored contour runs opposite to the file: A, B, C becomes C,
            // B, A. The iterator is decremented before use because End() lies one past the last
            // vertex.
            for (auto it = vertices->End(); it != vertices->Begin();) {
                --it;
                if (it->IsObject())
                    contour->addVertex(engine::Vec2(getFloat(*it, "x", 0.0f), getFloat(*it, "y", 0.0f)));
            }
        }
        texture->addContourData(contour);
        contour->release();
    });
    return texture;
}

}  // namespace

// Decodes one document and registers its contents under info.filename, so they can later be
// removed by that file. Text that does not parse to an object is logged and registers nothing.
// Each decoded object is released right after registration, which leaves the manager holding it.
void DataReaderHelper::addDataFromJson(const std::string& text, DataInfo& info) {
    // Skips a UTF-8 byte order mark, three bytes that are not part of the JSON. The size test
    // comes first so that shorter texts are not read past their end.
    size_t start =
        (text.size() > 2 && static_cast<unsigned char>(text[0]) == 0xEF &&
         static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
            ? 3
            : 0;
    rapidjson::Document document;
    // Iterative parsing keeps a deeply nested file from exhausting the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data() + start, text.size() - start);
    if (document.HasParseError() || !document.IsObject()) {
        engine::engineLog("Armature: %s is no JSON object", engine::printableName(info.filename).c_str());
        return;
    }
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    // Read before anything is decoded, because node and skin positions are multiplied by it.
    info.contentScale = getFloat(document, "content_scale", 1.0f);

    // Armatures go first because they set info.dataVersion, which the keyframes below depend on.
    // With several armatures the last one decides: versions 0.2 and then 1.0 make all animations
    // read as 1.0.
    forEachObject(document, "armature_data", [&](const Json& json) {
        ArmatureData* armature = decodeArmature(json, info);
        manager->addArmatureData(armature->name, armature, info.filename);
        armature->release();
    });
    forEachObject(document, "animation_data", [&](const Json& json) {
        AnimationData* animation = decodeAnimation(json, info);
        manager->addAnimationData(animation->name, animation, info.filename);
        animation->release();
    });
    forEachObject(document, "texture_data", [&](const Json& json) {
        TextureData* texture = decodeTexture(json);
        manager->addTextureData(texture->name, texture, info.filename);
        texture->release();
    });

    // Descriptions are registered either way; only the sheets depend on the flag that
    // addArmatureFile() sets.
    if (!manager->isAutoLoadSpriteSheets())
        return;
    if (const Json* sheets = getArray(document, "config_file_path")) {
        for (const Json& entry : sheets->GetArray()) {
            // A null ends the list, while other values that are no string are passed over: ["a",
            // null, "b"] loads only a, but ["a", 5, "b"] loads both.
            if (entry.IsNull())
                break;
            if (entry.IsString())
                reading::loadSpriteSheet(entry.GetString(), info, true);
        }
    }
}

}  // namespace authoring
