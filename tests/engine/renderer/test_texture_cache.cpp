// The texture cache on the real GL context with a temporary bundle: synchronous loads keyed by
// full path, the asynchronous loader (order, duplicates, unbinding, missing and failed files,
// ETC1 "@alpha" companions, quitting with requests pending, uploads in the loader's own context)
// and the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TextureGLTest.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/Configuration.h"
#include "engine/platform/FileUtilsApple.h"
#include "engine/platform/GLFunctions.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "tests/engine/renderer/ImageFixtures.h"

namespace {

using engine::Texture2D;
using engine::TextureCache;
using fixtures::Bytes;

// Gives each test its own temporary bundle, scheduler and cache. Tests put files in the bundle and
// load them by relative name. Frames pass only when a test updates the scheduler, so it decides
// when the loader's finished pictures are handed over.
class TextureCacheTest : public engine::test::TextureGLTest {
  protected:
    void SetUp() override {
        engine::test::TextureGLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // mkdtemp replaces the X characters in place, so the string has to be writable and
        // afterwards holds the path of the new directory.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-textures-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // The paths are set before the file utilities are replaced, so the instance installed
        // below looks in the temporary bundle and not where an earlier one did.
        engine::FileUtilsApple::setBundlePath(root_);
        engine::FileUtilsApple::setDataPath(root_ + "/data");
        engine::FileUtils::destroyInstance();
        engine::FileUtilsApple::install();
        scheduler_ = new engine::Scheduler;
        cache_ = new TextureCache(scheduler_);
    }

    void TearDown() override {
        // The cache is null if the set-up was skipped or stopped early. The loader is stopped
        // first, then the cache goes, and the scheduler it registers its step with goes last.
        if (cache_ != nullptr) {
            cache_->waitForQuit();
            cache_->release();
            scheduler_->release();
        }
        engine::FileUtils::destroyInstance();
        engine::FileUtilsApple::setBundlePath("");
        engine::FileUtilsApple::setDataPath("");
        // With an error code remove_all reports failure without throwing, so a leftover file
        // cannot break the tear-down.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        engine::test::GLTest::TearDown();
    }

    // Returns the full path, which is also the key the cache files the texture under. The stream
    // is a temporary, so the file is flushed and closed before the path is handed out.
    std::string put(const std::string& name, const Bytes& bytes) {
        const std::string path = root_ + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }

    // Every channel, alpha included, gets the same value, so pictures of different shades have
    // different bytes.
    static Bytes png(unsigned char shade, int width = 2) {
        return fixtures::encodePng(width, 2, Bytes(std::size_t(width) * 2 * 4, shade));
    }

    // ETC1 stores each 4 x 4 texels in 8 bytes, so the side should be a multiple of 4: a side of 4
    // gives one block, 8 gives four.
    static Bytes etc1(int side) {
        Bytes blocks;
        for (int i = 0; i < (side / 4) * (side / 4); ++i) {
            fixtures::append(blocks, {0x88, 0x88, 0x88, 0x00, 0, 0, 0, 0});
        }
        return fixtures::pkm(side, side, side, side, blocks);
    }

