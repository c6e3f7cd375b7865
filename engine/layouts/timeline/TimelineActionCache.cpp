/*
 * Builds timeline actions from binary or JSON layouts, keeps one master per file name, and hands
 * out copies of it. A request goes through a create method, which gets the master from the
 * matching load method and clones it; the load method parses the file only when the name is not
 * cached yet. Frames, easing points and copies are charged to a document budget, and a build that
 * exhausts it is dropped before it can be cached. The layout loader reaches all this through a
 * provider that attachTimelinesToLoader() installs.
 */
#include "engine/layouts/timeline/TimelineActionCache.h"

#include <map>
#include <new>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/layouts/CSLoader.h"
#include "engine/layouts/JsonDictionaryHelper.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/scene/Node.h"

namespace authoring::timeline {

namespace {

// Created on first use by getInstance() and owned here until destroyInstance().
TimelineActionCache* s_cache = nullptr;

std::string stringOf(const flatbuffers::String* text) {
    return layoutString(text);
}

// Index and tween flag, the two fields every frame table starts with.
template <typename T>
void setIndexAndTween(Frame* frame, const T* table) {
    frame->setFrameIndex(static_cast<unsigned int>(table->frameIndex()));
    frame->setTween(table->tween());
}

// Only a number stored as an integer within int range counts: "duration": 12.0 is a double to
// RapidJSON and gives the fallback. The object test comes first because FindMember may only be
// called on an object.
int jsonInt(const rapidjson::Value& object, const char* key, int fallback) {
    if (!object.IsObject()) {
        return fallback;
    }
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : fallback;
}

// A number of the file as a float: one that is not finite or beyond a float's range gives the
// fallback (narrowing it would be undefined).
float jsonFloat(const rapidjson::Value& object, const char* key, float fallback) {
    if (!object.IsObject()) {
        return fallback;
    }
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsNumber()
               ? engine::finiteFloatOr(it->value.GetDouble(), fallback)
               : fallback;
}

// Null stands for both a missing key and a value that is not an object, so callers can chain
// lookups without testing each level.
const rapidjson::Value* jsonMember(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) {
        return nullptr;
    }
    auto it = object.FindMember(key);
    return it != object.MemberEnd() ? &it->value : nullptr;
}

// What a copy of an action costs: its frames, and the bytes they copy (names, easing points).
struct CloneCost {
    size_t frames = 0;
    size_t bytes = 0;
};

CloneCost costOf(const ActionTimeline* action) {
    CloneCost cost;
    for (const auto& [name, info] : action->getAnimationInfos()) {
        // The name is held twice, as the map's key and inside the info, so both are counted.
        cost.bytes += name.size() + info.name.size();
    }
    for (const Timeline* timeline : action->getTimelines()) {
        for (const Frame* frame : timeline->getFrames()) {
            ++cost.frames;
            cost.bytes += frame->copiedBytes();
        }
    }
    return cost;
}

// A fresh copy of a master for one request, its frames and the bytes they copy charged to the
// document asking for it: a layout nesting an animated one many times builds a copy for each.
ActionTimeline* chargedClone(const ActionTimeline* master, engine::DocumentBudget& budget) {
    // A master that failed to load arrives here as null and is passed on, which lets callers wrap
    // the load call directly.
    if (master == nullptr) {
        return nullptr;
    }
    const CloneCost cost = costOf(master);
    // Charged before cloning, so a refused copy allocates nothing.
    if (!budget.chargeNodes(cost.frames) || !budget.chargeBytes(cost.bytes)) {
        return nullptr;
    }
    try {
        return master->clone();
    } catch (const std::bad_alloc&) {
        budget.refuseOutOfMemory();
        return nullptr;
    }
}

// The layout loader's way to this cache.
class CacheTimelineProvider : public engine::TimelineProvider {
  public:
    engine::Action* createTimeline(const uint8_t* bytes, size_t size, const std::string& fileName) override {
        // The loader passes only csb, json and ExportJson files; the two JSON forms are text.
        if (engine::CSLoader::extensionOf(fileName) != "csb") {
            // The explicit size copies exactly the bytes given and adds a terminator, which the
            // parser needs because it is handed a C string.
            return TimelineActionCache::getInstance()->createAction(
                fileName, std::string(reinterpret_cast<const char*>(bytes), size));
        }
        return TimelineActionCache::getInstance()->createActionWithDataBuffer(bytes, size, fileName);
    }
    // Sets the speed, attaches the action to the node and then leaves it paused on frame 0, so a
    // nested layout does not play by itself. An action of another type is ignored.
    void startNestedTimeline(engine::Node* node, engine::Action* action, float innerActionSpeed) override {
        auto* timeline = dynamic_cast<ActionTimeline*>(action);
        if (node == nullptr || timeline == nullptr) {
            return;
        }
        timeline->setTimeSpeed(innerActionSpeed);
        node->runAction(timeline);
        timeline->gotoFrameAndPause(0);
    }
    void cacheJsonTimeline(const std::string& fileName, const std::string& text) override {
        if (TimelineActionCache* cache = TimelineActionCache::getInstance()) {
            // Called only to fill the cache; the master it returns is not needed here, and a
            // failed parse leaves nothing cached.
            cache->loadAnimationActionWithContent(fileName, text);
        }
    }
    void loaderDestroyed() override { TimelineActionCache::destroyInstance(); }
};

}  // namespace

