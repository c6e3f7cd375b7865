// The widget classes that layout files create by name, registered with the object factory.
#include "engine/core/ObjectFactory.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TabControl.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"
#include "engine/ui/TextField.h"

namespace engine::ui {

namespace {

// Each instantiation is an ordinary function with the same signature, so one kind of factory entry
// can hold the creator of any widget class although every create() returns its own pointer type.
template <typename T>
Ref* createObject() {
    // The conversion to Ref* needs the full definition of T, which is why every registered class
    // must come in through the includes above. The pointer passes through unchanged, so a null
    // from create() reaches whoever called the creator.
    return T::create();
}

}  // namespace

void registerUIClasses() {
    // A second call finds each name registered and changes nothing.
    ObjectFactory* factory = ObjectFactory::getInstance();
    // The quoted name is the key that layout files use and is independent of the C++ class name.
    // Renaming a class must leave its string alone, and a new widget needs its own line here
    // before a layout file can create it.
    factory->registerType(ObjectFactory::TypeEntry("Layout", &createObject<Layout>));
    factory->registerType(ObjectFactory::TypeEntry("ScrollView", &createObject<ScrollView>));
    factory->registerType(ObjectFactory::TypeEntry("ListView", &createObject<ListView>));
    factory->registerType(ObjectFactory::TypeEntry("PageView", &createObject<PageView>));
    factory->registerType(ObjectFactory::TypeEntry("Button", &createObject<Button>));
    factory->registerType(ObjectFactory::TypeEntry("ImageView", &createObject<ImageView>));
    factory->registerType(ObjectFactory::TypeEntry("CheckBox", &createObject<CheckBox>));
    factory->registerType(ObjectFactory::TypeEntry("Slider", &createObject<Slider>));
    factory->registerType(ObjectFactory::TypeEntry("LoadingBar", &createObject<LoadingBar>));
    factory->registerType(ObjectFactory::TypeEntry("Text", &createObject<Text>));
    factory->registerType(ObjectFactory::TypeEntry("TextBMFont", &createObject<TextBMFont>));
    factory->registerType(ObjectFactory::TypeEntry("TextAtlas", &createObject<TextAtlas>));
    factory->registerType(ObjectFactory::TypeEntry("TextField", &createObject<TextField>));
    factory->registerType(ObjectFactory::TypeEntry("TabControl", &createObject<TabControl>));
    factory->registerType(ObjectFactory::TypeEntry("TabHeader", &createObject<TabHeader>));
}

}  // namespace engine::ui
