// libFuzzer target: older JSON layouts given to the loader (node tree, widgets through the older
// widget-property reader) and to the older UI reader's whole-document path, whose keyframe actions
// go to the action manager. Widgets need shader programs, so a small headless GL context is made
// once; without one, inputs are only parsed. Sub-layouts name files that do not exist, so nothing
// is read from disk.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/layouts/CSLoader.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/timeline/ActionManagerEx.h"
#include "engine/platform/GLContext.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace {

bool haveGL() {
    static std::unique_ptr<engine::GLContext> context = [] {
        std::string error;
        auto made = engine::GLContext::create(64, 64, &error);
        if (made) {
            made->makeCurrent();
        }
        return made;
    }();
    return context != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Director::getInstance()->setWinSize(engine::Size(480, 320));
    static const bool actions = (authoring::attachOlderActionsToReader(), true);
    (void)actions;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (haveGL()) {
        engine::CSLoader::getInstance()->loadJsonContent(text);
        rapidjson::Document document;
        document.Parse(text.c_str());
        if (!document.HasParseError()) {
            authoring::WidgetPropertiesReader0300 reader;
            (void)reader.createWidgetFromJson(document, "", "fuzz.json");
        }
    } else {
        rapidjson::Document document;
        document.Parse(text.c_str());
    }
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
