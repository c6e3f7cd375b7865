// Shared set-up of the scene-graph tests: a fresh director per test with a 480 x 320 window, and a
// drawing node that records the order of its draws. Everything autoreleased is released before the
// director goes, so no node outlives the services it holds.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace engine::testing {

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override { Director::getInstance()->setWinSize(Size(480.0f, 320.0f)); }
    void TearDown() override {
        drainPool();
        Director::destroyInstance();
        drainPool();
    }
    static void drainPool() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }
    static Director* director() { return Director::getInstance(); }
};

// A node that appends its name to a shared log whenever it draws.
class RecordingNode : public Node {
  public:
    static RecordingNode* create(std::vector<std::string>* log, const std::string& name, int z = 0) {
        auto* node = new RecordingNode();
        node->log_ = log;
        node->setName(name);
        node->storeLocalZOrder(z);
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, uint32_t) override { log_->push_back(getName()); }

  private:
    std::vector<std::string>* log_ = nullptr;
};

}  // namespace engine::testing
