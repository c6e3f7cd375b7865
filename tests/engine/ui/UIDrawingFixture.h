// Shared set-up of the widget drawing tests: the shared GL context, a fresh director with a GL view
// the size of the frame buffer (culling and scissor boxes read it), and small textures of
// nearest-filtered RGBA pixels built in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "GLTestFixture.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"

namespace engine::testing {

class DrawingGLView : public GLView {
  public:
    static DrawingGLView* create(float width, float height) {
        auto* view = new DrawingGLView();
        view->setFrameSize(width, height);
        view->setDesignResolutionSize(width, height, ResolutionPolicy::EXACT_FIT);
        view->autorelease();
        return view;
    }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

class UIDrawingTest : public test::GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped())
            return;
        Director* director = Director::getInstance();
        director->setProjection(Director::Projection::_2D);
        director->setWinSize(Size(kWidth, kHeight));
        renderer_ = std::make_unique<Renderer>();
        renderer_->initGLView();
        director->setRenderer(renderer_.get());
        director->setOpenGLView(DrawingGLView::create(kWidth, kHeight));
        Camera::setDefaultViewport(Viewport(0, 0, kWidth, kHeight));
    }
    void TearDown() override {
        for (Texture2D* texture : textures_)
            texture->release();
        drainPool();
        Director::destroyInstance();
        drainPool();
        renderer_.reset();
        GLTest::TearDown();
    }
    static void drainPool() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    Scene* runScene() {
        Scene* scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->setNextScene();
        return scene;
    }
    void render(Scene* scene) { scene->render(renderer_.get(), Mat4::IDENTITY, nullptr); }

    // A texture of width x height pixels, 0xRRGGBBAA each, rows from the top; kept until TearDown.
    Texture2D* makeTexture(int width, int height, const std::vector<uint32_t>& rgba) {
        std::vector<uint8_t> bytes;
        for (uint32_t p : rgba) {
            bytes.push_back(static_cast<uint8_t>(p >> 24));
            bytes.push_back(static_cast<uint8_t>(p >> 16));
            bytes.push_back(static_cast<uint8_t>(p >> 8));
            bytes.push_back(static_cast<uint8_t>(p));
        }
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(bytes.data(), static_cast<int64_t>(bytes.size()),
                                          PixelFormat::RGBA8888, width, height,
                                          Size(float(width), float(height))));
        texture->setAliasTexParameters();
        textures_.push_back(texture);
        return texture;
    }
    // A square picture: a border of `border` pixels in one colour around a centre of another.
    Texture2D* framedTexture(int side, int border, uint32_t frame, uint32_t centre) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const bool inside = x >= border && x < side - border && y >= border && y < side - border;
                pixels.push_back(inside ? centre : frame);
            }
        }
        return makeTexture(side, side, pixels);
    }

    std::unique_ptr<Renderer> renderer_;
    std::vector<Texture2D*> textures_;
};

constexpr uint32_t kClear = 0x00000000;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kBlue = 0x0000FFFF;

}  // namespace engine::testing
