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
    // The bounce of the view's scrolling at its edges.
    virtual void setBounces(bool bounces) = 0;
    // Shows the bytes as a page of the given type ("text/html") and text encoding ("utf-8").
    virtual void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                          const std::string& baseURL) = 0;
    virtual void stopLoading() = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void setScalesPageToFit(bool scales) = 0;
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
    void setBounces(bool bounces);
    // Schemes compare without regard to case, as in addresses.
    void setJavascriptInterfaceScheme(const std::string& scheme) { jsScheme_ = scheme; }
    // Sets the web view up first, like the other loads.
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadUrl(const std::string& url);
    void loadFile(const std::string& path);
    void evaluateJS(const std::string& script);
    // Forwarded to the web view when there is one.
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    // The web view's answers; false without a web view.
    bool canGoBack() const;
    bool canGoForward() const;
    void setScalesPageToFit(bool scales);

    // The navigation decision: true lets the web view load url.
    bool shouldStartLoadWithRequest(const std::string& url);
    void webViewDidFinishLoad();
    void didFailLoadWithError(const std::string& failingURL);

    // The base address for markup: an absolute base as it is, a relative one under the bundle's
    // resources; spaces escaped, one closing "/".
    std::string fixedBaseURL(const std::string& baseURL) const;
    // True for a file address of a file inside the bundle's resources. The path is decoded
    // (percent escapes) before it is compared, so no escaped form of ".." or of a separator
    // climbs out; an address with a malformed escape or a NUL is refused.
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
