// TextureCache: the engine's one store of textures by full path, loading synchronously on the GL
// thread or asynchronously: one loader thread decodes images (no GL, no path lookups, no shared
// file-utility state), and a per-frame scheduler callback on the GL thread turns the results into
// textures in request order and calls the requesters back. Given a GL context to share, the loader
// also uploads the pictures in its own context, so the GL thread only takes the textures over.
// Holds one reference per cached texture.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/renderer/Texture2D.h"

namespace engine {

class GLContext;
class Image;
class Scheduler;

class TextureCache : public Ref {
  public:
    // The scheduler that runs the completion callback (the director's); not owned.
    explicit TextureCache(Scheduler* scheduler = nullptr);
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // The ETC1 companion suffix, "@alpha" by default; empty switches the companion lookup off.
    static void setETC1AlphaFileSuffix(const std::string& suffix);
    static std::string getETC1AlphaFileSuffix();

    // A picture whose asynchronous load is still pending in the default pixel format in force now
    // is finished here (the caller waits for the loader's answer to it, then it is uploaded)
    // rather than decoded a second time; one pending in another format is decoded here in this
    // one. No completion callback runs inside: those wait for the per-frame step, which hands
    // the request the texture cached by now, or a new one when it was removed meanwhile.
    Texture2D* addImage(const std::string& path);
    Texture2D* addImage(Image* image, const std::string& key) { return addImageWithKey(image, key); }
    Texture2D* addImageWithKey(Image* image, const std::string& key);
    virtual void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    virtual void unbindImageAsync(const std::string& path);
    virtual void unbindAllImageAsync();

    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeTexture(Texture2D* texture);
    void removeAllTextures();
    std::string getTextureFilePath(Texture2D* texture) const;
    std::string getCachedTextureInfo() const;
    std::size_t getTextureCount() const { return textures_.size(); }

    // From now on the loader thread uploads what it decodes (one uncompressed level, no nine-patch)
    // in a context of its own that shares `context`'s objects; the GL thread then only takes the
    // texture over. False, with the reason logged, when that context cannot be made: the loader
    // then decodes only, as before. Call on the GL thread with `context` current.
    bool uploadOnLoaderThread(GLContext& context);

    // Stops the loader thread and frees every request still pending (their callbacks never run).
    void waitForQuit();
    // The CPU seconds the loader threads of every cache have spent in this process, each counted
    // when it stops (for the launch benchmark: work the GL thread did not do).
    static double loaderThreadCpuSeconds();

    // The per-frame completion step (scheduled while requests are outstanding).
    void addImageAsyncCallBack(float dt);
    int getPendingCount() const { return asyncRefCount_; }

  private:
    struct AsyncStruct;

    void loadImage();
    // Waits for the loader's answer to the pending request for `fullPath` in `format` and makes
    // its texture (the request stays queued and completes in the per-frame step); null when none
    // is pending in that format.
    Texture2D* finishPending(const std::string& fullPath, PixelFormat format);
    // The texture of a decoded request (not cached here); null when the decode or upload failed.
    Texture2D* textureFromResponse(AsyncStruct* request);
    void freePendingRequests();
    Texture2D* makeTexture(Image* image, PixelFormat format);

    Scheduler* scheduler_;
    std::unique_ptr<std::thread> loadingThread_;
    std::deque<AsyncStruct*> asyncStructQueue_;  // GL thread only
    std::deque<AsyncStruct*> requestQueue_;      // under requestMutex_
    std::deque<AsyncStruct*> responseQueue_;     // under responseMutex_
    std::mutex requestMutex_;
    std::mutex responseMutex_;
    std::condition_variable sleepCondition_;
    std::condition_variable responseCondition_;  // a response was queued (under responseMutex_)
    bool needQuit_ = false;                      // under requestMutex_
    // The loader's context and the GL thread's largest texture side (under requestMutex_); the
    // context is current on the loader thread only, from its first upload until it stops.
    std::unique_ptr<GLContext> loaderContext_;
    int loaderMaxTextureSize_ = 0;
    int asyncRefCount_ = 0;
    std::unordered_map<std::string, Texture2D*> textures_;
};

}  // namespace engine
