#include "engine/platform/UIWebViewWrapper.h"

#include "engine/core/Log.h"

namespace engine {

namespace {
std::string schemeOf(const std::string& url) {
    size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}
}  // namespace

UIWebViewWrapper::UIWebViewWrapper(BackendFactory factory, std::string bundleResourcePath)
    : factory_(std::move(factory)), bundleResourcePath_(std::move(bundleResourcePath)) {}

UIWebViewWrapper::~UIWebViewWrapper() = default;

void UIWebViewWrapper::setupWebView() {
    if (!webView_ && factory_)
        webView_ = factory_();
}

void UIWebViewWrapper::setFrame(float x, float y, float width, float height) {
    setupWebView();
    if (!webView_ ||
        (hasFrame_ && frame_[0] == x && frame_[1] == y && frame_[2] == width && frame_[3] == height))
        return;
    hasFrame_ = true;
    frame_[0] = x;
    frame_[1] = y;
    frame_[2] = width;
    frame_[3] = height;
    webView_->setFrame(x, y, width, height);
}

void UIWebViewWrapper::setVisible(bool visible) {
    if (webView_)
        webView_->setVisible(visible);
}

void UIWebViewWrapper::loadHTMLString(const std::string& html, const std::string& baseURL) {
    setupWebView();
    if (webView_)
        webView_->loadHTMLString(html, fixedBaseURL(baseURL));
}

void UIWebViewWrapper::loadUrl(const std::string& url) {
    setupWebView();
    if (webView_)
        webView_->loadURL(url);
}

void UIWebViewWrapper::loadFile(const std::string& path) {
    setupWebView();
    if (webView_)
        webView_->loadURL("file://" + path);
}

void UIWebViewWrapper::evaluateJS(const std::string& script) {
    setupWebView();
    if (webView_)
        webView_->evaluateJS(script);
}

std::string UIWebViewWrapper::fixedBaseURL(const std::string& baseURL) const {
    std::string path = !baseURL.empty() && baseURL[0] == '/' ? baseURL : bundleResourcePath_ + "/" + baseURL;
    std::string escaped;
    for (char c : path)
        escaped += c == ' ' ? std::string("%20") : std::string(1, c);
    if (escaped.empty() || escaped.back() != '/')
        escaped += '/';
    return "file://" + escaped;
}

bool UIWebViewWrapper::isBundleURL(const std::string& url) const {
    const std::string prefix = "file://" + bundleResourcePath_ + "/";
    if (bundleResourcePath_.empty() || url.compare(0, prefix.size(), prefix) != 0)
        return false;
    // No climbing out of the bundle through dot segments (plain or escaped).
    for (const char* dots : {"/../", "/..?", "/..#", "%2e%2e", "%2E%2E", "%2e.", ".%2e", "%2E.", ".%2E"}) {
        if (url.find(dots) != std::string::npos)
            return false;
    }
    return url.size() < 3 || url.compare(url.size() - 3, 3, "/..") != 0;
}

bool UIWebViewWrapper::shouldStartLoadWithRequest(const std::string& url) {
    if (!jsScheme_.empty() && schemeOf(url) == jsScheme_) {
        // The bridge serves the bundle's own pages only.
        std::string page = webView_ ? webView_->currentURL() : std::string();
        if (isBundleURL(page)) {
            if (onJsCallback)
                onJsCallback(url);
        } else {
            engineLog("UIWebViewWrapper: interface call from a page outside the bundle ignored");
        }
        return false;
    }
    if (shouldStartLoading && !url.empty())
        return shouldStartLoading(url);
    return true;
}

void UIWebViewWrapper::webViewDidFinishLoad() {
    if (didFinishLoading && webView_)
        didFinishLoading(webView_->currentURL());
}

void UIWebViewWrapper::didFailLoadWithError(const std::string& failingURL) {
    if (didFailLoading && !failingURL.empty())
        didFailLoading(failingURL);
}

}  // namespace engine
