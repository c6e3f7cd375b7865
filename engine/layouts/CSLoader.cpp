#include "engine/layouts/CSLoader.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectFactory.h"
#include "engine/layouts/ComAudio.h"
#include "engine/layouts/LayoutLimits.h"
#include "engine/layouts/LayoutReaders.h"
#include "engine/layouts/NodeReaderProtocol.h"
#include "engine/layouts/ProjectNodeReader.h"
#include "engine/scene/Action.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ListView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

// The name under which a loaded node keeps its playable component.
constexpr const char* kPlayableComponentName = "playable_extension";

CSLoader* s_loader = nullptr;

std::string stringOf(const flatbuffers::String* text) {
    return authoring::layoutString(text);
}

std::string_view viewOf(const flatbuffers::String* text) {
    return text == nullptr ? std::string_view() : std::string_view(text->c_str(), text->size());
}

const flatbuffers::Table* optionsData(const authoring::OptionsTable* holder) {
    return holder == nullptr ? nullptr : authoring::asTable(holder->data());
}

// The class that decides how an entry is built: its custom class name when one is set, else its
// class name. The nested-layout and audio entries are recognised by this name too, so the check
// of the options and the build always agree on the table they read. A view into the buffer: the
// name is read once per entry, and entries may share one long string.
std::string_view builtClassOf(const authoring::NodeTreeTable* tree) {
    const flatbuffers::String* custom = tree->customClassName();
    return custom != nullptr && custom->size() > 0 ? viewOf(custom) : viewOf(tree->classname());
}

// No registered class has a longer name; a longer one is not looked up (nor copied).
constexpr size_t kMaxClassNameLength = 128;

// The reader a class name stands for, or null when none is registered under it.
authoring::NodeReaderProtocol* readerFor(std::string_view className) {
    if (className.size() > kMaxClassNameLength) {
        return nullptr;
    }
    Ref* object = ObjectFactory::getInstance()->createObject(
        CSLoader::mapLegacyClassName(std::string(className)) + "Reader");
    return dynamic_cast<authoring::NodeReaderProtocol*>(object);
}

}  // namespace

CSLoader* CSLoader::getInstance() {
    if (s_loader == nullptr) {
        s_loader = new CSLoader();
    }
    return s_loader;
}

void CSLoader::destroyInstance() {
    if (s_loader == nullptr) {
        return;
    }
    TimelineProvider* provider = s_timelineProvider;
    delete s_loader;
    s_loader = nullptr;
    if (provider != nullptr) {
        provider->loaderDestroyed();
    }
}

CSLoader::CSLoader() {
    authoring::registerLayoutReaders();
    initJsonLoaders();
}

CSLoader::~CSLoader() = default;

std::string CSLoader::mapLegacyClassName(const std::string& name) {
    if (name == "Panel") {
        return "Layout";
    }
    if (name == "TextArea" || name == "Label") {
        return "Text";
    }
    if (name == "TextButton") {
        return "Button";
    }
    if (name == "LabelAtlas") {
        return "TextAtlas";
    }
    if (name == "LabelBMFont") {
        return "TextBMFont";
    }
    return name;
}

std::string CSLoader::extensionOf(const std::string& filename) {
    const size_t dot = filename.rfind('.');
    return dot == std::string::npos ? filename : filename.substr(dot + 1);
}

Node* CSLoader::createNode(const std::string& filename) {
    const std::string extension = extensionOf(filename);
    if (extension == "csb") {
        return getInstance()->createNodeFromBinaryFile(filename);
    }
    if (extension == "json" || extension == "ExportJson") {
        return getInstance()->loadJsonFile(filename);
    }
    return nullptr;
}

Node* CSLoader::createNodeFromBinaryFile(const std::string& filename, const NodeLoadCallback& callback) {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        return nullptr;
    }
    const std::string fullPath = files->fullPathForFilename(filename);
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull()) {
        return nullptr;
    }
    return createNodeFromBytes(data.getBytes(), static_cast<size_t>(data.getSize()), callback, filename);
}

