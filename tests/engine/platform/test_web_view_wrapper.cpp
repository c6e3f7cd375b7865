// The web view back end's rules over a fake web view: the interface scheme, the navigation
// decision, base addresses, and the bridge that answers only pages from the bundle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/UIWebViewWrapper.h"

namespace engine {
namespace {

// Stands in for the real web view by writing the calls it gets as text into a log the test owns.
// Tests compare the whole log, so both the arguments and the order of the calls count.
class FakeWebView : public WebViewBackend {
  public:
    explicit FakeWebView(std::vector<std::string>* log) : log_(log) {}
    void setFrame(float x, float y, float w, float h) override {
        log_->push_back("frame " + std::to_string(int(x)) + "," + std::to_string(int(y)) + "," +
                        std::to_string(int(w)) + "," + std::to_string(int(h)));
    }
    // Leaves no trace in the log, so a visibility call cannot upset an exact comparison.
    void setVisible(bool) override {}
    // Only the base is logged, since that is the part the wrapper works out. The current address
    // stays as it was.
    void loadHTMLString(const std::string&, const std::string& base) override {
        log_->push_back("html " + base);
    }
    // Moves the current address at once, with no loading step. Finish and failure are reported
    // only when a test calls the wrapper itself.
    void loadURL(const std::string& url) override {
        log_->push_back("load " + url);
        current = url;
    }
    void evaluateJS(const std::string&) override {}
    std::string currentURL() const override { return current; }
    void setBounces(bool bounces) override { log_->push_back(bounces ? "bounces" : "no bounces"); }
    void loadData(const std::string& data, const std::string& type, const std::string& encoding,
                  const std::string& base) override {
        log_->push_back("data " + data + " " + type + " " + encoding + " " + base);
    }
    // A history of loaded addresses with a position, as a browser keeps it.
    void stopLoading() override { log_->push_back("stop"); }
    void reload() override { log_->push_back("reload"); }
    void goBack() override { log_->push_back("back"); }
    void goForward() override { log_->push_back("forward"); }
    // The two history answers are flags set by the test; goBack and goForward do not change them.
    bool canGoBack() const override { return back; }
    bool canGoForward() const override { return forward; }
    void setScalesPageToFit(bool scales) override { log_->push_back(scales ? "fit" : "no fit"); }
    std::string current;
    bool back = false;
    bool forward = false;