// Can return null when memory runs out; a later call then tries again. After destroyInstance() the
// next call starts with an empty cache.
TimelineActionCache* TimelineActionCache::getInstance() {
    if (s_cache == nullptr) {
        s_cache = new (std::nothrow) TimelineActionCache();
    }
    return s_cache;
}

void TimelineActionCache::destroyInstance() {
    delete s_cache;
    s_cache = nullptr;
}

ActionTimeline* TimelineActionCache::createActionWithDataBuffer(const engine::Data& data,
                                                                const std::string& fileName) {
    if (data.isNull()) {
        return nullptr;
    }
    return createActionWithDataBuffer(data.getBytes(), static_cast<size_t>(data.getSize()), fileName);
}

// Gives the caller its own copy, so playing or changing it leaves the master alone. A first
// request pays for building the master and for the copy, a later one only for the source bytes and
// the copy.
ActionTimeline* TimelineActionCache::createActionWithDataBuffer(const uint8_t* bytes, size_t size,
                                                                const std::string& fileName) {
    engine::DocumentScope scope("TimelineActionCache", fileName, kLayoutDocumentLimits);
    // The bytes given are the file the copy is for (read again, or the cached one's), so the
    // copy's allowance grows with them as the first build's did.
    if (!scope.budget().chargeSource(size)) {
        return nullptr;
    }
    return chargedClone(loadAnimationWithDataBuffer(bytes, size, fileName), scope.budget());
}

// Returns the shared master, not a copy. The name alone decides a hit: once it is cached, the
// bytes passed in are not looked at, so changed contents under the same name have no effect while
// the entry stays.
ActionTimeline* TimelineActionCache::loadAnimationWithDataBuffer(const uint8_t* bytes, size_t size,
                                                                 const std::string& fileName) {
    if (ActionTimeline* cached = actions_.at(fileName)) {
        return cached;
    }
    if (bytes == nullptr || size == 0) {
        return nullptr;
    }
    // Inside a layout's build, the layout's budget stays in charge.
    engine::DocumentScope scope("TimelineActionCache", fileName, kLayoutDocumentLimits);
    // FlatBuffers accessors follow the offsets in the buffer without checking them, so the whole
    // buffer has to be verified before GetLayoutFileTable touches it.
    flatbuffers::Verifier verifier = layoutVerifier(bytes, size);
    if (!verifyLayoutBuffer(verifier, "TimelineActionCache", fileName)) {
        return nullptr;
    }
    ActionTimeline* action = nullptr;
    try {
        action = createActionWithFlatBuffers(GetLayoutFileTable(bytes));
    } catch (const std::bad_alloc&) {
        // A build the machine has no memory for refuses the file; it never ends the program.
        scope.budget().refuseOutOfMemory();
    }
    // When the budget runs out the frame loops merely stop, which leaves a shortened action that
    // looks complete. This test keeps it from becoming the master for later requests.
    if (scope.budget().exhausted()) {
        return nullptr;  // the budget logged the refusal; the partial action is autoreleased
    }
    // A layout without animation gives null and is not cached, so the next request for it verifies
    // the buffer again.
    if (action != nullptr) {
        actions_.insert(fileName, action);
    }
    return action;
}

