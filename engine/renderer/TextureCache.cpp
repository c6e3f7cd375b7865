#include "engine/renderer/TextureCache.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/NinePatchImageParser.h"
#include "engine/renderer/TextureGL.h"

namespace engine {

namespace {

std::mutex gSuffixMutex;
std::string gEtc1AlphaSuffix = "@alpha";
std::atomic<std::int64_t> gLoaderCpuNanoseconds{0};

std::int64_t threadCpuNanoseconds() {
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) {
        return 0;
    }
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A plain stat of a full path: safe on the loader thread (FileUtils keeps unlocked caches).
bool regularFileExists(const std::string& fullPath) {
    struct stat info {};
    return !fullPath.empty() && ::stat(fullPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

struct TextureCache::AsyncStruct {
    std::string filename;
    std::function<void(Texture2D*)> callback;
    Image* image = new Image;
    Image* imageAlpha = new Image;
    PixelFormat pixelFormat = PixelFormat::AUTO;
    std::string alphaSuffix;
    bool loadSuccess = false;
    // Made by the loader in its own context (name 0: the GL thread uploads the image itself).
    Texture2D::Upload upload;
    // The loader's upload went to a texture made before the request completed (addImage took it),
    // and the decoded pixels went with it.
    bool uploadTaken = false;

    ~AsyncStruct() {
        image->release();
        imageAlpha->release();
        // An upload nobody took over (the cache quit first) goes with the request.
        if (upload.name != 0) {
            textureGL::deleteTexture(upload.name);
        }
    }
};

TextureCache::TextureCache(Scheduler* scheduler) : scheduler_(scheduler) {
    textures_.max_load_factor(1.0f);
}

TextureCache::~TextureCache() {
    waitForQuit();
    for (auto& entry : textures_) {
        entry.second->release();
    }
    textures_.clear();
    // Not current on this thread (the loader released it when it stopped): only destroyed.
    loaderContext_.reset();
}

bool TextureCache::uploadOnLoaderThread(GLContext& context) {
    std::string why;
    std::unique_ptr<GLContext> loaderContext = context.createWorker(&why);
    if (!loaderContext) {
        engineLog("TextureCache: the loader thread decodes only, no context of its own: %s", why.c_str());
        return false;
    }
    const int maxSize = textureGL::maxTextureSize();
    std::lock_guard<std::mutex> lock(requestMutex_);
    if (loaderContext_) {
        return true;  // the loader may hold the first one current: keep it
    }
    loaderContext_ = std::move(loaderContext);
    loaderMaxTextureSize_ = maxSize;
    return true;
}

std::string TextureCache::getDescription() const {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "<TextureCache | Number of textures = %d>",
                  static_cast<int>(textures_.size()));
    return buffer;
}

void TextureCache::setETC1AlphaFileSuffix(const std::string& suffix) {
    std::lock_guard<std::mutex> lock(gSuffixMutex);
    gEtc1AlphaSuffix = suffix;
}

std::string TextureCache::getETC1AlphaFileSuffix() {
    std::lock_guard<std::mutex> lock(gSuffixMutex);
    return gEtc1AlphaSuffix;
}

namespace {

// A ".9.png" picture's stretch marks become the texture's whole-texture cap insets.
void recordNinePatchInsets(Texture2D* texture, Image* image, const std::string& path) {
    if (!NinePatchImageParser::isNinePatchPath(path))
        return;
    NinePatchImageParser parser(image, Rect(0, 0, image->getWidth(), image->getHeight()), false);
    texture->addSpriteFrameCapInset(nullptr, parser.readCapInsets());
}

}  // namespace

Texture2D* TextureCache::makeTexture(Image* image, PixelFormat format) {
    auto* texture = new Texture2D;
    if (!texture->initWithImage(image, format)) {
        texture->release();
        return nullptr;
    }
    return texture;
}

Texture2D* TextureCache::addImage(const std::string& path) {
    // Before each decode (GL thread): the decoder learns what the GPU samples directly.
    textureGL::applyConfigurationToImages();
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) {
        return nullptr;
    }
    const std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty()) {
        return nullptr;
    }
    auto it = textures_.find(fullPath);
    if (it != textures_.end()) {
        return it->second;
    }
    if (Texture2D* pending = finishPending(fullPath, Texture2D::getDefaultAlphaPixelFormat())) {
        return pending;
    }
    auto* image = new Image;
    Texture2D* texture = nullptr;
    if (image->initWithImageFile(fullPath)) {
        texture = makeTexture(image, Texture2D::getDefaultAlphaPixelFormat());
    }
    if (texture != nullptr) {
        textures_.emplace(fullPath, texture);  // the creation reference is the cache's
        const std::string suffix = getETC1AlphaFileSuffix();
        if (image->getFileType() == Image::Format::ETC && !suffix.empty() &&
            files->isFileExist(path + suffix)) {
            auto* alphaImage = new Image;
            if (alphaImage->initWithImageFile(path + suffix)) {
                if (Texture2D* alpha = makeTexture(alphaImage, Texture2D::getDefaultAlphaPixelFormat())) {
                    texture->setAlphaTexture(alpha);
                    alpha->release();
                }
            }
            alphaImage->release();
        }
        recordNinePatchInsets(texture, image, path);
    }
    image->release();
    return texture;
}

Texture2D* TextureCache::addImageWithKey(Image* image, const std::string& key) {
    auto it = textures_.find(key);
    if (it != textures_.end()) {
        return it->second;
    }
    if (image == nullptr) {
        return nullptr;
    }
    Texture2D* texture = makeTexture(image, Texture2D::getDefaultAlphaPixelFormat());
    if (texture != nullptr) {
        textures_.emplace(key, texture);
    }
    return texture;
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback) {
    textureGL::applyConfigurationToImages();
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files != nullptr ? files->fullPathForFilename(path) : std::string();
    auto it = textures_.find(fullPath);
    if (!fullPath.empty() && it != textures_.end()) {
        if (callback) {
            callback(it->second);
        }
        return;
    }
    if (fullPath.empty() || !files->isFileExist(fullPath) || scheduler_ == nullptr) {
        if (callback) {
            callback(nullptr);
        }
        return;
    }
    if (!loadingThread_) {
        {
            std::lock_guard<std::mutex> lock(requestMutex_);
            needQuit_ = false;
        }
        loadingThread_ = std::make_unique<std::thread>(&TextureCache::loadImage, this);
    }
    if (asyncRefCount_ == 0) {
        scheduler_->schedule(scheduleSelector(&TextureCache::addImageAsyncCallBack), this, 0, false);
    }
    ++asyncRefCount_;
    auto* request = new AsyncStruct;
    request->filename = fullPath;
    request->callback = callback;
    request->pixelFormat = Texture2D::getDefaultAlphaPixelFormat();
    request->alphaSuffix = getETC1AlphaFileSuffix();
    asyncStructQueue_.push_back(request);
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        requestQueue_.push_back(request);
    }
    sleepCondition_.notify_one();
}

