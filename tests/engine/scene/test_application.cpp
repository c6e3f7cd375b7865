// The application object: preferred language, device platform, URL opening without a shell, the
// frame interval handed to the display link, and the surface formats from the context attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestFixture.h"
#include "engine/scene/Application.h"
#include "engine/scene/GEDirectorCaller.h"
#include "engine/scene/GLViewImpl.h"
#include "platform/foundation/DeviceProfile.h"

namespace engine::testing {
namespace {

// Drives Application through a subclass whose launch result is a plain flag, and checks what
// reaches the URL opener, the shared director caller and the surface formats. Languages, opener,
// device profile and director caller are shared beyond one test, so the fixture starts with a
// fresh caller and puts them back afterwards. The surface-format test uses no fixture and resets
// the context attributes itself.
class TestApplication : public Application {
  public:
    bool applicationDidFinishLaunching() override { return launches; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    bool launches = true;
};

class ApplicationTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // A caller left by an earlier test goes first, so that step mode is set on the new
        // instance.
        GEDirectorCaller::destroy();
        GEDirectorCaller::sharedDirectorCaller()->setStepMode(true);
    }
    void TearDown() override {
        Application::setPreferredLanguages({"en"});
        // An opener may capture a test's locals by reference, as the one below does, so it must
        // not outlive the test.
        Application::setURLOpener(nullptr);
        platform::DeviceProfile::reset();
        GEDirectorCaller::destroy();
        SceneTest::TearDown();
    }
};

TEST_F(ApplicationTest, LanguageCodesAndNumbers) {
    TestApplication app;
    // The code is the part before '-' or '_', so "nb_NO" gives "nb". "sv" keeps its own code while
    // its type falls back to ENGLISH, as does an empty tag.
    const struct {
        const char* preferred;
        const char* code;
        Application::LanguageType type;
    } cases[] = {
        {"pt-BR", "pt", Application::LanguageType::PORTUGUESE},
        {"zh-Hans", "zh", Application::LanguageType::CHINESE},
        {"sv", "sv", Application::LanguageType::ENGLISH},
        {"bg", "bg", Application::LanguageType::BULGARIAN},
        {"nb_NO", "nb", Application::LanguageType::NORWEGIAN},
        {"", "", Application::LanguageType::ENGLISH},
    };
    for (const auto& c : cases) {
        Application::setPreferredLanguages({c.preferred});
        EXPECT_EQ(app.getCurrentLanguageCode(), c.code) << c.preferred;
        EXPECT_EQ(app.getCurrentLanguage(), c.type) << c.preferred;
    }
    Application::setPreferredLanguages({});
    EXPECT_EQ(app.getCurrentLanguage(), Application::LanguageType::ENGLISH);

    EXPECT_EQ(app.getTargetPlatform(), Application::Platform::IPHONE);
    // The same app object now answers IPAD, so the profile is read after construction.
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::tablet());
    EXPECT_EQ(app.getTargetPlatform(), Application::Platform::IPAD);
}

TEST_F(ApplicationTest, OpenURLGoesToTheHostOnlyAsData) {
    TestApplication app;
    EXPECT_FALSE(app.openURL("https://example.org/")) << "no opener: refused";
    std::vector<std::string> opened;
    Application::setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    const std::string hostile = "https://example.org/\"; rm -rf ~ #";
    EXPECT_TRUE(app.openURL(hostile));
    EXPECT_FALSE(app.openURL(""));
    // One entry shows two things: the quote, semicolon and spaces arrive unchanged, and the empty
    // URL was refused before the opener ran.
    EXPECT_EQ(opened, std::vector<std::string>{hostile});
}

TEST_F(ApplicationTest, RunStartsTheLoopAndIntervalsReachTheDisplayLink) {
    GEDirectorCaller* caller = GEDirectorCaller::sharedDirectorCaller();
    {
        // The inner scope ends this application before the next one is constructed, so
        // getInstance() below has one live object to name.
        TestApplication refusing;
        refusing.launches = false;
        refusing.run();
        EXPECT_FALSE(caller->isRunning());
    }
    TestApplication app;
    EXPECT_EQ(Application::getInstance(), &app);
    EXPECT_EQ(app.run(), 0);
    EXPECT_TRUE(caller->isRunning());
    director()->startAnimation();
    EXPECT_EQ(caller->getInterval(), 1);
    director()->pause();
    EXPECT_EQ(caller->getInterval(), 15);
    director()->resume();
    EXPECT_EQ(caller->getInterval(), 1);
}

TEST(GLViewImplTest, SurfaceFormatsFromContextAttributes) {
    GLView::setGLContextAttrs({8, 8, 8, 8, 16, 0});
    GLViewImpl::convertAttrs();
    EXPECT_EQ(GLViewImpl::getColorFormat(), GLViewImpl::ColorFormat::RGBA8);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), 0x81A5u) << "16/0 keeps the depth format";
    GLView::setGLContextAttrs({8, 8, 8, 8, 24, 8});
    GLViewImpl::convertAttrs();
    EXPECT_EQ(GLViewImpl::getDepthFormat(), 0x88F0u);
    // The values run red, green, blue, alpha, depth, stencil: 5, 6, 5 with no alpha picks RGB565,
    // and zero depth and stencil bits give depth format 0.
    GLView::setGLContextAttrs({5, 6, 5, 0, 0, 0});
    GLViewImpl::convertAttrs();
    EXPECT_EQ(GLViewImpl::getColorFormat(), GLViewImpl::ColorFormat::RGB565);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), 0u);
    GLView::setGLContextAttrs(GLContextAttrs());
}

}  // namespace
}  // namespace engine::testing