// The JSON counterpart of createActionWithDataBuffer: the scope opened here also covers the parse
// below it, so building and copying draw on one allowance.
ActionTimeline* TimelineActionCache::createAction(const std::string& fileName, const std::string& content) {
    engine::DocumentScope scope("TimelineActionCache", fileName, kLayoutDocumentLimits);
    return chargedClone(loadAnimationActionWithContent(fileName, content), scope.budget());
}

// Returns the shared master for the name, parsing the content only on a miss. Valid JSON without
// an "action" member still gives an action, with duration 0, speed 1 and no timelines, and that
// one is cached.
ActionTimeline* TimelineActionCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content) {
    if (ActionTimeline* cached = actions_.at(fileName)) {
        return cached;
    }
    engine::DocumentScope scope("TimelineActionCache", fileName, kLayoutDocumentLimits);
    rapidjson::Document document;
    if (!authoring::JsonDictionaryHelper::parseBounded(document, content.c_str(), fileName)) {
        // Not JSON at all (or too deep or too long, which the budget logged): no action rather
        // than an empty one, so the text can be fixed and read.
        if (!scope.budget().exhausted()) {
            engine::engineLog("TimelineActionCache: %s is not JSON; no timeline",
                              engine::printableName(fileName).c_str());
        }
        return nullptr;
    }
    ActionTimeline* action = ActionTimeline::create();
    if (action == nullptr) {
        return nullptr;
    }
    // Stands in for a missing "action", so the reads below take their fallbacks without a null
    // test at each. It is static because json is a reference and needs an object that outlives
    // this expression.
    static const rapidjson::Value kEmpty(rapidjson::kObjectType);
    const rapidjson::Value* actionJson = jsonMember(document, "action");
    const rapidjson::Value& json = actionJson != nullptr ? *actionJson : kEmpty;
    action->setDuration(jsonInt(json, "duration", 0));
    action->setTimeSpeed(jsonFloat(json, "speed", 1.0f));
    if (const rapidjson::Value* timelines = jsonMember(json, "timelines");
        timelines && timelines->IsArray()) {
        for (rapidjson::SizeType i = 0; i < timelines->Size(); ++i) {
            // An entry with no usable frame type gives null and is skipped; the rest of the action
            // still loads.
            if (Timeline* timeline = loadTimeline((*timelines)[i])) {
                action->addTimeline(timeline);
            }
        }
    }
    if (scope.budget().exhausted()) {
        return nullptr;  // the budget logged the refusal; the partial action is autoreleased
    }
    actions_.insert(fileName, action);
    return action;
}

// The "frameType" string picks one reader from frameReaders_ for the whole timeline. The reader
// handles what is special to its type, while the index and tween flag common to all types are set
// here.
Timeline* TimelineActionCache::loadTimeline(const rapidjson::Value& json) {
    const rapidjson::Value* frameType = jsonMember(json, "frameType");
    if (frameType == nullptr || !frameType->IsString()) {
        return nullptr;
    }
    auto reader = frameReaders_.find(frameType->GetString());
    if (reader == frameReaders_.end() || !reader->second) {
        return nullptr;
    }
    Timeline* timeline = Timeline::create();
    if (timeline == nullptr) {
        return nullptr;
    }
    timeline->setActionTag(jsonInt(json, "actionTag", 0));
    if (const rapidjson::Value* frames = jsonMember(json, "frames"); frames && frames->IsArray()) {
        for (rapidjson::SizeType i = 0; i < frames->Size(); ++i) {
            // Charged before the reader runs, so entries that yield no frame count too. Stopping
            // early returns a shortened timeline, which the caller discards with the whole action
            // once it sees the exhausted budget.
            if (!chargeLayoutNode()) {
                break;
            }
            const rapidjson::Value& frameJson = (*frames)[i];
            Frame* frame = reader->second(frameJson);
            if (frame == nullptr) {
                continue;
            }
            frame->setFrameIndex(static_cast<unsigned int>(jsonInt(frameJson, "frameIndex", 0)));
            const rapidjson::Value* tween = jsonMember(frameJson, "tween");
            // Tweening is on only for a literal true; a missing "tween" or one of another type
            // turns it off.
            frame->setTween(tween != nullptr && tween->IsBool() && tween->GetBool());
            // Frames are appended in file order without sorting, so the file itself must list them
            // by ascending index for the timeline's search to work.
            timeline->addFrame(frame);
        }
    }
    return timeline;
}