Node* CSLoader::createNodeFromData(const Data& data, const NodeLoadCallback& callback,
                                   const std::string& fileName) {
    if (data.isNull() || data.getSize() < 1) {
        return nullptr;
    }
    return createNodeFromBytes(data.getBytes(), static_cast<size_t>(data.getSize()), callback, fileName);
}

bool CSLoader::verifyTree(const authoring::NodeTreeTable* tree) const {
    // The verifier's depth starts again for each options table, so it does not see the levels of
    // trees held inside options (tab containers); this count bounds the whole tree, and so the
    // building recursion.
    if (checkingDepth_ >= kMaxTreeDepth) {
        engineLog("CSLoader: layout nodes are nested deeper than %d levels", kMaxTreeDepth);
        return false;
    }
    ++checkingDepth_;
    const bool sound = verifyTreeLevel(tree);
    --checkingDepth_;
    return sound;
}

bool CSLoader::verifyTreeLevel(const authoring::NodeTreeTable* tree) const {
    const std::string_view className = builtClassOf(tree);
    const flatbuffers::Table* options = optionsData(tree->options());
    // One verifier for the whole file: every options table it checks counts against the file's
    // allowance, however often the table is reached.
    flatbuffers::Verifier& verifier = *checking_;
    bool sound = true;
    if (className == "ProjectNode") {
        sound = authoring::ProjectNodeReader::getInstance()->verifyOptions(verifier, options);
    } else if (className == "SimpleAudio") {
        sound = authoring::ComAudioReader::getInstance()->verifyOptions(verifier, options);
    } else if (authoring::NodeReaderProtocol* reader = readerFor(className)) {
        sound = reader->verifyOptions(verifier, options);
    }
    // A class without a reader is dropped with its subtree when built, so its options never
    // get read; its children are still checked, as cheap insurance. The class is named here;
    // verifyLayout's line follows with the file.
    if (!sound) {
        engineLog("CSLoader: the options of a \"%s\" node are malformed", printableName(className).c_str());
        return false;
    }
    if (const auto* children = tree->children()) {
        for (const authoring::NodeTreeTable* child : *children) {
            if (child != nullptr && !verifyTree(child)) {
                return false;
            }
        }
    }
    return true;
}

bool CSLoader::verifyNestedTree(const authoring::NodeTreeTable* tree) const {
    return checking_ != nullptr && tree != nullptr && verifyTree(tree);
}

bool CSLoader::verifyLayout(const uint8_t* bytes, size_t size, const std::string& fileName) {
    const std::string name = fileName.empty() ? "(data)" : fileName;
    flatbuffers::Verifier verifier = authoring::layoutVerifier(bytes, size);
    if (!authoring::verifyLayoutBuffer(verifier, "CSLoader", name)) {
        return false;
    }
    const authoring::LayoutFileTable* file = authoring::GetLayoutFileTable(bytes);
    if (file->nodeTree() == nullptr) {
        engineLog("CSLoader: %s has no node tree", printableName(name).c_str());
        return false;
    }
    flatbuffers::Verifier* outer = checking_;
    checking_ = &verifier;
    const bool sound = verifyTree(file->nodeTree());
    checking_ = outer;
    if (!sound) {
        authoring::refuseUnsoundLayout("CSLoader", name);
        return false;
    }
    return true;
}

