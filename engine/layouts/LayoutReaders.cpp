/*
 * Fills the object factory with pairs of a name and a creation function, so that layout code can
 * make readers by text alone. Registration stores function addresses and runs none of them. The
 * XML converter triggers it from its constructor, later builds a name from a node's class plus
 * "Reader", and casts the object it gets to NodeReaderProtocol. The strings are therefore a
 * contract with that lookup and must change together with it.
 */
#include "engine/layouts/LayoutReaders.h"

#include "engine/core/ObjectFactory.h"
#include "engine/layouts/ComAudio.h"
#include "engine/layouts/ComExtensionData.h"
#include "engine/layouts/ControlReaders.h"
#include "engine/layouts/LayoutReader.h"
#include "engine/layouts/NodeReader.h"
#include "engine/layouts/ParticleMapReaders.h"
#include "engine/layouts/ProjectNodeReader.h"
#include "engine/layouts/ScrollViewReaders.h"
#include "engine/layouts/SpriteReader.h"
#include "engine/layouts/TabReaders.h"
#include "engine/layouts/TextInputReaders.h"
#include "engine/layouts/TextReaders.h"
#include "engine/layouts/WidgetReader.h"
#include "engine/ui/Layout.h"

namespace authoring {

namespace {

// Wraps create(), which returns a ComExtensionData pointer, because a function pointer with that
// return type does not convert to one returning engine::Ref*.
engine::Ref* createExtensionData() {
    return ComExtensionData::create();
}

engine::Ref* createComAudio() {
    return ComAudio::create();
}

}  // namespace

void registerLayoutReaders() {
    engine::ObjectFactory* factory = engine::ObjectFactory::getInstance();
    using Entry = engine::ObjectFactory::TypeEntry;
    factory->registerType(Entry("NodeReader", &NodeReader::factoryInstance));
    factory->registerType(Entry("SingleNodeReader", &SingleNodeReader::factoryInstance));
    factory->registerType(Entry("SpriteReader", &SpriteReader::factoryInstance));
    factory->registerType(Entry("ParticleReader", &ParticleReader::factoryInstance));
    factory->registerType(Entry("GameMapReader", &GameMapReader::factoryInstance));
    factory->registerType(Entry("WidgetReader", &WidgetReader::factoryInstance));
    factory->registerType(Entry("ButtonReader", &ButtonReader::factoryInstance));
    factory->registerType(Entry("CheckBoxReader", &CheckBoxReader::factoryInstance));
    factory->registerType(Entry("ImageViewReader", &ImageViewReader::factoryInstance));
    factory->registerType(Entry("LoadingBarReader", &LoadingBarReader::factoryInstance));
    factory->registerType(Entry("SliderReader", &SliderReader::factoryInstance));
    // Old panels land here too: "PanelObjectData" is cut to "Panel", getGUIClassName turns that
    // into "Layout", and adding "Reader" gives this name.
    factory->registerType(Entry("LayoutReader", &LayoutReader::factoryInstance));
    factory->registerType(Entry("TextBMFontReader", &TextBMFontReader::factoryInstance));
    factory->registerType(Entry("TextReader", &TextReader::factoryInstance));
    factory->registerType(Entry("TextAtlasReader", &TextAtlasReader::factoryInstance));
    factory->registerType(Entry("TextFieldReader", &TextFieldReader::factoryInstance));
    factory->registerType(Entry("ScrollViewReader", &ScrollViewReader::factoryInstance));
    factory->registerType(Entry("ListViewReader", &ListViewReader::factoryInstance));
    factory->registerType(Entry("PageViewReader", &PageViewReader::factoryInstance));
    factory->registerType(Entry("TabControlReader", &TabControlReader::factoryInstance));
    factory->registerType(Entry("ProjectNodeReader", &ProjectNodeReader::factoryInstance));
    // The two components are registered under their bare names, so the converter's lookup, which
    // appends "Reader", does not reach them.
    factory->registerType(Entry("ComExtensionData", &createExtensionData));
    factory->registerType(Entry("ComAudio", &createComAudio));
    // This is the reader for audio nodes; the converter takes its instance directly for the class
    // "SimpleAudio", which has no entry of its own.
    factory->registerType(Entry("ComAudioReader", &ComAudioReader::factoryInstance));
    // The widget classes themselves, so layouts and code can make them by name too.
    engine::ui::registerUIClasses();
}

}  // namespace authoring