// Turns a verified layout into an action: duration and speed first, then the named animation
// ranges, then the timelines. The ranges are stored on the layout and not on the action table, so
// they are read only for a layout that has an action.
ActionTimeline* TimelineActionCache::createActionWithFlatBuffers(const LayoutFileTable* layout) {
    const TimelineActionTable* table = layout != nullptr ? layout->action() : nullptr;
    if (table == nullptr) {
        return nullptr;  // a layout without animation
    }
    ActionTimeline* action = ActionTimeline::create();
    if (action == nullptr) {
        return nullptr;
    }
    action->setDuration(table->duration());
    // A table that does not store its speed plays at normal speed, as the JSON form does; the
    // field's schema default (0) would freeze the action for good.
    action->setTimeSpeed(asTable(table)->CheckField(TimelineActionTable::VT_SPEED) ? table->speed() : 1.0f);

    if (const auto* infos = layout->animationList()) {
        for (const AnimationInfoTable* info : *infos) {
            if (info != nullptr) {
                action->addAnimationInfo(
                    AnimationInfo(stringOf(info->name()), info->startIndex(), info->endIndex()));
            }
        }
    }
    // Timelines join the action ordered by property name (file order among equal names), which
    // fixes the order they are stepped in within one frame.
    std::multimap<std::string, Timeline*> byProperty;
    if (const auto* timelines = table->timelines()) {
        for (const TimelineTable* entry : *timelines) {
            // A null entry makes the loader return null, so entry can be dereferenced inside this
            // branch without a test of its own.
            if (Timeline* timeline = loadTimelineWithFlatBuffers(entry)) {
                byProperty.emplace(stringOf(entry->property()), timeline);
            }
        }
    }
    for (const auto& [property, timeline] : byProperty) {
        action->addTimeline(timeline);
    }
    return action;
}

// Builds the timeline for one property of one node. A missing table or a missing property name
// gives null, while a property that no branch below knows gives a timeline without frames.
Timeline* TimelineActionCache::loadTimelineWithFlatBuffers(const TimelineTable* table) {
    const std::string property = table != nullptr ? stringOf(table->property()) : std::string();
    if (property.empty()) {
        return nullptr;
    }
    Timeline* timeline = Timeline::create();
    if (timeline == nullptr) {
        return nullptr;
    }
    timeline->setActionTag(table->actionTag());
    const auto* frames = table->frames();
    if (frames == nullptr) {
        return timeline;
    }
    for (const TimelineFrameTable* holder : *frames) {
        if (holder == nullptr) {
            continue;
        }
        // Each entry is charged, however many entries share its table.
        if (!chargeLayoutNode()) {
            break;
        }
        // A frame entry without the table its property uses is skipped.
        Frame* frame = nullptr;
        // The property name, not the table, decides what a frame means: Scale, RotationSkew and
        // AnchorPoint all read scaleFrame, and Alpha and ZOrder both read intFrame. A new property
        // needs a branch here and a loader that agrees on the table it uses.
        if (property == "VisibleForFrame") {
            frame = holder->boolFrame() ? loadVisibleFrameWithFlatBuffers(holder->boolFrame()) : nullptr;
        } else if (property == "Position") {
            frame = holder->pointFrame() ? loadPositionFrameWithFlatBuffers(holder->pointFrame()) : nullptr;
        } else if (property == "Scale") {
            frame = holder->scaleFrame() ? loadScaleFrameWithFlatBuffers(holder->scaleFrame()) : nullptr;
        } else if (property == "RotationSkew") {
            frame =
                holder->scaleFrame() ? loadRotationSkewFrameWithFlatBuffers(holder->scaleFrame()) : nullptr;
        } else if (property == "CColor") {
            frame = holder->colorFrame() ? loadColorFrameWithFlatBuffers(holder->colorFrame()) : nullptr;
        } else if (property == "FrameEvent") {
            frame = holder->eventFrame() ? loadEventFrameWithFlatBuffers(holder->eventFrame()) : nullptr;
        } else if (property == "FileData") {
            frame =
                holder->textureFrame() ? loadTextureFrameWithFlatBuffers(holder->textureFrame()) : nullptr;
        } else if (property == "Alpha") {
            frame = holder->intFrame() ? loadAlphaFrameWithFlatBuffers(holder->intFrame()) : nullptr;
        } else if (property == "AnchorPoint") {
            frame =
                holder->scaleFrame() ? loadAnchorPointFrameWithFlatBuffers(holder->scaleFrame()) : nullptr;
        } else if (property == "ZOrder") {
            frame = holder->intFrame() ? loadZOrderFrameWithFlatBuffers(holder->intFrame()) : nullptr;
        } else if (property == "ActionValue") {
            frame = holder->innerActionFrame()
                        ? loadInnerActionFrameWithFlatBuffers(holder->innerActionFrame())
                        : nullptr;
        } else if (property == "BlendFunc") {
            frame = holder->blendFrame() ? loadBlendFrameWithFlatBuffers(holder->blendFrame()) : nullptr;
        }
        if (frame != nullptr) {
            timeline->addFrame(frame);
        }
    }
    return timeline;
}