  private:
    // Not owned: the log must outlive the fake.
    std::vector<std::string>* log_;
};

class WebViewWrapperTest : public ::testing::Test {
  protected:
    // The wrapper gets a factory rather than a view, so a test can act before any web view exists.
    // The second argument is the root that file addresses and relative bases are measured against.
    WebViewWrapperTest() : wrapper([this] { return std::make_unique<FakeWebView>(&log); }, "/app/Resources") {
        wrapper.setJavascriptInterfaceScheme("velmora");
        wrapper.onJsCallback = [this](const std::string& url) { calls.push_back(url); };
    }
    // The cast holds because the factory makes nothing but FakeWebView; a null pointer stays null
    // through it.
    FakeWebView* view() { return static_cast<FakeWebView*>(wrapper.webView()); }
    std::vector<std::string> log;
    std::vector<std::string> calls;
    // Declared last so that it is destroyed first, while the log and the call list its callbacks
    // write to still exist.
    UIWebViewWrapper wrapper;
};

TEST_F(WebViewWrapperTest, InterfaceSchemeNeverNavigatesAndAnswersOnlyBundlePages) {
    wrapper.loadFile("/app/Resources/help/index.html");
    // False means the web view must not navigate, though the callback has received the full
    // address.
    EXPECT_FALSE(wrapper.shouldStartLoadWithRequest("velmora://deal?n=7"));
    EXPECT_EQ(calls, std::vector<std::string>{"velmora://deal?n=7"});

    // Each address fails to name a page under the root. %2e%2e decodes to two dots, so the fourth
    // resolves to /app/x.html; %2f hides a slash in the same way. %zz is no valid escape, %00
    // decodes to a zero byte, the bare root names no page, and ResourcesEvil shares the root's
    // letters without the slash that should follow them.
    const char* outside[] = {"https://example.org/page.html",
                             "file:///tmp/evil.html",
                             "file:///app/Resources/../Documents/x.html",
                             "file:///app/Resources/%2e%2e/x.html",
                             "file:///app/Resources/%2e%2E/x.html",
                             "file:///app/Resources/..%2fDocuments/x.html",
                             "file:///app/Resources/help/..%2F..%2Fx.html",
                             "file:///app/Resources%2f..%2fDocuments/x.html",
                             "file:///app/Resources/%zz/x.html",
                             "file:///app/Resources/x%00.html",
                             "file:///app/Resources/",
                             "file:///app/ResourcesEvil/x.html",
                             ""};
    for (const char* page : outside) {
        // Set directly, so the verdict has to follow the page shown now and not the bundle page
        // loaded earlier.
        view()->current = page;
        EXPECT_FALSE(wrapper.shouldStartLoadWithRequest("velmora://deal?n=8")) << page;
    }
    // The one call is that from help/index.html above.
    EXPECT_EQ(calls.size(), 1u) << "pages from outside the bundle cannot call the engine";

    // Escapes that stay inside still name a bundle page; the scheme matches in any case.
    view()->current = "file:///app/Resources/help%20pages/index.html?x=..#top";
    // The two dots here belong to the query, which starts after the path has ended, so they are no
    // step upwards.
    EXPECT_FALSE(wrapper.shouldStartLoadWithRequest("VELMORA://deal?n=9"));
    EXPECT_FALSE(wrapper.shouldStartLoadWithRequest("Velmora://deal?n=10"));
    // Matching ignores case but the callback gets each address as it was written.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"velmora://deal?n=7", "VELMORA://deal?n=9", "Velmora://deal?n=10"}));
}

TEST_F(WebViewWrapperTest, HistoryLoadingAndViewSettingsReachTheWebView) {
    // Before the web view exists: nothing to forward, no history.
    wrapper.stopLoading();
    wrapper.goBack();
    EXPECT_FALSE(wrapper.canGoBack());
    EXPECT_FALSE(wrapper.canGoForward());
    EXPECT_TRUE(log.empty());

    wrapper.loadData("<p>hi</p>", "text/html", "utf-8", "help pages");
    ASSERT_NE(view(), nullptr) << "loadData sets the web view up like the other loads";
    wrapper.setBounces(false);
    wrapper.setScalesPageToFit(true);
    wrapper.stopLoading();
    wrapper.reload();
    wrapper.goBack();
    wrapper.goForward();
    // Only one flag is set at first, so an answer taken from the wrong direction would show.
    view()->back = true;
    EXPECT_TRUE(wrapper.canGoBack());
    EXPECT_FALSE(wrapper.canGoForward());
    view()->forward = true;
    EXPECT_TRUE(wrapper.canGoForward());
    // The relative base is joined to the root, its space escaped and a closing slash added. The
    // history questions leave no entry.
    EXPECT_EQ(log,
              (std::vector<std::string>{"data <p>hi</p> text/html utf-8 file:///app/Resources/help%20pages/",
                                        "no bounces", "fit", "stop", "reload", "back", "forward"}));
}

TEST_F(WebViewWrapperTest, NavigationDecisionAndCallbacks) {
    EXPECT_TRUE(wrapper.shouldStartLoadWithRequest("https://example.org/")) << "no decider: allowed";
    wrapper.shouldStartLoading = [](const std::string& url) {
        return url.find("blocked") == std::string::npos;
    };
    EXPECT_FALSE(wrapper.shouldStartLoadWithRequest("https://example.org/blocked"));
    EXPECT_TRUE(wrapper.shouldStartLoadWithRequest("https://example.org/open"));

    std::vector<std::string> finished, failed;
    wrapper.didFinishLoading = [&](const std::string& url) { finished.push_back(url); };
    wrapper.didFailLoading = [&](const std::string& url) { failed.push_back(url); };
    wrapper.loadUrl("https://example.org/a");
    wrapper.webViewDidFinishLoad();
    // A failure without an address is not reported: only the one for /b arrives below.
    wrapper.didFailLoadWithError("");
    wrapper.didFailLoadWithError("https://example.org/b");
    EXPECT_EQ(finished, std::vector<std::string>{"https://example.org/a"});
    EXPECT_EQ(failed, std::vector<std::string>{"https://example.org/b"});
}

// Each callback sets another in its own place and then reads what it captured: the wrapper runs
// copies.
TEST_F(WebViewWrapperTest, CallbacksMayReplaceThemselves) {
    const std::string capture(32, 'c');  // on the heap, so a freed capture is noticed
    // Assigning to the member destroys the callable stored there while this body is still running.
    // Reading capture afterwards works only because the body belongs to a copy.
    wrapper.onJsCallback = [this, capture](const std::string&) {
        wrapper.onJsCallback = [](const std::string&) {};
        calls.push_back("js" + std::to_string(capture.size()));
    };
    wrapper.shouldStartLoading = [this, capture](const std::string&) {
        wrapper.shouldStartLoading = [](const std::string&) { return true; };
        calls.push_back("start" + std::to_string(capture.size()));
        return true;
    };
    wrapper.didFinishLoading = [this, capture](const std::string&) {
        wrapper.didFinishLoading = [](const std::string&) {};
        calls.push_back("finish" + std::to_string(capture.size()));
    };
    wrapper.didFailLoading = [this, capture](const std::string&) {
        wrapper.didFailLoading = [](const std::string&) {};
        calls.push_back("fail" + std::to_string(capture.size()));
    };
    // The interface call is answered only for a bundle page, so without this load onJsCallback
    // would not run.
    wrapper.loadFile("/app/Resources/help/index.html");
    // The second pass meets the replacements, which record nothing. Each name therefore appears
    // once; a wrapper that put its copy back after the call would give it twice.
    for (int pass = 0; pass < 2; ++pass) {
        wrapper.shouldStartLoadWithRequest("velmora://deal");
        wrapper.shouldStartLoadWithRequest("https://example.org/");
        wrapper.webViewDidFinishLoad();
        wrapper.didFailLoadWithError("https://example.org/b");
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"js32", "start32", "finish32", "fail32"}));
}

TEST_F(WebViewWrapperTest, BaseAddressesAndFrames) {
    // A relative directory goes under the root and gains a slash, an empty one gives the root
    // itself, and an absolute one replaces the root without doubling its slash.
    EXPECT_EQ(wrapper.fixedBaseURL("help pages"), "file:///app/Resources/help%20pages/");
    EXPECT_EQ(wrapper.fixedBaseURL(""), "file:///app/Resources/");
    EXPECT_EQ(wrapper.fixedBaseURL("/abs/dir/"), "file:///abs/dir/");
    wrapper.setFrame(1, 2, 300, 200);
    // Repeating the same frame must add nothing: the log holds a single frame entry, ahead of the
    // load.
    wrapper.setFrame(1, 2, 300, 200);
    wrapper.loadHTMLString("<p>hi</p>", "help");
    EXPECT_EQ(log, (std::vector<std::string>{"frame 1,2,300,200", "html file:///app/Resources/help/"}));
}

}  // namespace
}  // namespace engine