    // Steps frames until the cache has nothing pending (the loader runs meanwhile).
    void drain() {
        // Gives up after 2000 frames with a sleep of at least a millisecond in each, so a loader
        // that never answers fails the test instead of hanging it. The assertion returns from this
        // helper only; the calling test goes on.
        for (int i = 0; i < 2000 && cache_->getPendingCount() > 0; ++i) {
            scheduler_->update(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(cache_->getPendingCount(), 0) << "the loader never answered";
    }

    // The scheduler tells entries apart by method and target together, so this sees only this
    // cache's step.
    bool callbackScheduled() const {
        return scheduler_->isScheduled(engine::scheduleSelector(&TextureCache::addImageAsyncCallBack),
                                       cache_);
    }

    std::string root_;
    engine::Scheduler* scheduler_ = nullptr;
    TextureCache* cache_ = nullptr;
};

TEST_F(TextureCacheTest, SynchronousLoadsAreKeyedByFullPath) {
    const std::string full = put("a.png", png(10));
    Texture2D* byName = cache_->addImage("a.png");
    ASSERT_NE(byName, nullptr);
    // The relative name and the full path lead to one entry, so the second call returns the same
    // texture without loading again.
    EXPECT_EQ(cache_->addImage(full), byName);
    EXPECT_EQ(cache_->getTextureCount(), 1u);
    EXPECT_EQ(cache_->getTextureForKey("a.png"), byName);
    EXPECT_EQ(cache_->getTextureFilePath(byName), full);
    EXPECT_EQ(byName->getPath(), full);
    EXPECT_EQ(cache_->addImage("missing.png"), nullptr);
    // Forty bytes of 1 match no image signature: the file exists but does not decode, a different
    // failure from the missing one above.
    put("broken.png", Bytes(40, 1));
    EXPECT_EQ(cache_->addImage("broken.png"), nullptr);
    EXPECT_EQ(cache_->getTextureCount(), 1u) << "failures are not cached";
    // A count of 1 means the cache holds the sole reference. Callers of addImage get a borrowed
    // pointer and must not release it.
    EXPECT_NE(cache_->getCachedTextureInfo().find("\"" + full + "\" rc=1 id="), std::string::npos);
    EXPECT_NE(cache_->getCachedTextureInfo().find("TextureCache dumpDebugInfo: 1 textures"),
              std::string::npos);
    cache_->removeTextureForKey("a.png");
    EXPECT_EQ(cache_->getTextureCount(), 0u) << "a relative name removes the entry under its full path";
}

// An 8 x 6 picture whose top row marks x 2 to 4 and left column y 1 to 3 as stretchable.
Bytes ninePatchPng() {
    // The picture starts wholly transparent, and marks are opaque alpha bytes: texel x of the top
    // row has its alpha at x * 4 + 3, so x = 2 is byte 11. A row is 32 bytes, so the left column's
    // mark at y = 1 is byte 35.
    Bytes pixels(8 * 6 * 4, 0);
    for (int x = 2; x < 5; ++x)
        pixels[x * 4 + 3] = 255;
    for (int y = 1; y < 4; ++y)
        pixels[y * 8 * 4 + 3] = 255;
    return fixtures::encodePng(8, 6, pixels);
}

TEST_F(TextureCacheTest, NinePatchInsetsAreRecordedOnDirectAndAsynchronousLoads) {
    put("panel.9.png", ninePatchPng());
    put("later.9.png", ninePatchPng());
    put("plain.png", ninePatchPng());
    // Marks at x 2 to 4 and y 1 to 3 give origin (2, 1) and size 3 x 3, counted from the corner of
    // the whole picture with its marker row and column included.
    const engine::Rect expected(2, 1, 3, 3);
    Texture2D* direct = cache_->addImage("panel.9.png");
    ASSERT_NE(direct, nullptr);
    ASSERT_TRUE(direct->isContain9PatchInfo());
    EXPECT_TRUE(direct->getSpriteFrameCapInset(nullptr).equals(expected));
    // The same bytes under an ordinary name, so the file name alone makes the difference.
    Texture2D* plain = cache_->addImage("plain.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isContain9PatchInfo()) << "only \".9.png\" names carry insets";

    Texture2D* loaded = nullptr;
    cache_->addImageAsync("later.9.png", [&](Texture2D* t) { loaded = t; });
    drain();
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->isContain9PatchInfo());
    EXPECT_TRUE(loaded->getSpriteFrameCapInset(nullptr).equals(expected));
}

TEST_F(TextureCacheTest, Etc1CompanionsSynchronously) {
    put("card.pkm", etc1(4));
    // The companion's name is the full file name, extension included, with the suffix after it.
    put("card.pkm@alpha", etc1(4));
    put("plain.pkm", etc1(4));
    Texture2D* withAlpha = cache_->addImage("card.pkm");
    ASSERT_NE(withAlpha, nullptr);
    EXPECT_NE(withAlpha->getAlphaTextureName(), 0u);
    // The colour file has no alpha of its own; with a companion the texture is reported as
    // premultiplied.
    EXPECT_TRUE(withAlpha->hasPremultipliedAlpha());
    Texture2D* without = cache_->addImage("plain.pkm");
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->getAlphaTextureName(), 0u);
}

TEST_F(TextureCacheTest, AsyncCallbacksComeInOrderAndTheCallbackUnschedules) {
    const std::string a = put("a.png", png(1)), b = put("b.png", png(2)), c = put("c.png", png(3));
    std::vector<std::string> order;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        // The name is captured by value because the loop variable changes before the callbacks
        // run. The assertion inside returns from the callback only.
        cache_->addImageAsync(name, [&, name](Texture2D* texture) {
            ASSERT_NE(texture, nullptr) << name;
            order.push_back(cache_->getTextureFilePath(texture));
        });
    }
    EXPECT_TRUE(callbackScheduled());
    EXPECT_TRUE(order.empty()) << "nothing before a frame runs";
    drain();
    EXPECT_EQ(order, (std::vector<std::string>{a, b, c}));
    EXPECT_FALSE(callbackScheduled()) << "unscheduled after the last request";