// Struct fields the format requires are read when present; an absent one keeps the frame's
// initial value.

Frame* TimelineActionCache::loadVisibleFrameWithFlatBuffers(const BoolFrameTable* table) {
    VisibleFrame* frame = VisibleFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    frame->setVisible(table->value());
    setIndexAndTween(frame, table);
    loadEasingDataWithFlatBuffers(frame, table->easingData());
    return frame;
}

Frame* TimelineActionCache::loadPositionFrameWithFlatBuffers(const PointFrameTable* table) {
    PositionFrame* frame = PositionFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    if (const OptionVec2* position = table->position()) {
        frame->setPosition(engine::Vec2(position->x(), position->y()));
    }
    setIndexAndTween(frame, table);
    loadEasingDataWithFlatBuffers(frame, table->easingData());
    return frame;
}

Frame* TimelineActionCache::loadScaleFrameWithFlatBuffers(const ScaleFrameTable* table) {
    ScaleFrame* frame = ScaleFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    // The x and y of the shared pair are scale factors here; the rotation and anchor loaders read
    // the same field with their own meaning.
    if (const OptionVec2* scale = table->scale()) {
        frame->setScaleX(scale->x());
        frame->setScaleY(scale->y());
    }
    setIndexAndTween(frame, table);
    loadEasingDataWithFlatBuffers(frame, table->easingData());
    return frame;
}

Frame* TimelineActionCache::loadRotationSkewFrameWithFlatBuffers(const ScaleFrameTable* table) {
    RotationSkewFrame* frame = RotationSkewFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    // The field is still called scale in the table, but for this property it carries the two skew
    // values.
    if (const OptionVec2* skew = table->scale()) {
        frame->setSkewX(skew->x());
        frame->setSkewY(skew->y());
    }
    setIndexAndTween(frame, table);
    loadEasingDataWithFlatBuffers(frame, table->easingData());
    return frame;
}

Frame* TimelineActionCache::loadAnchorPointFrameWithFlatBuffers(const ScaleFrameTable* table) {
    AnchorPointFrame* frame = AnchorPointFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    if (const OptionVec2* point = table->scale()) {
        frame->setAnchorPoint(engine::Vec2(point->x(), point->y()));
    }
    setIndexAndTween(frame, table);
    loadEasingDataWithFlatBuffers(frame, table->easingData());
    return frame;
}

Frame* TimelineActionCache::loadColorFrameWithFlatBuffers(const ColorFrameTable* table) {
    ColorFrame* frame = ColorFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    if (const OptionColor* color = table->color()) {
        frame->setColor(engine::Color3B(color->r(), color->g(), color->b()));  // alpha is not used
    }
    setIndexAndTween(frame, table);
    loadEasingDataWithFlatBuffers(frame, table->easingData());
    return frame;
}

// Resource type 0 names an image file and is resolved to its full path; type 1 names a sprite
// frame inside a sheet and is kept as it is, provided the sheet exists.
Frame* TimelineActionCache::loadTextureFrameWithFlatBuffers(const TextureFrameTable* table) {
    TextureFrame* frame = TextureFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    std::string name;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (const ResourceDataTable* file = table->textureFile(); file != nullptr && files != nullptr) {
        const std::string path = stringOf(file->path());
        if (file->resourceType() == 0) {
            if (layoutFileExists("TimelineActionCache", path)) {
                name = files->fullPathForFilename(path);
            }
        } else if (file->resourceType() == 1) {
            const std::string sheet = stringOf(file->plistFile());
            if (layoutFileExists("TimelineActionCache", sheet)) {
                name = path;  // the sprite frame's name; the loader has loaded the sheet
            }
        }
    }
    // Set even when nothing was found or the resource type is another one. The frame is still
    // created, so its index, tween flag and easing keep their place in the timeline.
    frame->setTextureName(name);
    setIndexAndTween(frame, table);
    loadEasingDataWithFlatBuffers(frame, table->easingData());
    return frame;
}