Node* CSLoader::createNodeFromBytes(const uint8_t* bytes, size_t size, const NodeLoadCallback& callback,
                                    const std::string& fileName) {
    // Nested layouts charge the budget of the outermost file.
    DocumentScope scope("CSLoader", fileName.empty() ? "(data)" : fileName, authoring::kLayoutDocumentLimits);
    if (bytes == nullptr || size == 0 || !scope.budget().chargeSource(size) ||
        !verifyLayout(bytes, size, fileName)) {
        return nullptr;
    }
    const authoring::LayoutFileTable* file = authoring::GetLayoutFileTable(bytes);
    if (const auto* sheets = file->textures()) {
        std::unordered_set<std::string> seen;
        SpriteFrameCache* cache = SpriteFrameCache::getInstance();
        for (const flatbuffers::String* entry : *sheets) {
            const std::string sheet = authoring::layoutString(entry);
            if (sheet.empty() || !seen.insert(sheet).second) {
                continue;
            }
            if (isPathInsideFolder(sheet)) {
                cache->loadSheet(sheet);
            } else {
                engineLog("CSLoader: sheet \"%s\" refused: not a file inside the resource folders",
                          engine::printableName(sheet).c_str());
            }
        }
    }

    // The file is on the chain of files being loaded while its tree is built, so that a nested
    // entry naming it again is refused.
    FileUtils* files = FileUtils::getInstance();
    const bool named = !fileName.empty() && files != nullptr;
    if (named) {
        loadingFiles_.push_back(files->fullPathForFilename(fileName));
    }

    // Handlers found in this file serve only the rest of this file: a handler that is not the
    // root would otherwise stay bound into every later file.
    const auto handlersBefore = callbackHandlers_.size();
    Node* handlerBefore = currentCallbackHandler_;
    Node* root = nullptr;
    try {
        root = nodeFromTree(file->nodeTree(), callback);
    } catch (const std::bad_alloc&) {
        // A build the machine has no memory for refuses the file; it never ends the program.
        scope.budget().refuseOutOfMemory();
    }
    while (callbackHandlers_.size() > handlersBefore) {
        callbackHandlers_.popBack();
    }
    currentCallbackHandler_ = handlerBefore;
    if (named) {
        loadingFiles_.pop_back();
    }
    if (scope.budget().exhausted()) {
        return nullptr;  // the budget logged the refusal; the partial tree is autoreleased
    }
    return root;
}

Action* CSLoader::createTimeline(const Data& data, const std::string& fileName) {
    const std::string extension = extensionOf(fileName);
    const bool known = extension == "csb" || extension == "json" || extension == "ExportJson";
    if (s_timelineProvider == nullptr || data.isNull() || !known) {
        return nullptr;
    }
    return s_timelineProvider->createTimeline(data.getBytes(), static_cast<size_t>(data.getSize()), fileName);
}

bool CSLoader::bindWidgetCallback(const std::string& callbackName, const std::string& callbackType,
                                  ui::Widget* widget, Node* handler) {
    auto* locator = dynamic_cast<authoring::WidgetCallBackHandlerProtocol*>(handler);
    if (locator == nullptr || widget == nullptr || callbackName.empty()) {
        return false;
    }
    if (callbackType == "Click") {
        if (auto callback = locator->locateClickCallback(callbackName)) {
            widget->addClickEventListener(callback);
            return true;
        }
    } else if (callbackType == "Touch") {
        if (auto callback = locator->locateTouchCallback(callbackName)) {
            widget->addTouchEventListener(callback);
            return true;
        }
    } else if (callbackType == "Event") {
        if (auto callback = locator->locateEventCallback(callbackName)) {
            widget->addGenericEventListener(callback);
            return true;
        }
    }
    return false;
}

