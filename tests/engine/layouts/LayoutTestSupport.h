// Shared set-up of the layout tests: the shared GL context (sprites need shader programs), a
// fresh director, a temporary bundle folder as the file utilities' root, and helpers that convert
// authoring XML snippets and load the result.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GLTestFixture.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/FileUtils.h"
#include "engine/core/ObjectFactory.h"
#include "engine/layouts/CSLoader.h"
#include "engine/layouts/LayoutXmlConverter.h"
#include "engine/platform/FileUtilsApple.h"
#include "engine/scene/Director.h"
#include "engine/scene/SpriteFrame.h"

namespace engine::testing {

// The authoring document around one root node element.
inline std::string layoutDocument(const std::string& rootElement, const std::string& extra = "") {
    return "<LayoutFile>" + extra + rootElement + "</LayoutFile>";
}

// Converts a document; the test fails when the converter refuses it.
inline std::vector<uint8_t> convertLayout(const std::string& document) {
    auto bytes = authoring::LayoutXmlConverter::getInstance()->convertDocument(document);
    EXPECT_TRUE(bytes.has_value()) << authoring::LayoutXmlConverter::getInstance()->lastError();
    return bytes.value_or(std::vector<uint8_t>());
}

inline const authoring::LayoutFileTable* layoutTable(const std::vector<uint8_t>& bytes) {
    return authoring::GetLayoutFileTable(bytes.data());
}

// The options table of the root node of a converted layout.
template <typename T>
const T* rootOptions(const std::vector<uint8_t>& bytes) {
    const auto* tree = layoutTable(bytes)->nodeTree();
    return tree && tree->options() ? reinterpret_cast<const T*>(tree->options()->data()) : nullptr;
}

class LayoutTest : public test::GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-layouts-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        FileUtilsApple::setBundlePath(root_);
        FileUtilsApple::setDataPath(root_ + "/data");
        FileUtils::destroyInstance();
        FileUtilsApple::install();
        Director::getInstance()->setWinSize(Size(480.0f, 320.0f));
    }
    void TearDown() override {
        if (root_.empty())
            return;
        drainPool();
        CSLoader::destroyInstance();
        SpriteFrameCache::destroyInstance();
        Director::destroyInstance();
        drainPool();
        FileUtils::destroyInstance();
        FileUtilsApple::setBundlePath("");
        FileUtilsApple::setDataPath("");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        GLTest::TearDown();
    }
    static void drainPool() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    // Converts a root element and loads it from memory.
    Node* load(const std::string& rootElement, const CSLoader::NodeLoadCallback& callback = nullptr) {
        const std::vector<uint8_t> bytes = convertLayout(layoutDocument(rootElement));
        return CSLoader::getInstance()->createNodeFromBytes(bytes.data(), bytes.size(), callback, "test.csb");
    }
    // Writes bytes (or text) into the bundle folder under a relative name.
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::filesystem::create_directories(std::filesystem::path(root_ + "/" + name).parent_path());
        std::ofstream out(root_ + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void writeText(const std::string& name, const std::string& text) {
        writeFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    void writeLayout(const std::string& name, const std::string& rootElement) {
        writeFile(name, convertLayout(layoutDocument(rootElement)));
    }

    std::string root_;
};

}  // namespace engine::testing
