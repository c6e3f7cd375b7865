// UIWebViewWrapper: the back end of a web-view widget, over a small WebViewBackend interface (the
// host's web view; tests use a fake). It loads content, runs scripts and turns navigation into
// callbacks; links in the JavaScript interface scheme call back into the engine instead of
// navigating, and only when the page that follows them comes from the application bundle: a page
// from the network cannot drive the engine. No browser is part of this system. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

// What the wrapper needs of a platform web view.
class WebViewBackend {
  public:
    virtual ~WebViewBackend() = default;
    virtual void setFrame(float x, float y, float width, float height) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void loadHTMLString(const std::string& html, const std::string& baseURL) = 0;
    virtual void loadURL(const std::string& url) = 0;
    virtual void evaluateJS(const std::string& script) = 0;
    // The address of the page shown now (empty when none).
    virtual std::string currentURL() const = 0;
};

class UIWebViewWrapper {
  public:
    using URLCallback = std::function<void(const std::string& url)>;
    using ShouldStart = std::function<bool(const std::string& url)>;
    using BackendFactory = std::function<std::unique_ptr<WebViewBackend>()>;

    // bundleResourcePath: absolute path of the bundle's resources (no trailing "/").
    UIWebViewWrapper(BackendFactory factory, std::string bundleResourcePath);
    ~UIWebViewWrapper();

    void setupWebView();
    WebViewBackend* webView() const { return webView_.get(); }
    void setFrame(float x, float y, float width, float height);
    void setVisible(bool visible);
    void setJavascriptInterfaceScheme(const std::string& scheme) { jsScheme_ = scheme; }
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadUrl(const std::string& url);
    void loadFile(const std::string& path);
    void evaluateJS(const std::string& script);

    // The navigation decision: true lets the web view load url.
    bool shouldStartLoadWithRequest(const std::string& url);
    void webViewDidFinishLoad();
    void didFailLoadWithError(const std::string& failingURL);

    // The base address for markup: an absolute base as it is, a relative one under the bundle's
    // resources; spaces escaped, one closing "/".
    std::string fixedBaseURL(const std::string& baseURL) const;
    // True for a file address inside the bundle's resources.
    bool isBundleURL(const std::string& url) const;

    ShouldStart shouldStartLoading;
    URLCallback didFinishLoading;
    URLCallback didFailLoading;
    URLCallback onJsCallback;

  private:
    BackendFactory factory_;
    std::string bundleResourcePath_;
    std::unique_ptr<WebViewBackend> webView_;
    std::string jsScheme_;
    bool hasFrame_ = false;
    float frame_[4] = {0, 0, 0, 0};
};

}  // namespace engine