Node* CSLoader::nestedLayoutNode(const authoring::OptionsTable* holder, const NodeLoadCallback& callback) {
    authoring::ProjectNodeReader* reader = authoring::ProjectNodeReader::getInstance();
    const auto* options = authoring::optionsAs<authoring::ProjectNodeOptionsTable>(optionsData(holder));
    const std::string fileName = options ? stringOf(options->fileName()) : std::string();
    Node* node = nullptr;
    Action* action = nullptr;
    FileUtils* files = FileUtils::getInstance();
    if (!fileName.empty() && !isPathInsideFolder(fileName)) {
        engineLog("CSLoader: nested layout \"%s\" refused: not a file inside the resource folders",
                  printableName(fileName).c_str());
    } else if (files != nullptr && !fileName.empty() && files->isFileExist(fileName)) {
        const std::string fullPath = files->fullPathForFilename(fileName);
        if (std::find(loadingFiles_.begin(), loadingFiles_.end(), fullPath) != loadingFiles_.end() ||
            nestingDepth_ >= kMaxNestedLayoutDepth) {
            // A layout that contains itself, directly or through others, would never finish.
            engineLog(
                "CSLoader: nested layout %s is not loaded (it nests itself or lies deeper than %d levels)",
                printableName(fileName).c_str(), kMaxNestedLayoutDepth);
        } else {
            const Data data = files->getDataFromFile(fullPath);
            ++nestingDepth_;
            node = createNodeFromData(data, callback, fileName);
            --nestingDepth_;
            if (node == nullptr) {
                return nullptr;
            }
            action = createTimeline(data, fileName);
        }
    }
    if (node == nullptr) {
        node = Node::create();
        if (node == nullptr) {
            return nullptr;
        }
    }
    reader->setPropsWithFlatBuffers(node, authoring::asTable(options));
    if (action != nullptr && s_timelineProvider != nullptr) {
        s_timelineProvider->startNestedTimeline(node, action, options->innerActionSpeed());
    }
    return node;
}

void CSLoader::attachChild(Node* parent, Node* child) {
    // A page view takes only layouts (as pages), a list view only widgets (as items).
    if (auto* pages = dynamic_cast<ui::PageView*>(parent)) {
        if (auto* layout = dynamic_cast<ui::Layout*>(child)) {
            pages->addPage(layout);
        }
    } else if (auto* list = dynamic_cast<ui::ListView*>(parent)) {
        if (auto* widget = dynamic_cast<ui::Widget*>(child)) {
            list->pushBackCustomItem(widget);
        }
    } else {
        parent->addChild(child);
    }
}

Node* CSLoader::nodeFromTree(const authoring::NodeTreeTable* tree, const NodeLoadCallback& callback) {
    // Tables may be shared by many parents: the node budget bounds what such a file builds.
    if (tree == nullptr || !authoring::chargeLayoutNode()) {
        return nullptr;
    }
    const std::string_view className = builtClassOf(tree);
    Node* node = nullptr;
    if (className == "ProjectNode") {
        node = nestedLayoutNode(tree->options(), callback);
    } else if (className == "SimpleAudio") {
        // An audio component on a plain node; without a component the node keeps its defaults.
        node = Node::create();
        authoring::ComAudioReader* reader = authoring::ComAudioReader::getInstance();
        const flatbuffers::Table* options = optionsData(tree->options());
        if (authoring::ComAudio* audio =
                reader != nullptr ? reader->createComAudioWithFlatBuffers(options) : nullptr) {
            audio->setName(kPlayableComponentName);
            node->addComponent(audio);
            reader->setPropsWithFlatBuffers(node, options);
        }
    } else {
        // A custom class without a registered reader drops the entry with its subtree, as an
        // unregistered class name does; the plain class name is not tried in its place.
        authoring::NodeReaderProtocol* reader = readerFor(className);
        if (reader == nullptr) {
            return nullptr;
        }
        node = reader->createNodeWithFlatBuffers(optionsData(tree->options()));
        if (node == nullptr) {
            return nullptr;
        }
        if (auto* widget = dynamic_cast<ui::Widget*>(node)) {
            bindWidgetCallback(widget->getCallbackName(), widget->getCallbackType(), widget,
                               currentCallbackHandler_);
        }
        if (dynamic_cast<authoring::WidgetCallBackHandlerProtocol*>(node) != nullptr) {
            callbackHandlers_.pushBack(node);
            currentCallbackHandler_ = node;
        }
    }
    if (node == nullptr) {
        return nullptr;
    }
    if (const auto* children = tree->children()) {
        for (const authoring::NodeTreeTable* childTree : *children) {
            Node* child = nodeFromTree(childTree, callback);
            if (child == nullptr) {
                continue;
            }
            attachChild(node, child);
            if (callback) {
                callback(child);
            }
        }
    }
    return node;
}

}  // namespace engine
