#include <gtest/gtest.h>

#include "tests/table/TableFixture.h"

namespace {

class StackTest : public TableTest {
  protected:
    // Three face-down cards under two face-up ones, as the layout examples lay them.
    std::shared_ptr<Stack> fiveCardStack(platform::Size spacing) {
        auto stack = Stack::make({50, 75}, spacing);
        stack->setFrame({0, 0, 100, 400});
        for (int i = 0; i < 5; ++i) {
            auto card = PlayingCard::make(i + 1);
            card->setFaceUp(i >= 3);
            stack->addBit(card);
        }
        return stack;
    }
    std::vector<platform::Point> positions(const Stack& stack) {
        std::vector<platform::Point> out;
        for (auto& bit : stack.bits())
            out.push_back(bit->position());
        return out;
    }
    std::vector<double> ys(const Stack& stack) {
        std::vector<double> out;
        for (auto& p : positions(stack))
            out.push_back(p.y);
        return out;
    }
};

}  // namespace

TEST_F(StackTest, LayoutOnTabletAndPhone) {
    struct Row {
        const char* device;
        double spacing;
        std::vector<double> ys;
    };
    const Row rows[] = {
        {"tablet", 20, {75, 85, 95, 105, 125}},
        {"phone", 20, {75, 95, 115, 135, 175}},  // phones double the spacing
        {"phone", 30, {75, 90, 105, 120, 150}},  // 60 passes a third of a card: halved again
    };
    for (const auto& row : rows) {
        platform::DeviceProfile::setCurrent(*platform::DeviceProfile::preset(row.device));
        BitHolder::resetForNewUndos();
        auto stack = fiveCardStack({0, row.spacing});
        EXPECT_EQ(ys(*stack), row.ys) << row.device << " " << row.spacing;
        for (auto& p : positions(*stack))
            EXPECT_DOUBLE_EQ(p.x, 50);
    }
}

TEST_F(StackTest, RevealedAndShrinkFaceupSpacing) {
    auto stack = fiveCardStack({0, 20});
    stack->bits()[3]->setRevealed(true);
    EXPECT_DOUBLE_EQ(stack->positionForIndex(4, 1).y, 135)
        << "a revealed card pushes the next one and a half spacings";
    stack->bits()[3]->setRevealed(false);
    stack->setShrinkFaceup(true);
    EXPECT_DOUBLE_EQ(stack->positionForIndex(4, 1).y, 115);
    EXPECT_DOUBLE_EQ(stack->positionForIndex(5, 1).y, 125);
}

TEST_F(StackTest, FittingPassRunsOnceWithinTheDebounce) {
    SetBoardHeight(400);
    auto stack = Stack::make({50, 75}, {0, 60});
    stack->setFrame({0, 0, 100, 400});
    for (int i = 0; i < 3; ++i) {
        auto card = PlayingCard::make(i + 1);
        card->setFaceUp(true);
        stack->addBit(card);
        clock.advance(0.05);
    }
    EXPECT_TRUE(stack->onShrinkMission());
    EXPECT_DOUBLE_EQ(stack->stackMul(), 1);
    for (int i = 0; i < 6; ++i) {
        auto card = PlayingCard::make(10 + i);
        card->setFaceUp(true);
        stack->addBit(card);
    }
    // Nine face-up cards at 60 points run far past the board: the pass squeezes the fan.
    double r = 0;
    stack->positionForIndex(8, 1, &r);
    double limit = 400 + 0.25 * 150;
    double top = 400 - (400 - 75 + 150.0 / 2);
    double expected = std::min(1.0, (limit - top) / (r - top) * 0.9);
    clock.advance(0.05);
    EXPECT_TRUE(stack->onShrinkMission());
    clock.advance(0.1);
    EXPECT_FALSE(stack->onShrinkMission());
    EXPECT_NEAR(stack->stackMul(), expected, 1e-9);
    EXPECT_DOUBLE_EQ(stack->bits()[8]->position().y, stack->positionForIndex(8, expected).y);

    // Cards taken away: the next pass finds room and restores full spacing.
    stack->setNumberOfBits(2);
    clock.advance(0.31);
    EXPECT_DOUBLE_EQ(stack->stackMul(), 1);
}

TEST_F(StackTest, DraggingTopCardsAndRuns) {
    auto stack = fiveCardStack({0, 20});
    auto top = stack->topBit();
    EXPECT_EQ(stack->canDragBit(top), top);
    EXPECT_EQ(stack->numberOfBits(), 4u);
    stack->cancelDragBit(top);
    EXPECT_EQ(stack->topBit(), top);

    auto third = stack->bits()[2];
    EXPECT_EQ(stack->canDragBit(third), nullptr) << "lower cards need dragAsStacks";
    stack->setDragAsStacks(true);
    auto run = std::dynamic_pointer_cast<DraggedStack>(stack->canDragBit(third));
    ASSERT_TRUE(run);
    auto carried = run->bits();
    ASSERT_EQ(carried.size(), 3u);
    EXPECT_EQ(carried[0], third);
    EXPECT_EQ(stack->numberOfBits(), 2u);
    EXPECT_EQ(run->bounds().origin, (platform::Point{0, 0}));
    EXPECT_EQ(stack->convertPointFromLayer(third->position(), run.get()), (platform::Point{50, 95}))
        << "the run stays where it lay";
    stack->cancelDragBit(run);
    EXPECT_EQ(stack->numberOfBits(), 5u);
    EXPECT_EQ(run->superlayer(), nullptr);
    EXPECT_EQ(stack->bits()[2], third);
}

TEST_F(StackTest, DraggingTheWholePileLeavesAnEmptyStackAlone) {
    auto stack = fiveCardStack({0, 20});
    stack->setDragAsStacks(true);
    auto run = std::dynamic_pointer_cast<DraggedStack>(stack->canDragBit(stack->bits()[0]));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->bits().size(), 5u);
    EXPECT_EQ(stack->numberOfBits(), 0u);
    stack->draggedBitTo(run, nullptr);
    stack->shrinkStack();
    clock.advance(1);
    EXPECT_EQ(stack->numberOfBits(), 0u);
}

TEST_F(StackTest, RemovingAndFinalPositions) {
    auto stack = fiveCardStack({0, 20});
    platform::ScopedAssertionRecorder asserts;
    stack->setNumberOfBits(9);
    EXPECT_EQ(asserts.last(), "Cannot increase numberOfBits (from 5 to 9)");
    auto removed = stack->bits()[4];
    stack->setNumberOfBits(2);
    EXPECT_EQ(stack->numberOfBits(), 2u);
    EXPECT_EQ(removed->superlayer(), nullptr);

    auto flyer = PlayingCard::make(40);
    root->addSublayer(flyer);
    root->addSublayer(stack);
    platform::Point p;
    ASSERT_TRUE(stack->finalPositionFor(flyer, &p));
    EXPECT_EQ(p, root->convertPointFromLayer(stack->positionForIndex(2, 1), stack.get()));
    stack->removeAllBits();
    ASSERT_TRUE(stack->finalPositionFor(flyer, &p));
    EXPECT_EQ(p, root->convertPointFromLayer({50, 75}, stack.get()))
        << "an empty stack answers its start position";
    EXPECT_TRUE(stack->isEmpty()) << "a stack never uses the single-bit slot";
}