void TextureCache::loadImage() {
    GLContext* current = nullptr;  // the loader's context, once made current here
    for (;;) {
        AsyncStruct* request = nullptr;
        GLContext* context = nullptr;
        int maxTextureSize = 0;
        {
            std::unique_lock<std::mutex> lock(requestMutex_);
            // The predicate is checked under the lock the producers hold while appending, so a
            // request or a quit that arrives before the wait is never missed.
            sleepCondition_.wait(lock, [this] { return needQuit_ || !requestQueue_.empty(); });
            if (needQuit_) {
                // The thread's EGL state goes with it, so nothing of it outlives the thread.
                if (current != nullptr) {
                    current->releaseCurrent();
                }
                gLoaderCpuNanoseconds += threadCpuNanoseconds();
                return;
            }
            request = requestQueue_.front();
            requestQueue_.pop_front();
            context = loaderContext_.get();
            maxTextureSize = loaderMaxTextureSize_;
        }
        // The loader touches only the request's images and its own copies of the path and suffix.
        request->loadSuccess = request->image->initWithImageFileThreadSafe(request->filename);
        if (request->loadSuccess && request->image->getFileType() == Image::Format::ETC &&
            !request->alphaSuffix.empty()) {
            const std::string alphaPath = request->filename + request->alphaSuffix;
            if (regularFileExists(alphaPath)) {
                request->imageAlpha->initWithImageFileThreadSafe(alphaPath);
            }
        }
        // A nine-patch's marks and an ETC picture's alpha companion are read from the image on the
        // GL thread: those keep their image and are uploaded there.
        if (context != nullptr && request->loadSuccess &&
            request->image->getFileType() != Image::Format::ETC &&
            !NinePatchImageParser::isNinePatchPath(request->filename)) {
            if (current == nullptr && context->makeCurrent()) {
                current = context;
                GLProgram::warmUpCompiler();
            }
            if (current != nullptr && Texture2D::uploadOnWorker(request->image, request->pixelFormat,
                                                                maxTextureSize, request->upload)) {
                // The pixels are on the GPU now: the decoded copy is freed here, not on the GL thread.
                request->image->release();
                request->image = new Image;
            }
        }
        {
            std::lock_guard<std::mutex> lock(responseMutex_);
            responseQueue_.push_back(request);
        }
        responseCondition_.notify_all();
    }
}