    // A cached file answers at once, before addImageAsync returns; a missing file answers null.
    Texture2D* immediate = nullptr;
    bool missingCalled = false;
    cache_->addImageAsync("b.png", [&](Texture2D* t) { immediate = t; });
    EXPECT_EQ(immediate, cache_->getTextureForKey(b));
    // No loader is involved for a missing file: the callback has run by the time the call returns,
    // and no frame step is left scheduled.
    cache_->addImageAsync("nope.png", [&](Texture2D* t) {
        missingCalled = true;
        EXPECT_EQ(t, nullptr);
    });
    EXPECT_TRUE(missingCalled);
    EXPECT_FALSE(callbackScheduled());
}

TEST_F(TextureCacheTest, SameFileTwiceGivesOneTexture) {
    put("twice.png", png(5));
    Texture2D* first = nullptr;
    Texture2D* second = nullptr;
    cache_->addImageAsync("twice.png", [&](Texture2D* t) { first = t; });
    // The first request is still pending here, so the cache has no texture yet to answer with at
    // once; both requests go through the loader's queue.
    cache_->addImageAsync("twice.png", [&](Texture2D* t) { second = t; });
    drain();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(cache_->getTextureCount(), 1u);
}

// A sprite's init that asks for a picture still loading gets it then, decoded once, and meets no
// other request's callback inside addImage: completions run only in the per-frame step.
TEST_F(TextureCacheTest, AddImageOfAPendingPictureRunsNoCallbacks) {
    const std::string a = put("a.png", png(1)), b = put("b.png", png(2));
    std::vector<std::string> events;
    Texture2D* asyncB = nullptr;
    cache_->addImageAsync("a.png", [&](Texture2D*) { events.push_back("callback a"); });
    cache_->addImageAsync("b.png", [&](Texture2D* t) {
        events.push_back("callback b");
        asyncB = t;
    });
    events.push_back("addImage(b) begins");
    Texture2D* direct = cache_->addImage("b.png");
    events.push_back("addImage(b) returns");
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"addImage(b) begins", "addImage(b) returns"}));
    EXPECT_EQ(cache_->getPendingCount(), 2) << "both requests still complete in a frame";
    drain();
    // The callbacks keep the order of the requests: b had its texture long before, yet still waits
    // for a.
    EXPECT_EQ(events, (std::vector<std::string>{"addImage(b) begins", "addImage(b) returns", "callback a",
                                                "callback b"}));
    EXPECT_EQ(asyncB, direct) << "the request finds the texture addImage cached";
    EXPECT_EQ(cache_->getTextureCount(), 2u);
    EXPECT_NE(cache_->getTextureForKey(a), nullptr);
}

