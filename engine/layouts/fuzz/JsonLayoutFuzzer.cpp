// libFuzzer target: older JSON layouts given to the loader (node tree, widgets through the older
// widget-property reader) and to the older UI reader's whole-document path, whose keyframe actions
// go to the action manager; what they build is then visited and drawn once in a scene, so values
// from the file reach layout, transforms and draw commands. Widgets need shader programs, so a
// small headless GL context is made once; without one, inputs are only parsed. Sub-layouts name
// files that do not exist, so nothing is read from disk.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Mat4.h"
#include "engine/layouts/CSLoader.h"
#include "engine/layouts/GUIReader.h"
#include "engine/layouts/timeline/ActionManagerEx.h"
#include "engine/platform/fuzz/FuzzGLContext.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

namespace {

// Visits and draws a built tree once in a scene of its own.
void drawOnce(engine::Node* node) {
    if (node == nullptr)
        return;
    static engine::Renderer* renderer = [] {
        auto* made = new engine::Renderer();
        made->initGLView();
        engine::Director::getInstance()->setRenderer(made);
        return made;
    }();
    engine::Scene* scene = engine::Scene::create();
    if (scene == nullptr)
        return;
    scene->addChild(node);
    scene->render(renderer, engine::Mat4::IDENTITY, nullptr);
    scene->removeAllChildren();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Director::getInstance()->setWinSize(engine::Size(480, 320));
    static const bool actions = (authoring::attachOlderActionsToReader(), true);
    (void)actions;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (engine::fuzzGLContextReady()) {
        drawOnce(engine::CSLoader::getInstance()->loadJsonContent(text));
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
        if (!document.HasParseError()) {
            authoring::WidgetPropertiesReader0300 reader;
            drawOnce(reader.createWidgetFromJson(document, "", "fuzz.json"));
        }
    } else {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    }
    engine::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