Texture2D* TextureCache::finishPending(const std::string& fullPath, PixelFormat format) {
    // The first pending request for the picture in the format in force now: its texture is made
    // from the loader's answer. A request in another format gives another texture, so the picture
    // is then decoded here as it would be with nothing pending.
    AsyncStruct* request = nullptr;
    for (AsyncStruct* pending : asyncStructQueue_) {
        if (pending->filename == fullPath && pending->pixelFormat == format) {
            request = pending;
            break;
        }
    }
    if (request == nullptr || !loadingThread_) {
        return nullptr;
    }
    {
        // The loader answers in request order; only its answer to this request is waited for.
        // Nothing is completed here: every callback runs in the per-frame step, never inside a
        // caller of addImage, and that step then finds this texture cached.
        std::unique_lock<std::mutex> lock(responseMutex_);
        responseCondition_.wait(lock, [this, request] {
            return std::find(responseQueue_.begin(), responseQueue_.end(), request) != responseQueue_.end();
        });
    }
    // The loader is done with the request: it stays queued, and only the GL thread touches it now.
    Texture2D* texture = textureFromResponse(request);
    if (texture != nullptr) {
        textures_.emplace(request->filename, texture);  // the creation reference is the cache's
    }
    return texture;
}

Texture2D* TextureCache::textureFromResponse(AsyncStruct* request) {
    if (request->upload.name != 0) {
        auto* texture = new Texture2D;
        texture->initWithUpload(std::move(request->upload));
        request->upload.name = 0;  // the texture's now
        request->uploadTaken = true;
        return texture;
    }
    if (!request->loadSuccess) {
        return nullptr;
    }
    // The texture made from the loader's upload was removed before the request completed: the
    // request still gets a new texture, from the picture read again (its first pixels are gone).
    if (request->uploadTaken && !request->image->initWithImageFileThreadSafe(request->filename)) {
        return nullptr;
    }
    // A texture whose upload failed is neither cached nor handed on.
    Texture2D* texture = makeTexture(request->image, request->pixelFormat);
    if (texture != nullptr) {
        recordNinePatchInsets(texture, request->image, request->filename);
        if (request->imageAlpha->getFileType() == Image::Format::ETC) {
            if (Texture2D* alpha = makeTexture(request->imageAlpha, request->pixelFormat)) {
                texture->setAlphaTexture(alpha);
                alpha->release();
            }
        }
    }
    return texture;
}

