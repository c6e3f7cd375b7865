// TimelineActionCache: builds the timeline action of a layout file (csb bytes, or the JSON form
// as text), keeps one master action per file name and hands out a fresh clone on every request,
// so that each loaded copy of a layout animates on its own. csb bytes are checked with the
// layout verifier before anything is read; a buffer that fails gives null. Every frame built, a
// clone's included, is charged to the document's budget (the layout's, inside a layout's build);
// an action over it is refused whole. Retains the masters. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "engine/core/Data.h"
#include "engine/core/Map.h"
#include "engine/layouts/LayoutTables.h"
#include "engine/layouts/timeline/ActionTimeline.h"
#include "engine/layouts/timeline/Frame.h"

namespace authoring::timeline {

class TimelineActionCache {
  public:
    using FrameCreateFunc = std::function<Frame*(const rapidjson::Value&)>;

    static TimelineActionCache* getInstance();
    static void destroyInstance();

    // A new clone of the file's master action, building the master on first request; null when
    // the bytes are not a sound layout or hold no action.
    ActionTimeline* createActionWithDataBuffer(const engine::Data& data, const std::string& fileName);
    ActionTimeline* createActionWithDataBuffer(const uint8_t* bytes, size_t size,
                                               const std::string& fileName);
    // The master itself (not cloned; never run it).
    ActionTimeline* loadAnimationWithDataBuffer(const uint8_t* bytes, size_t size,
                                                const std::string& fileName);

    // The JSON form, read as text.
    ActionTimeline* createAction(const std::string& fileName, const std::string& content);
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content);

    // From a layout table inside a buffer that has passed the verifier; null without an action.
    ActionTimeline* createActionWithFlatBuffers(const LayoutFileTable* layout);
    Timeline* loadTimelineWithFlatBuffers(const TimelineTable* timeline);

    // Readers of JSON frames by frame type; none are registered by the engine.
    void registerFrameReader(const std::string& frameType, FrameCreateFunc reader) {
        frameReaders_[frameType] = std::move(reader);
    }
    bool hasAction(const std::string& fileName) const { return actions_.contains(fileName); }

  private:
    TimelineActionCache() = default;
    ~TimelineActionCache() = default;

    Timeline* loadTimeline(const rapidjson::Value& json);

    Frame* loadVisibleFrameWithFlatBuffers(const BoolFrameTable* table);
    Frame* loadPositionFrameWithFlatBuffers(const PointFrameTable* table);
    Frame* loadScaleFrameWithFlatBuffers(const ScaleFrameTable* table);
    Frame* loadRotationSkewFrameWithFlatBuffers(const ScaleFrameTable* table);
    Frame* loadAnchorPointFrameWithFlatBuffers(const ScaleFrameTable* table);
    Frame* loadColorFrameWithFlatBuffers(const ColorFrameTable* table);
    Frame* loadTextureFrameWithFlatBuffers(const TextureFrameTable* table);
    Frame* loadEventFrameWithFlatBuffers(const EventFrameTable* table);
    Frame* loadAlphaFrameWithFlatBuffers(const IntFrameTable* table);
    Frame* loadZOrderFrameWithFlatBuffers(const IntFrameTable* table);
    Frame* loadInnerActionFrameWithFlatBuffers(const InnerActionFrameTable* table);
    Frame* loadBlendFrameWithFlatBuffers(const BlendFrameTable* table);
    void loadEasingDataWithFlatBuffers(Frame* frame, const EasingTable* easing);

    std::unordered_map<std::string, FrameCreateFunc> frameReaders_;
    engine::Map<std::string, ActionTimeline*> actions_;  // masters by file name, retained
};

// Connects the layout loader to this cache: the loader's timelines come from it, a JSON layout
// file leaves its timeline here as it loads, nested layouts start their timeline paused at
// frame 0, and destroying the loader destroys the cache. The
// attachment outlasts the loader: one made anew uses the cache too.
void attachTimelinesToLoader();

}  // namespace authoring::timeline
