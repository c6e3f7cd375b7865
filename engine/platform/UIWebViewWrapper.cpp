/*
 * Drives a platform web view that is made on first need: loads, scripts, page scaling and frames
 * go through setupWebView, while the other calls act only on a view that already exists. Markup
 * and raw data get their base address from fixedBaseURL. In the other direction the host reports
 * navigation, and shouldStartLoadWithRequest sorts it: addresses in the interface scheme go to
 * onJsCallback if isBundleURL accepts the page shown now, and the rest go to shouldStartLoading.
 * Callbacks are copied before they run, since one may replace itself.
 */
#include "engine/platform/UIWebViewWrapper.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "engine/core/InputLimits.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

std::string schemeOf(const std::string& url) {
    size_t colon = url.find(':');
    return colon == std::string::npos ? std::string() : url.substr(0, colon);
}

bool sameScheme(const std::string& a, const std::string& b) {
    // The size test must come first: this form of std::equal reads as many characters from b as a
    // has. The casts matter too, because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Negative, so it cannot be mistaken for a digit; percentDecoded tests for it.
    return -1;
}

// The percent-decoded text, or nullopt for a malformed escape or a decoded NUL.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // An escape cut off by the end of the text, such as "%4", counts as malformed instead
            // of reading past it.
            const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            // "%2e" gives 2 * 16 + 14 = 46, the dot. Decoding is a single pass, so "%252e" becomes
            // the text "%2e" and not a dot.
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // Tested after decoding, so a raw NUL and "%00" are both refused.
        if (c == '\0')
            return std::nullopt;
        out += c;
    }
    return out;
}

}  // namespace

UIWebViewWrapper::UIWebViewWrapper(BackendFactory factory, std::string bundleResourcePath)
    : factory_(std::move(factory)), bundleResourcePath_(std::move(bundleResourcePath)) {}

UIWebViewWrapper::~UIWebViewWrapper() = default;

// May be called repeatedly: an existing view is kept. The factory can be empty or return null, so
// callers test webView_ again afterwards, and the next call tries once more.
void UIWebViewWrapper::setupWebView() {
    if (!webView_ && factory_)
        webView_ = factory_();
}

void UIWebViewWrapper::setFrame(float x, float y, float width, float height) {
    setupWebView();
    // hasFrame_ lets a first frame of all zeros through, which would otherwise equal the initial
    // frame_. Without a view nothing is stored, so the same frame is still applied once a view
    // exists.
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

void UIWebViewWrapper::setBounces(bool bounces) {
    if (webView_)
        webView_->setBounces(bounces);
}

void UIWebViewWrapper::loadData(const std::string& data, const std::string& mimeType,
                                const std::string& encoding, const std::string& baseURL) {
    setupWebView();
    if (webView_)
        webView_->loadData(data, mimeType, encoding, fixedBaseURL(baseURL));
}

void UIWebViewWrapper::stopLoading() {
    if (webView_)
        webView_->stopLoading();
}

void UIWebViewWrapper::reload() {
    if (webView_)
        webView_->reload();
}

void UIWebViewWrapper::goBack() {
    if (webView_)
        webView_->goBack();
}

void UIWebViewWrapper::goForward() {
    if (webView_)
        webView_->goForward();
}

bool UIWebViewWrapper::canGoBack() const {
    return webView_ && webView_->canGoBack();
}

bool UIWebViewWrapper::canGoForward() const {
    return webView_ && webView_->canGoForward();
}

void UIWebViewWrapper::setScalesPageToFit(bool scales) {
    setupWebView();
    if (webView_)
        webView_->setScalesPageToFit(scales);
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
    constexpr std::string_view kFile = "file://";
    if (bundleResourcePath_.empty() || url.compare(0, kFile.size(), kFile) != 0)
        return false;
    // The path without its query and fragment, decoded: "%2e%2E" is "..", "%2f" is "/".
    std::string_view path(url);
    path.remove_prefix(kFile.size());
    // Cut before decoding, so an escaped "%3f" or "%23" stays part of the file name instead of
    // starting a query or fragment.
    path = path.substr(0, path.find_first_of("?#"));
    const std::optional<std::string> decoded = percentDecoded(path);
    // The closing slash keeps siblings out: "/app/res2/x" does not start with "/app/res/".
    const std::string prefix = bundleResourcePath_ + "/";
    if (!decoded || decoded->compare(0, prefix.size(), prefix) != 0)
        return false;
    return isPathInsideFolder(std::string_view(*decoded).substr(prefix.size()));
}

bool UIWebViewWrapper::shouldStartLoadWithRequest(const std::string& url) {
    // An unset interface scheme must match nothing; without the empty test, an address with no
    // colon would count as an interface call.
    if (!jsScheme_.empty() && sameScheme(schemeOf(url), jsScheme_)) {
        // The bridge serves the bundle's own pages only.
        std::string page = webView_ ? webView_->currentURL() : std::string();
        if (isBundleURL(page)) {
            if (const auto callback = onJsCallback)  // copies run: a callback may set another
                callback(url);
        } else {
            engineLog("UIWebViewWrapper: interface call from a page outside the bundle ignored");
        }
        // Interface addresses are never navigated to, even when the call was ignored or no
        // callback is set.
        return false;
    }
    // With no callback set, or for an empty address, the load is allowed.
    if (const auto decide = shouldStartLoading; decide && !url.empty())
        return decide(url);
    return true;
}

void UIWebViewWrapper::webViewDidFinishLoad() {
    if (const auto callback = didFinishLoading; callback && webView_)
        callback(webView_->currentURL());
}

void UIWebViewWrapper::didFailLoadWithError(const std::string& failingURL) {
    if (const auto callback = didFailLoading; callback && !failingURL.empty())
        callback(failingURL);
}

}  // namespace engine