void TextureCache::addImageAsyncCallBack(float /*dt*/) {
    RefPtr<TextureCache> hold(this);
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::lock_guard<std::mutex> lock(responseMutex_);
            if (responseQueue_.empty()) {
                break;
            }
            request = responseQueue_.front();
            responseQueue_.pop_front();
        }
        // Responses come back in request order.
        if (!asyncStructQueue_.empty() && asyncStructQueue_.front() == request) {
            asyncStructQueue_.pop_front();
        }
        Texture2D* texture = nullptr;
        auto it = textures_.find(request->filename);
        if (it != textures_.end()) {
            texture = it->second;
        } else {
            texture = textureFromResponse(request);
            if (texture != nullptr) {
                textures_.emplace(request->filename, texture);
            }
        }
        // The request is out of every queue and counted as done before its callback runs: the
        // callback may wait for the loader to quit (which zeroes the count and frees what is
        // still queued), start new loads, or let go of the cache itself.
        std::unique_ptr<AsyncStruct> done(request);
        --asyncRefCount_;
        if (done->callback) {
            RefPtr<Texture2D> holdTexture(texture);
            done->callback(texture);
        }
    }
    if (asyncRefCount_ == 0 && scheduler_ != nullptr) {
        scheduler_->unschedule(scheduleSelector(&TextureCache::addImageAsyncCallBack), this);
    }
}

void TextureCache::unbindImageAsync(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files != nullptr ? files->fullPathForFilename(path) : path;
    for (AsyncStruct* request : asyncStructQueue_) {
        if (request->filename == fullPath) {
            request->callback = nullptr;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    for (AsyncStruct* request : asyncStructQueue_) {
        request->callback = nullptr;
    }
}

double TextureCache::loaderThreadCpuSeconds() {
    return static_cast<double>(gLoaderCpuNanoseconds.load()) / 1e9;
}

void TextureCache::waitForQuit() {
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        needQuit_ = true;
    }
    sleepCondition_.notify_one();
    if (loadingThread_) {
        if (loadingThread_->joinable()) {
            loadingThread_->join();
        }
        loadingThread_.reset();
    }
    freePendingRequests();
}

void TextureCache::freePendingRequests() {
    // The loader has stopped: every request is owned by the async queue alone now.
    {
        std::lock_guard<std::mutex> lock(requestMutex_);
        requestQueue_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(responseMutex_);
        responseQueue_.clear();
    }
    for (AsyncStruct* request : asyncStructQueue_) {
        delete request;
    }
    asyncStructQueue_.clear();
    if (asyncRefCount_ != 0 && scheduler_ != nullptr) {
        scheduler_->unschedule(scheduleSelector(&TextureCache::addImageAsyncCallBack), this);
    }
    asyncRefCount_ = 0;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = textures_.find(key);
    if (it == textures_.end()) {
        FileUtils* files = FileUtils::getInstance();
        if (files != nullptr) {
            it = textures_.find(files->fullPathForFilename(key));
        }
    }
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = textures_.find(key);
    if (it == textures_.end()) {
        FileUtils* files = FileUtils::getInstance();
        if (files != nullptr) {
            it = textures_.find(files->fullPathForFilename(key));
        }
    }
    if (it != textures_.end()) {
        it->second->release();
        textures_.erase(it);
    }
}

void TextureCache::removeTexture(Texture2D* texture) {
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->second == texture) {
            texture->release();
            textures_.erase(it);
            return;
        }
    }
}

void TextureCache::removeAllTextures() {
    for (auto& entry : textures_) {
        entry.second->release();
    }
    textures_.clear();
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const {
    for (const auto& entry : textures_) {
        if (entry.second == texture) {
            return entry.first;
        }
    }
    return {};
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string report;
    char line[4096];
    std::uint64_t totalBytes = 0;
    for (const auto& entry : textures_) {
        const Texture2D* t = entry.second;
        const unsigned long bpp = static_cast<unsigned long>(t->getBitsPerPixelForFormat());
        const std::uint64_t bytes = std::uint64_t(t->getPixelsWide()) * t->getPixelsHigh() * bpp / 8;
        totalBytes += bytes;
        std::snprintf(
            line, sizeof line, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
            static_cast<unsigned long>(t->getReferenceCount()), static_cast<unsigned long>(t->getName()),
            static_cast<unsigned long>(t->getPixelsWide()), static_cast<unsigned long>(t->getPixelsHigh()),
            static_cast<long>(bpp), static_cast<unsigned long>(bytes / 1024));
        report += line;
    }
    std::snprintf(line, sizeof line, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(textures_.size()), static_cast<unsigned long>(totalBytes / 1024),
                  static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    report += line;
    return report;
}

}  // namespace engine
