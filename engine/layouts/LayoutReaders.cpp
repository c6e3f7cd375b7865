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

template <typename Reader>
engine::Ref* readerInstance() {
    return Reader::getInstance();
}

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
    factory->registerType(Entry("NodeReader", &readerInstance<NodeReader>));
    factory->registerType(Entry("SingleNodeReader", &readerInstance<SingleNodeReader>));
    factory->registerType(Entry("SpriteReader", &readerInstance<SpriteReader>));
    factory->registerType(Entry("ParticleReader", &readerInstance<ParticleReader>));
    factory->registerType(Entry("GameMapReader", &readerInstance<GameMapReader>));
    factory->registerType(Entry("WidgetReader", &readerInstance<WidgetReader>));
    factory->registerType(Entry("ButtonReader", &readerInstance<ButtonReader>));
    factory->registerType(Entry("CheckBoxReader", &readerInstance<CheckBoxReader>));
    factory->registerType(Entry("ImageViewReader", &readerInstance<ImageViewReader>));
    factory->registerType(Entry("LoadingBarReader", &readerInstance<LoadingBarReader>));
    factory->registerType(Entry("SliderReader", &readerInstance<SliderReader>));
    factory->registerType(Entry("LayoutReader", &readerInstance<LayoutReader>));
    factory->registerType(Entry("TextBMFontReader", &readerInstance<TextBMFontReader>));
    factory->registerType(Entry("TextReader", &readerInstance<TextReader>));
    factory->registerType(Entry("TextAtlasReader", &readerInstance<TextAtlasReader>));
    factory->registerType(Entry("TextFieldReader", &readerInstance<TextFieldReader>));
    factory->registerType(Entry("ScrollViewReader", &readerInstance<ScrollViewReader>));
    factory->registerType(Entry("ListViewReader", &readerInstance<ListViewReader>));
    factory->registerType(Entry("PageViewReader", &readerInstance<PageViewReader>));
    factory->registerType(Entry("TabControlReader", &readerInstance<TabControlReader>));
    factory->registerType(Entry("ProjectNodeReader", &readerInstance<ProjectNodeReader>));
    factory->registerType(Entry("ComExtensionData", &createExtensionData));
    factory->registerType(Entry("ComAudio", &createComAudio));
    factory->registerType(Entry("ComAudioReader", &readerInstance<ComAudioReader>));
    // The widget classes themselves, so layouts and code can make them by name too.
    engine::ui::registerUIClasses();
}

}  // namespace authoring
