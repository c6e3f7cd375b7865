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
    auto stack = Stack::make({50, 75}, {0, 30});
    stack->setFrame({0, 0, 100, 400});
    for (int i = 0; i < 3; ++i) {
        auto card = PlayingCard::make(i + 1);
        card->setFaceUp(true);
        stack->addBit(card);
        clock.advance(0.05);
    }
    EXPECT_TRUE(stack->onShrinkMission());
    EXPECT_DOUBLE_EQ(stack->stackMul(), 1);
    for (int i = 0; i < 9; ++i) {
        auto card = PlayingCard::make(10 + i);
        card->setFaceUp(true);
        stack->addBit(card);
    }
    clock.advance(0.05);
    EXPECT_TRUE(stack->onShrinkMission()) << "one pass, 0.3 s after the first change";
    clock.advance(0.1);
    EXPECT_FALSE(stack->onShrinkMission());
    EXPECT_LT(stack->stackMul(), 1) << "twelve cards at 30 points run past the frame";
    EXPECT_DOUBLE_EQ(stack->bits()[11]->position().y, stack->positionForIndex(11, stack->stackMul()).y);

    // Cards taken away: the next pass finds room and restores full spacing.
    stack->setNumberOfBits(2);
    clock.advance(0.31);
    EXPECT_DOUBLE_EQ(stack->stackMul(), 1);
}

// A fan grown past its room squeezes until its top card ends at the room's far edge, the first
// card staying where it is: the room is the pile's frame, cut to the board the player sees (down
// to the menu bar over the board's foot, or the screen's edge when the bar stands at the top, and
// across to the board's sides).
TEST_F(StackTest, AGrownFanSqueezesToEndAtItsRoomsEdge) {
    struct Case {
        const char* what;
        const char* device;
        bool menuAtTop;
        platform::Rect frame;
        platform::Size spacing;
        bool upsideDown;
        double edge;  // the board x or y where the top card must end
        int cards = 20;
    };
    // A 1024 x 700 board on its side: the bar covers its lowest 50 points (none when it stands at
    // the top of a phone).
    const Case cases[] = {
        {"the frame ends first", "tablet", false, {0, 100, 100, 400}, {0, 30}, true, 500},
        {"the bar comes first", "tablet", false, {0, 300, 100, 400}, {0, 30}, true, 650},
        {"no bar at the foot", "phone", true, {0, 300, 100, 400}, {0, 15}, true, 700},
        {"a row runs to the board's side", "tablet", false, {800, 0, 400, 150}, {40, 0}, false, 1024},
        // The top card ends 10 points under the bar, its centre well above it: squeezed all the same.
        {"just grown into the bar", "tablet", false, {0, 300, 100, 400}, {0, 30}, true, 650, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto profile = *platform::DeviceProfile::preset(c.device);
        profile.orientation = platform::Orientation::LandscapeLeft;
        platform::DeviceProfile::setCurrent(profile);
        services.menuAtTopSetting = c.menuAtTop;
        BitHolder::resetForNewUndos();
        auto board = VUZLayer::make();
        board->setFrame({0, 0, 1024, 700});
        auto stack = Stack::make({50, 75}, c.spacing);
        stack->setFrame(c.frame);
        stack->setUpsideDown(c.upsideDown);
        board->addSublayer(stack);
        for (int i = 0; i < c.cards; ++i) {
            auto card = PlayingCard::make(i + 1);
            card->setFaceUp(true);
            stack->addBit(card);
        }
        clock.advance(0.31);
        ASSERT_LT(stack->stackMul(), 1);
        const platform::Rect first = board->convertRectFromLayer(stack->bits().front()->frame(), stack.get());
        const platform::Rect top = board->convertRectFromLayer(stack->topBit()->frame(), stack.get());
        EXPECT_EQ(first.origin, board->convertPointFromLayer({0, 0}, stack.get()))
            << "the first card stays at the start";
        const double end = c.spacing.width > 0 ? top.maxX() : top.maxY();
        EXPECT_LE(end, c.edge);
        EXPECT_GE(end, c.edge - 2) << "the fan uses its room";

        // Taken off by a drag, the cards above close up at once, fitted again.
        stack->setDragAsStacks(true);
        auto run = stack->canDragBit(stack->bits()[2]);
        ASSERT_TRUE(run);
        stack->draggedBitTo(run, nullptr);
        EXPECT_DOUBLE_EQ(stack->stackMul(), 1);
        EXPECT_EQ(stack->bits()[1]->position(), stack->positionForIndex(1, 1));
    }
    services.menuAtTopSetting = false;
}

// A squeezed fan gives way with its face-down steps first, down to a few points each, and then
// with its face-up ones, which keep the rank corner of each covered card showing while the room
// allows: its top card still ends at the room's edge.
TEST_F(StackTest, ASqueezedFanGivesWayFaceDownFirstAndKeepsRanksShowing) {
    struct Case {
        const char* what;
        int down, up;
        double downStep;  // the face-down step after the squeeze (20 at full length)
        bool upFull;      // the face-up steps keep their full 40 points
    };
    // The room ends at the bar, 650 down; the first card takes 150 of it, so the fan's steps have
    // 500 points. A 150-point card's rank corner is 22.8 high.
    const Case cases[] = {
        {"the face-down steps take it all", 10, 11, 10, true},  // 200 + 400 into 500
        {"then the face-up ones", 10, 16, 3, false},            // 30 + 600 into 500
    };
    auto profile = platform::DeviceProfile::tablet();
    profile.orientation = platform::Orientation::LandscapeLeft;
    platform::DeviceProfile::setCurrent(profile);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BitHolder::resetForNewUndos();
        auto board = VUZLayer::make();
        board->setFrame({0, 0, 1024, 700});
        auto stack = Stack::make({50, 75}, {0, 40});
        stack->setFrame({0, 0, 100, 700});
        board->addSublayer(stack);
        for (int i = 0; i < c.down + c.up; ++i) {
            auto card = PlayingCard::make(i % 52 + 1);
            card->setFaceUp(i >= c.down);
            stack->addBit(card);
        }
        clock.advance(0.31);
        const auto& bits = stack->bits();
        const double corner = Card::rankCornerSize(bits.front()->frame().size).height;
        EXPECT_NEAR(bits[1]->position().y - bits[0]->position().y, c.downStep, 1) << "a face-down step";
        for (size_t i = static_cast<size_t>(c.down); i + 1 < bits.size(); ++i) {
            const double step = bits[i + 1]->position().y - bits[i]->position().y;
            if (c.upFull) {
                EXPECT_DOUBLE_EQ(step, 40) << "face-up card " << i;
            }
            EXPECT_GE(step, corner) << "face-up card " << i << " shows its rank";
        }
        const double end = stack->topBit()->frame().maxY();
        EXPECT_LE(end, 650);
        EXPECT_GE(end, 648) << "the fan uses its room";
    }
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