TEST_F(TextureCacheTest, UnboundRequestsStillLoadAndCache) {
    const std::string full = put("quiet.png", png(7));
    put("other.png", png(8));
    int calls = 0;
    cache_->addImageAsync("quiet.png", [&](Texture2D*) { ++calls; });
    cache_->addImageAsync("other.png", [&](Texture2D*) { ++calls; });
    // Unbinding drops the callback but keeps the request, so the file is still loaded and cached,
    // and the one call counted comes from the other picture.
    cache_->unbindImageAsync("quiet.png");
    drain();
    EXPECT_EQ(calls, 1);
    EXPECT_NE(cache_->getTextureForKey(full), nullptr);

    put("third.png", png(9));
    cache_->addImageAsync("third.png", [&](Texture2D*) { ++calls; });
    // Drops the callbacks of everything pending; the count stays at 1 while the picture still
    // reaches the cache.
    cache_->unbindAllImageAsync();
    drain();
    EXPECT_EQ(calls, 1);
    EXPECT_NE(cache_->getTextureForKey("third.png"), nullptr);
}

TEST_F(TextureCacheTest, FailedDecodesAndUploadsAnswerNullAndAreNotCached) {
    put("corrupt.png", Bytes(64, 3));
    // One texel beyond the limit: this file decodes without trouble and fails only when uploaded,
    // while the corrupt one fails in the decoder.
    const int tooWide = engine::Configuration::getInstance()->getMaxTextureSize() + 1;
    put("wide.png", fixtures::encodePng(tooWide, 1, Bytes(std::size_t(tooWide) * 4, 1)));
    std::vector<Texture2D*> results;
    for (const char* name : {"corrupt.png", "wide.png"}) {
        cache_->addImageAsync(name, [&](Texture2D* t) { results.push_back(t); });
    }
    drain();
    // A failure still calls back, once for each request, so a caller that waits for an answer gets
    // null.
    EXPECT_EQ(results, (std::vector<Texture2D*>{nullptr, nullptr}));
    EXPECT_EQ(cache_->getTextureCount(), 0u);
    EXPECT_EQ(cache_->addImage("wide.png"), nullptr);
}

TEST_F(TextureCacheTest, Etc1CompanionsAsynchronously) {
    put("async.pkm", etc1(4));
    put("async.pkm@alpha", etc1(4));
    // This one has no companion on disk, so it must come back without an alpha texture even though
    // it shares the queue with one that has.
    put("lonely.pkm", etc1(4));
    Texture2D* withAlpha = nullptr;
    Texture2D* without = nullptr;
    cache_->addImageAsync("async.pkm", [&](Texture2D* t) { withAlpha = t; });
    cache_->addImageAsync("lonely.pkm", [&](Texture2D* t) { without = t; });
    drain();
    ASSERT_NE(withAlpha, nullptr);
    ASSERT_NE(without, nullptr);
    EXPECT_NE(withAlpha->getAlphaTextureName(), 0u);
    EXPECT_EQ(without->getAlphaTextureName(), 0u);
}

TEST_F(TextureCacheTest, QuitWithRequestsPendingFreesThemAndNeverHangs) {
    for (int i = 0; i < 6; ++i) {
        // Wider pictures give the loader more work, so that requests are likely to be at different
        // stages when it is told to quit.
        put("p" + std::to_string(i) + ".png", png(static_cast<unsigned char>(i), 64));
    }
    int calls = 0;
    for (int i = 0; i < 6; ++i) {
        cache_->addImageAsync("p" + std::to_string(i) + ".png", [&](Texture2D*) { ++calls; });
    }
    // Pending requests are dropped without an answer: their callbacks never run, the count goes to
    // 0 and the frame step is unscheduled.
    cache_->waitForQuit();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(cache_->getPendingCount(), 0);
    EXPECT_FALSE(callbackScheduled());
    // A frame after quitting must not deliver anything that the loader had already finished.
    scheduler_->update(0.016f);
    EXPECT_EQ(calls, 0);
    // The cache starts a new loader for the next request.
    cache_->addImageAsync("p0.png", [&](Texture2D* t) {
        ++calls;
        EXPECT_NE(t, nullptr);
    });
    drain();
    EXPECT_EQ(calls, 1);
}

