// Path containment, the document budget and the number clamps every reader of outside input uses.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/InputLimits.h"

using engine::DocumentBudget;
using engine::DocumentLimits;

TEST(InputLimitsPaths, OnlyNamesInsideTheFolderPass) {
    struct Case {
        // A std::string rather than a C string, because the last case holds a zero byte; its
        // length of 10 counts that byte. Read as a C string, the path would end after "a" and look
        // harmless.
        std::string path;
        bool inside;
    };
    // Both slash styles count as separators, and ".." is refused only as a whole component:
    // "a..b.png" and "..a/b" pass, while "sub/.." fails although it climbs no higher than the
    // folder itself. Paths that start with a separator fail as well.
    const Case cases[] = {
        {"a.png", true},
        {"sub/a.png", true},
        {"sub\\a.png", true},
        {"./a.png", true},
        {"a..b.png", true},
        {"..a/b", true},
        {"", false},
        {".", false},
        {"./", false},
        {"/etc/passwd", false},
        {"\\share\\x", false},
        {"..", false},
        {"../a.png", false},
        {"sub/../../a.png", false},
        {"sub/..", false},
        {"sub\\..\\..\\a", false},
        {std::string("a\0/../../x", 10), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::isPathInsideFolder(c.path), c.inside) << "path \"" << c.path << "\"";
}

TEST(InputLimitsPaths, JoinAddsOneSeparatorAndRefusesEscapes) {
    EXPECT_EQ(engine::joinInsideFolder("res", "a.png"), "res/a.png");
    EXPECT_EQ(engine::joinInsideFolder("res/", "a.png"), "res/a.png");
    EXPECT_EQ(engine::joinInsideFolder("", "a.png"), "a.png");
    // A refusal is a result that tests false, not some fallback path, so callers have to check it
    // before use.
    EXPECT_FALSE(engine::joinInsideFolder("res", "../a.png"));
}

// A name from a file goes into a log line cut after its 64th character (an escaped byte is one).
TEST(InputLimitsNames, CutAfterSixtyFourCharacters) {
    // 63 letters and "b" make exactly 64 and are shown whole; one more character brings the cut
    // and the dots. In the last case the escape byte, 62 letters and "b" make 64, although the
    // shown text before the dots is 67 characters long.
    const std::string a63(63, 'a');
    const struct {
        std::string name, shown;
    } cases[] = {
        {a63 + "b", a63 + "b"},
        {a63 + "bc", a63 + "b..."},
        {"\x1b" + a63.substr(1) + "bc", "\\x1b" + a63.substr(1) + "b..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::printableName(c.name), c.shown);
}

TEST(InputLimitsBudget, EachLimitRefusesOnceAndStaysRefused) {
    // Small limits, so that one or two calls reach each of them. Every block below makes its own
    // budget, because a refusal sticks to the budget it happened in.
    DocumentLimits limits;
    limits.maxDepth = 2;
    limits.maxNodes = 3;
    limits.maxBytes = 10;
    limits.maxParticles = 5;
    {
        DocumentBudget budget("Test", "deep.json", limits);
        EXPECT_TRUE(budget.enter());
        EXPECT_TRUE(budget.enter());
        // The capture spans both refused calls, and the exact comparison below then shows that
        // only the first of them writes a line.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(budget.enter());
        // One node is well within the limit of 3; it is refused only because the depth refusal has
        // already exhausted the budget.
        EXPECT_FALSE(budget.chargeNodes(1));  // a refused document builds nothing more
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, "Test: deep.json refused: nesting depth over 2\n");
        EXPECT_TRUE(budget.exhausted());
    }
    {
        DocumentBudget budget("Test", "nodes", limits);
        // Reaching a limit exactly is allowed: 3 of 3 passes and the fourth node is refused.
        EXPECT_TRUE(budget.chargeNodes(3));
        EXPECT_FALSE(budget.chargeNodes(1));
    }
    {
        DocumentBudget budget("Test", "wrapping nodes", limits);
        EXPECT_TRUE(budget.chargeNodes(2));
        // Added in size_t, 2 + SIZE_MAX wraps to 1, which would look like less than 3. The refused
        // charge must also leave the count at 2.
        EXPECT_FALSE(budget.chargeNodes(SIZE_MAX));  // no wrap-around past the limit
        EXPECT_EQ(budget.nodes(), 2u);
    }
    {
        DocumentBudget budget("Test", "bytes", limits);
        EXPECT_TRUE(budget.chargeBytes(4));
        // Here 4 + SIZE_MAX would wrap to 3, under the limit of 10.
        EXPECT_FALSE(budget.chargeBytes(SIZE_MAX));  // no wrap-around past the limit
        EXPECT_EQ(budget.bytes(), 4u);
    }
    {
        DocumentBudget budget("Test", "particles", limits);
        EXPECT_FALSE(budget.chargeParticles(6));
    }
}

TEST(InputLimitsBudget, NestedScopesShareTheOutermostBudget) {
    EXPECT_EQ(DocumentBudget::current(), nullptr);
    {
        engine::DocumentScope outer("Test", "outer");
        EXPECT_TRUE(outer.owns());
        {
            // A scope opened inside another borrows the outer budget, so work nested in one
            // document cannot gain a fresh allowance by opening its own scope.
            engine::DocumentScope inner("Test", "inner");
            EXPECT_FALSE(inner.owns());
            EXPECT_EQ(&inner.budget(), &outer.budget());
            EXPECT_TRUE(inner.budget().chargeNodes(7));
            // The guard holds one level for as long as it lives. At the closing brace the depth
            // falls back to 0, while the 7 charged nodes stay on the outer budget.
            engine::DepthGuard level(DocumentBudget::current());
            EXPECT_TRUE(level.ok());
            EXPECT_EQ(outer.budget().depth(), 1u);
        }
        EXPECT_EQ(outer.budget().nodes(), 7u);
        EXPECT_EQ(outer.budget().depth(), 0u);
        EXPECT_EQ(DocumentBudget::current(), &outer.budget());
    }
    EXPECT_EQ(DocumentBudget::current(), nullptr);
}

TEST(InputLimitsBudget, AStandingBudgetKeepsItsChargesAcrossScopes) {
    DocumentLimits limits;
    limits.maxNodes = 5;
    // Declared outside both blocks because the scopes only refer to it; its charges live as long
    // as it does.
    DocumentBudget standing("Test", "effect", limits);
    {
        engine::DocumentScope first(standing);
        EXPECT_TRUE(first.owns());
        EXPECT_EQ(DocumentBudget::current(), &standing);
        EXPECT_TRUE(first.budget().chargeNodes(3));
    }
    EXPECT_EQ(DocumentBudget::current(), nullptr);
    {
        engine::DocumentScope second(standing);
        EXPECT_FALSE(second.budget().chargeNodes(3));  // 6 over the 5 of both scopes together
    }
    // Inside another document the standing budget is not charged.
    DocumentBudget other("Test", "other", limits);
    // This scope opens first and so owns the current budget. The next one is handed a budget of
    // its own but still uses the outer one.
    engine::DocumentScope outer("Test", "outer");
    engine::DocumentScope inner(other);
    EXPECT_FALSE(inner.owns());
    EXPECT_EQ(&inner.budget(), &outer.budget());
}

TEST(InputLimitsNumbers, ClampsToTheFieldWithoutUndefinedConversions) {
    // Converting a double that does not fit into an int is undefined in C++, so the clamp has to
    // compare before it casts.
    EXPECT_EQ(engine::clampToField<int>(1e300, 0, 255), 255);
    EXPECT_EQ(engine::clampToField<int>(-1e300, 0, 255), 0);
    // NaN compares false with both bounds, so it needs a defined result: the lower bound.
    EXPECT_EQ(engine::clampToField<int>(std::nan(""), 0, 255), 0);
    EXPECT_EQ(engine::clampToField<int>(128.7, 0, 255), 128);
    EXPECT_EQ(engine::clampToField<int>(LLONG_MAX, -5, 5), 5);
    // The sign has to be looked at before the conversion: as a 32-bit unsigned, -1 becomes
    // 4294967295 and would clamp to 10 instead of 0.
    EXPECT_EQ(engine::clampToField<unsigned>(-1, 0u, 10u), 0u);
    EXPECT_EQ(engine::clampToType<int>(1e300), INT_MAX);
    EXPECT_EQ(engine::clampToType<int>(-std::numeric_limits<double>::infinity()), INT_MIN);
    EXPECT_FLOAT_EQ(engine::clampToField<float>(2e300, -1.0f, 1.0f), 1.0f);
}

TEST(InputLimitsNumbers, FloatsMustBeFiniteAndFit) {
    EXPECT_EQ(engine::finiteFloat(1.5), 1.5f);
    // 1e300 is a finite double but far above the largest float, about 3.4e38, so the range is
    // checked as well as finiteness.
    EXPECT_FALSE(engine::finiteFloat(1e300));
    EXPECT_FALSE(engine::finiteFloat(std::nan("")));
    EXPECT_FALSE(engine::finiteFloat(-std::numeric_limits<double>::infinity()));
    EXPECT_EQ(engine::finiteFloatOr(1e300, 3.0f), 3.0f);
}
