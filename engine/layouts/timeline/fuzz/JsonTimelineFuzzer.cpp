// JSON timelines: a document of any bytes is read by the timeline cache (action duration, speed,
// timelines, frames by type through registered readers), and a clone of what it built is played
// for a few frames, looping, on a small tree whose nodes carry action tags 0 to 3, so frame
// indexes, tags and values from the file reach the nodes.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/InputLimits.h"
#include "engine/layouts/ComExtensionData.h"
#include "engine/layouts/timeline/ActionTimeline.h"
#include "engine/layouts/timeline/Frame.h"
#include "engine/layouts/timeline/TimelineActionCache.h"
#include "engine/scene/Node.h"

namespace {

using namespace authoring::timeline;

// A number of the frame, as a reader of files takes it: finite and within a float, else 0.
float number(const rapidjson::Value& json, const char* key) {
    if (!json.IsObject())
        return 0.0f;
    auto it = json.FindMember(key);
    return it != json.MemberEnd() && it->value.IsNumber() ? engine::finiteFloatOr(it->value.GetDouble(), 0.0f)
                                                          : 0.0f;
}

void registerReaders(TimelineActionCache* cache) {
    cache->registerFrameReader("PositionFrame", [](const rapidjson::Value& json) -> Frame* {
        PositionFrame* frame = PositionFrame::create();
        if (frame)
            frame->setPosition(engine::Vec2(number(json, "x"), number(json, "y")));
        return frame;
    });
    cache->registerFrameReader("VisibleFrame", [](const rapidjson::Value& json) -> Frame* {
        VisibleFrame* frame = VisibleFrame::create();
        if (frame)
            frame->setVisible(number(json, "value") != 0.0f);
        return frame;
    });
    cache->registerFrameReader("AlphaFrame", [](const rapidjson::Value& json) -> Frame* {
        AlphaFrame* frame = AlphaFrame::create();
        if (frame)
            frame->setAlpha(static_cast<uint8_t>(engine::clampToType<int>(number(json, "value")) & 0xFF));
        return frame;
    });
}

engine::Node* taggedTree() {
    engine::Node* root = engine::Node::create();
    engine::Node* parent = root;
    for (int tag = 0; tag < 4 && parent; ++tag) {
        engine::Node* node = engine::Node::create();
        auto* data = authoring::ComExtensionData::create();
        if (!node || !data)
            break;
        data->setActionTag(tag);
        node->addComponent(data);
        parent->addChild(node);
        parent = tag % 2 ? node : parent;
    }
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TimelineActionCache* cache = TimelineActionCache::getInstance();
    registerReaders(cache);
    if (ActionTimeline* action = cache->createAction("fuzz.json", text)) {
        action->retain();
        if (engine::Node* root = taggedTree()) {
            root->retain();
            action->startWithTarget(root);
            action->gotoFrameAndPlay(0, true);
            for (int frame = 0; frame < 8; ++frame)
                action->step(0.25f);
            action->stop();
            root->release();
        }
        action->release();
    }
    TimelineActionCache::destroyInstance();
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