TEST_F(TextureCacheTest, CallbackThatWaitsForQuitLeavesLaterLoadsWorking) {
    put("first.png", png(10));
    put("second.png", png(20));
    int calls = 0;
    // This callback runs inside the cache's own frame step, so waitForQuit clears the queue and
    // the count while that step is still dealing with this very request.
    cache_->addImageAsync("first.png", [&](Texture2D* t) {
        ++calls;
        EXPECT_NE(t, nullptr);
        // Stopping the loader from inside its own answer (a scene tearing down the engine).
        cache_->waitForQuit();
    });
    drain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cache_->getPendingCount(), 0) << "never below zero";
    // Shows that the count was left right. Had it ended at -1, this request would bring it to 0
    // and drain would stop before running a single frame.
    cache_->addImageAsync("second.png", [&](Texture2D* t) {
        ++calls;
        EXPECT_NE(t, nullptr);
    });
    EXPECT_TRUE(callbackScheduled());
    drain();
    EXPECT_EQ(calls, 2) << "the next asynchronous load still answers";
}

// RGBA bytes of an RGBA8888 texture, read back through a frame buffer of its own.
std::vector<unsigned char> texturePixels(const Texture2D& texture) {
    // The frame buffer in use may not be number 0, so the current one is remembered and bound
    // again at the end.
    GLint previous = 0;
    engine::gl::getIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    engine::gl::genFramebuffers(1, &framebuffer);
    engine::gl::bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    engine::gl::framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.getName(),
                                     0);
    std::vector<unsigned char> out(std::size_t(texture.getPixelsWide()) * texture.getPixelsHigh() * 4);
    // Not every format can be attached for reading. An empty result marks that case, so check for
    // it before comparing two results, since two empty ones are equal.
    if (engine::gl::checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        engine::gl::pixelStorei(GL_PACK_ALIGNMENT, 1);
        engine::gl::readPixels(0, 0, texture.getPixelsWide(), texture.getPixelsHigh(), GL_RGBA,
                               GL_UNSIGNED_BYTE, out.data());
    } else {
        out.clear();
    }
    engine::gl::bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    engine::gl::deleteFramebuffers(1, &framebuffer);
    return out;
}