Frame* TimelineActionCache::loadEventFrameWithFlatBuffers(const EventFrameTable* table) {
    EventFrame* frame = EventFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    const std::string event = stringOf(table->value());
    // Without an event name the frame keeps its initial event but still takes its place in the
    // timeline.
    if (!event.empty()) {
        frame->setEvent(event);
    }
    setIndexAndTween(frame, table);
    loadEasingDataWithFlatBuffers(frame, table->easingData());
    return frame;
}

Frame* TimelineActionCache::loadAlphaFrameWithFlatBuffers(const IntFrameTable* table) {
    AlphaFrame* frame = AlphaFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    // The table stores an int; values from 0 to 255 pass through the narrowing unchanged.
    frame->setAlpha(static_cast<uint8_t>(table->value()));
    setIndexAndTween(frame, table);
    // Alpha frames keep the linear curve: their easing table is not read.
    return frame;
}

Frame* TimelineActionCache::loadZOrderFrameWithFlatBuffers(const IntFrameTable* table) {
    ZOrderFrame* frame = ZOrderFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    frame->setZOrder(table->value());
    setIndexAndTween(frame, table);
    loadEasingDataWithFlatBuffers(frame, table->easingData());
    return frame;
}

// The animation name and the single frame index are both stored whatever the action type is.
// Frames from this format are always set to enter by name.
Frame* TimelineActionCache::loadInnerActionFrameWithFlatBuffers(const InnerActionFrameTable* table) {
    InnerActionFrame* frame = InnerActionFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    frame->setInnerActionType(table->innerActionType());
    frame->setEnterWithName(true);
    frame->setAnimationName(stringOf(table->currentAnimationName()));
    frame->setSingleFrameIndex(table->singleFrameIndex());
    setIndexAndTween(frame, table);
    loadEasingDataWithFlatBuffers(frame, table->easingData());
    return frame;
}

Frame* TimelineActionCache::loadBlendFrameWithFlatBuffers(const BlendFrameTable* table) {
    BlendFuncFrame* frame = BlendFuncFrame::create();
    if (frame == nullptr) {
        return nullptr;
    }
    // The default for a frame that stores no blend function is the usual one for premultiplied
    // alpha: the source is added in full and the destination is scaled by one minus the source
    // alpha. At alpha 0.25, three quarters of the destination remain.
    engine::BlendFunc blend{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    if (const OptionBlendFunc* stored = table->blendFunc()) {
        blend.src = static_cast<GLenum>(stored->src());
        blend.dst = static_cast<GLenum>(stored->dst());
    }
    frame->setBlendFunc(blend);
    setIndexAndTween(frame, table);
    // As with alpha frames, no easing is read here, so the frame keeps its initial curve.
    return frame;
}

// Sets the curve type and, if the file has them, its control points. The type is set even when the
// points are missing or refused by the budget.
void TimelineActionCache::loadEasingDataWithFlatBuffers(Frame* frame, const EasingTable* easing) {
    if (easing == nullptr) {
        return;  // stays linear
    }
    frame->setTweenType(easing->type());
    engine::DocumentBudget* budget = engine::DocumentBudget::current();
    // Charged before the vector is reserved, so a huge point list is refused without allocating.
    // Four points cost 4 * 2 * 4 = 32 bytes. With no document open there is no budget, and the
    // points are taken uncharged.
    if (const auto* points = easing->points();
        points != nullptr && (budget == nullptr || budget->chargeBytes(points->size() * 2 * sizeof(float)))) {
        std::vector<float> params;
        // Points are flattened to x, y, x, y, so four of them become eight floats in file order.
        params.reserve(points->size() * 2);
        for (const OptionVec2* point : *points) {
            params.push_back(point->x());
            params.push_back(point->y());
        }
        frame->setEasingParams(params);
    }
}

// Has to run before the loader needs timelines. The loader is given a plain pointer, so the
// provider is a function static, which lasts until the program ends; calling this again installs
// the same object.
void attachTimelinesToLoader() {
    static CacheTimelineProvider provider;
    engine::CSLoader::getInstance()->setTimelineProvider(&provider);
}

}  // namespace authoring::timeline
