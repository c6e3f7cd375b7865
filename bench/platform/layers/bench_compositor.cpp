// One frame of the card table: a 1024 x 768 felt with 60 cards (face and back layers with
// pictures, the back hidden by facing as on the table, a few cards turned), composited at
// scale 1 on one core. Goal: under 4 ms a frame. Also a touch's hit tests on that table: the
// centre of every card, on a still table (the window keeps the frame's walk) and after a card
// moved (each hit test walks the tree again, as a drag's do).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Compositor.h"
#include "platform/layers/Layer.h"
#include "platform/layers/LayerWalk.h"
#include "platform/layers/Transaction.h"
#include "platform/layers/Transform3D.h"

namespace {

using platform::Color;
using platform::Image;
using platform::Layer;

// A card picture at the artwork's face size (200 x 290 pixels).
Image cardPicture(Color ink) {
    auto ctx = platform::GraphicsContext::createBitmap(200, 290, 1);
    ctx->setFillColor(Color::white());
    ctx->fillPath(platform::Path::roundedRect({0, 0, 200, 290}, 16));
    ctx->setFillColor(ink);
    ctx->fillEllipse({60, 100, 80, 90});
    ctx->fillRect({12, 12, 30, 40});
    return ctx->makeImage();
}

struct Table {
    std::shared_ptr<Layer> root = Layer::make();
};

Table buildTable() {
    platform::TransactionScope quiet(true);
    Table t;
    t.root->setFrame({0, 0, 1024, 768});
    t.root->setBackgroundColor(Color::rgba(0.05, 0.35, 0.12));
    std::vector<Image> faces = {cardPicture(Color::rgba(0.8, 0, 0)), cardPicture(Color::black())};
    Image back = cardPicture(Color::rgba(0.1, 0.1, 0.7));
    platform::Transform3D faceDown;
    faceDown.m11 = -1;
    faceDown.m33 = -1;
    const double w = 92, h = 138;
    for (int i = 0; i < 60; ++i) {
        int column = i % 10, row = i / 10;
        auto card = Layer::make();
        card->setBounds({0, 0, w, h});
        card->setPosition({60 + column * 100.0, 100 + row * 110.0});
        if (i % 13 == 0) {
            card->setTransform(platform::Transform3D::rotation(0.2, 0, 0, 1));
        }
        bool up = row >= 2;
        auto backLayer = Layer::make();
        backLayer->setFrame({0, 0, w, h});
        backLayer->setContents(back);
        backLayer->setDoubleSided(false);
        backLayer->setTransform(up ? faceDown : platform::Transform3D{});
        auto front = Layer::make();
        front->setFrame({0, 0, w, h});
        front->setContents(faces[i % 2]);
        front->setDoubleSided(false);
        front->setTransform(up ? platform::Transform3D{} : faceDown);
        front->setCornerRadius(8);
        card->addSublayer(backLayer);
        card->addSublayer(front);
        t.root->addSublayer(card);
    }
    return t;
}

void BM_CompositeTable(benchmark::State& state) {
    Table table = buildTable();
    auto ctx = platform::GraphicsContext::createBitmap(1024, 768, 1);
    for (auto _ : state) {
        platform::Compositor::render(*table.root, *ctx, 0);
    }
    state.SetLabel("1024x768, 60 cards");
}
BENCHMARK(BM_CompositeTable)->Unit(benchmark::kMillisecond);

// The same frame into a fresh image, as a snapshot takes it.
void BM_SnapshotTable(benchmark::State& state) {
    Table table = buildTable();
    for (auto _ : state) {
        Image image = platform::Compositor::renderImage(*table.root, {1024, 768}, 1, 0);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_SnapshotTable)->Unit(benchmark::kMillisecond);

// Each card's centre, in the root's superlayer space.
std::vector<platform::Point> cardCentres(const Table& table) {
    std::vector<platform::Point> centres;
    for (const auto& card : table.root->sublayers())
        centres.push_back(card->position());
    return centres;
}

// A hit test of every card's centre on a still table whose walk the window holds: per hit test.
void BM_HitTestStillTable(benchmark::State& state) {
    Table table = buildTable();
    const auto centres = cardCentres(table);
    auto kept = platform::LayerWalk::of(*table.root, 0);
    for (auto _ : state) {
        for (const platform::Point& p : centres)
            benchmark::DoNotOptimize(table.root->hitTest(p));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(centres.size()));
}
BENCHMARK(BM_HitTestStillTable)->Unit(benchmark::kMicrosecond);

// A hit test after a card moved, as each step of a drag looks for a drop target: per hit test.
void BM_HitTestAfterAMove(benchmark::State& state) {
    Table table = buildTable();
    const auto centres = cardCentres(table);
    auto& moved = *table.root->sublayers().back();
    platform::TransactionScope quiet(true);
    size_t i = 0;
    for (auto _ : state) {
        moved.setPosition({static_cast<double>(i % 500), 700});
        benchmark::DoNotOptimize(table.root->hitTest(centres[i++ % centres.size()]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitTestAfterAMove)->Unit(benchmark::kMicrosecond);

}  // namespace