// With a context of its own the loader uploads, and the GL thread takes over a texture that is the
// one it would have made: the same pixels, size, format and flags, whether the answer comes on a
// frame or a synchronous load waits for it; a reduced default format is kept too.
TEST_F(TextureCacheTest, LoaderUploadsMatchTheGLThreadsOwn) {
    // Switched on before the first request, so every asynchronous load in this test goes through
    // the loader's own context.
    ASSERT_TRUE(cache_->uploadOnLoaderThread(context()));
    Bytes pixels;
    // Six texels with alpha 255, 215, 175, 135, 95 and 55, so premultiplying changes all but the
    // first, and each differs from its neighbours.
    for (int i = 0; i < 3 * 2; ++i)
        fixtures::append(pixels,
                         {static_cast<unsigned char>(40 * i), static_cast<unsigned char>(255 - 30 * i),
                          static_cast<unsigned char>(17 * i), static_cast<unsigned char>(255 - 40 * i)});
    const Bytes file = fixtures::encodePng(3, 2, pixels);
    // The cache is keyed by path, so the same bytes under five names give five separate loads to
    // compare.
    for (const char* name : {"direct.png", "framed.png", "waited.png", "reduced.png", "reduced-direct.png"})
        put(name, file);

    Texture2D* direct = cache_->addImage("direct.png");
    ASSERT_NE(direct, nullptr);
    Texture2D* framed = nullptr;
    cache_->addImageAsync("framed.png", [&](Texture2D* t) { framed = t; });
    // A null callback is allowed: the picture is loaded and cached with nobody told.
    cache_->addImageAsync("waited.png", nullptr);
    Texture2D* waited = cache_->addImage("waited.png");  // waits for the loader's upload
    const auto previous = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(engine::PixelFormat::RGBA4444);
    Texture2D* reduced = nullptr;
    // The request keeps the default format in force when it is made. The old default is back
    // before drain runs, yet this texture must still come out as RGBA4444.
    cache_->addImageAsync("reduced.png", [&](Texture2D* t) { reduced = t; });
    Texture2D* reducedDirect = cache_->addImage("reduced-direct.png");
    Texture2D::setDefaultAlphaPixelFormat(previous);
    drain();

    const std::vector<unsigned char> expected = texturePixels(*direct);
    ASSERT_FALSE(expected.empty());
    // The framed texture was handed over in a frame step, the waited one inside addImage; both
    // have to match the one made wholly on this thread.
    for (Texture2D* texture : {framed, waited}) {
        ASSERT_NE(texture, nullptr);
        // Different GL names prove that these are separate uploads and not one cached texture
        // compared with itself.
        EXPECT_NE(texture->getName(), direct->getName());
        EXPECT_EQ(texture->getPixelsWide(), 3);
        EXPECT_EQ(texture->getPixelsHigh(), 2);
        EXPECT_EQ(texture->getPixelFormat(), direct->getPixelFormat());
        EXPECT_EQ(texture->hasPremultipliedAlpha(), direct->hasPremultipliedAlpha());
        EXPECT_EQ(texture->getGLProgram(), direct->getGLProgram());
        EXPECT_FALSE(texture->hasMipmaps());
        EXPECT_EQ(texturePixels(*texture), expected) << texture->getPath();
        // Only the first texel is opaque: what the renderer may hide behind it is known alike.
        EXPECT_TRUE(texture->isOpaqueRegion(0, 0, 1, 1));
        // A region two texels wide takes in the second one, whose alpha is 215.
        EXPECT_FALSE(texture->isOpaqueRegion(0, 0, 2, 1));
    }
    EXPECT_EQ(cache_->getTextureFilePath(waited), root_ + "/waited.png");
    EXPECT_EQ(waited->getPath(), root_ + "/waited.png");
    ASSERT_NE(reduced, nullptr);
    ASSERT_NE(reducedDirect, nullptr);
    EXPECT_EQ(reduced->getPixelFormat(), engine::PixelFormat::RGBA4444);
    EXPECT_EQ(reduced->getPixelFormat(), reducedDirect->getPixelFormat());
    // GL errors stay recorded until asked for, so this covers the uploads and reads made so far on
    // this context.
    EXPECT_EQ(engine::gl::getError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A cache of its own for each way the loader answers: decoding only, and uploading in its own
// context. `run` gets the cache and a step that drains it.
void forEachLoader(engine::Scheduler* scheduler, engine::GLContext& context,
                   const std::function<void(TextureCache&, const std::function<void()>&)>& run) {
    // Each round has a new cache, so the second loads the file afresh instead of finding the first
    // round's texture. The trace names the loader in any failure inside the round.
    for (bool uploads : {false, true}) {
        SCOPED_TRACE(uploads ? "the loader uploads" : "the loader decodes only");
        auto* cache = new TextureCache(scheduler);
        if (uploads) {
            ASSERT_TRUE(cache->uploadOnLoaderThread(context));
        }
        // An assertion that fails in here ends this step only; the body passed as run carries on
        // after it.
        run(*cache, [&] {
            for (int i = 0; i < 2000 && cache->getPendingCount() > 0; ++i) {
                scheduler->update(0.016f);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_EQ(cache->getPendingCount(), 0) << "the loader never answered";
        });
        // The loader is stopped before its cache is released, so no thread is left working for a
        // cache that is gone.
        cache->waitForQuit();
        cache->release();
    }
}

// addImage of a picture still loading makes its texture in the default format in force at the
// call, not the request's; the request then finds that texture cached.
TEST_F(TextureCacheTest, AddImageOfAPendingPictureTakesTheFormatInForceAtTheCall) {
    put("pending.png", png(90));
    forEachLoader(scheduler_, context(), [&](TextureCache& cache, const std::function<void()>& drain) {
        Texture2D* answered = nullptr;
        // Requested under the old default, so the request and the addImage below disagree about
        // the format.
        cache.addImageAsync("pending.png", [&](Texture2D* t) { answered = t; });
        const auto previous = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(engine::PixelFormat::RGBA4444);
        Texture2D* direct = cache.addImage("pending.png");
        Texture2D::setDefaultAlphaPixelFormat(previous);
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(direct->getPixelFormat(), engine::PixelFormat::RGBA4444);
        drain();
        // The request takes the cached texture as it is, in RGBA4444, and does not make a second
        // one in its own format.
        EXPECT_EQ(answered, direct);
    });
}

// A texture addImage took from a pending request and removed before the request's frame: the
// request's callback still gets a texture of the picture, new and cached, as with nothing pending.
TEST_F(TextureCacheTest, PendingPictureRemovedBeforeItsFrameGivesTheCallbackANewTexture) {
    put("removed.png", png(120, 3));
    // The same bytes under another name, loaded by the fixture's cache, give the pixels to expect
    // without touching the pending request.
    Texture2D* reference = cache_->addImage(put("reference.png", png(120, 3)));
    ASSERT_NE(reference, nullptr);
    const std::vector<unsigned char> expected = texturePixels(*reference);
    forEachLoader(scheduler_, context(), [&](TextureCache& cache, const std::function<void()>& drain) {
        int calls = 0;
        Texture2D* answered = nullptr;
        std::vector<unsigned char> answeredPixels;
        // The pixels are read inside the callback, while the texture has just been handed over and
        // is sure to be alive.
        cache.addImageAsync("removed.png", [&](Texture2D* t) {
            ++calls;
            answered = t;
            if (t != nullptr)
                answeredPixels = texturePixels(*t);
        });
        // Takes the texture from the pending request and caches it. The removal that follows
        // empties the cache, so the request finds nothing there when its frame comes.
        ASSERT_NE(cache.addImage("removed.png"), nullptr);
        cache.removeTextureForKey("removed.png");
        EXPECT_EQ(cache.getTextureCount(), 0u);
        drain();
        EXPECT_EQ(calls, 1);
        ASSERT_NE(answered, nullptr);
        // The new texture is cached like any other, so a later load by this name finds it.
        EXPECT_EQ(cache.getTextureForKey("removed.png"), answered);
        EXPECT_EQ(answeredPixels, expected);
    });
}

// Stopping the loader while it uploads frees what nobody took over, and a new loader thread takes
// up the same context again.
TEST_F(TextureCacheTest, LoaderWithItsOwnContextQuitsCleanlyAndStartsAgain) {
    ASSERT_TRUE(cache_->uploadOnLoaderThread(context()));
    // Shades run from 30 to 230 in steps of 40, which stays within a byte. The first, q0, has
    // shade 30, the same as copy.png, and the two are compared at the end.
    for (int i = 0; i < 6; ++i)
        put("q" + std::to_string(i) + ".png", png(static_cast<unsigned char>(30 + 40 * i), 64));
    put("copy.png", png(30, 64));
    int calls = 0;
    for (int i = 0; i < 6; ++i)
        cache_->addImageAsync("q" + std::to_string(i) + ".png", [&](Texture2D*) { ++calls; });
    // Gives the loader time to get into its uploads. The checks do not depend on how far it gets:
    // wherever it is stopped, no callback may run and nothing may stay pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cache_->waitForQuit();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(cache_->getPendingCount(), 0);
    Texture2D* again = nullptr;
    // The earlier request for this file was dropped, so this one needs a new loader thread, which
    // uploads through the context that the stopped thread used.
    cache_->addImageAsync("q0.png", [&](Texture2D* t) { again = t; });
    drain();
    ASSERT_NE(again, nullptr);
    Texture2D* direct = cache_->addImage("copy.png");
    ASSERT_NE(direct, nullptr);
    // Equal pixels show that the restarted loader's upload is complete and matches one made
    // directly from the same bytes.
    EXPECT_EQ(texturePixels(*again), texturePixels(*direct));
}

}  // namespace
