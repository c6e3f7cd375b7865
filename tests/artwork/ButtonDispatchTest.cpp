/*
 * Checks the mapping from a button's tag and state to its artwork by running buttonArtworkFor over
 * two fixed tables. One table lists pairs that must give an artwork, with the colours and the kind
 * of amount expected; the other lists pairs that must give nothing. Nothing is drawn and no shared
 * state is set up, so the rows can stand in any order.
 */
#include <gtest/gtest.h>

#include "artwork/ButtonArtwork.h"
#include "artwork/StyleKitMenu.h"

namespace {

using Id = ButtonArtworkId;
using M = StyleKitMenu;
using platform::Color;

// One expected result. The amount comes last and defaults to None, so a row that leaves it out
// still checks that the artwork carries no amount.
struct Row {
    std::int64_t tag;
    std::int64_t state;
    Id id;
    std::optional<Color> first;
    std::optional<Color> second;
    ButtonAmount amount = ButtonAmount::None;
};

// The odd states in some rows show how a tag treats its state. Tag 1 gives MainMenu at 0 and at
// 42, so the state does not matter there. Tags 6 and 19 fall back to gray for states without a
// colour of their own, as 6 does at -7. Tag 5 changes the artwork itself as well as the colours.
TEST(ButtonDispatch, EveryRowOfTheTable) {
    const auto none = std::nullopt;
    const Row rows[] = {
        {1, 0, Id::MainMenu, none, none},
        {1, 42, Id::MainMenu, none, none},
        {3, 0, Id::RulesMenu, none, none},
        {3, 1, Id::AboutMenu, none, none},
        {5, 1, Id::SolitaireRedealMenu, M::redealGreen(), M::bulbGFilement()},
        {5, 3, Id::SolitaireRedealMenu, M::redealRed(), M::bulbRFilement()},
        {5, 6, Id::MenuShuffle, none, none},
        {5, 7, Id::SolitaireWinRedealMenu, M::redealRed(), M::bulbRFilement()},
        {5, 8, Id::SolitaireWinRedealMenu, M::redealGreen(), M::bulbGFilement()},
        {6, 1, Id::HintMenu, M::bulbGColor(), M::bulbGFilement()},
        {6, 2, Id::HintMenu, M::bulbOColor(), M::bulbOFilement()},
        {6, 3, Id::HintMenu, M::bulbRColor(), M::bulbRFilement()},
        {6, 0, Id::HintMenu, M::darkGray(), M::black()},
        {6, 4, Id::HintMenu, M::darkGray(), M::black()},
        {6, -7, Id::HintMenu, M::darkGray(), M::black()},
        {7, 0, Id::ResumeMenu, none, none},
        {7, 1, Id::PlayMenu, none, none},
        {8, 1, Id::UndoMenu, M::redealGreen(), none},
        {8, 4, Id::UndoMenu, M::autoMoveGray(), none},
        {12, 9, Id::CustomizeMenu, none, none},
        {16, 0, Id::OptionsMenu, none, none},
        {19, 5, Id::AutoMenu, M::autoMoveBlue(), none},
        {19, 4, Id::AutoMenu, M::autoMoveGray(), none},
        {19, 0, Id::AutoMenu, M::autoMoveGray(), none},
        {20, 0, Id::MenuRestart, none, none},
        {20, 1, Id::ResetChallenge, none, none},
        {29, 3, Id::IpScale, none, none},
        {35, 0, Id::SolitairePlayWin, M::redealGreen(), M::bulbGFilement()},
        {42, 0, Id::StatsMenu, none, none},
        {49, 0, Id::JqtMenu, none, none},
        {52, 0, Id::ChallengeMenu0, none, none},
        {52, 1, Id::ChallengeMenu1, none, none},
        {52, 2, Id::ChallengeMenu2, none, none},
        {52, 3, Id::ChallengeMenu3, none, none},
        {57, 0, Id::CallMenu, none, none, ButtonAmount::Call},
        {58, 0, Id::FoldMenu, none, none},
        {59, 0, Id::RaiseMenu, none, none, ButtonAmount::Raise},
        {60, 0, Id::CheckMenu, none, none},
        {61, 0, Id::AllInMenu, none, none, ButtonAmount::Raise},
        {63, 5, Id::AllInMenu, none, none, ButtonAmount::Raise},
        {64, 0, Id::AllInMenu, none, none, ButtonAmount::Raise},
        {62, 0, Id::BetMenu, none, none},
        {65, 2, Id::MenuRebuyIn, none, none},
        {66, 0, Id::AddPlayer, none, none},
        {67, 0, Id::RemovePlayer, none, none},
        {69, 0, Id::MenuPlay, none, none},
        {72, 0, Id::SlotMenu, none, none},
        {73, 0, Id::RedealMenu, none, none},
        {75, 0, Id::LeaveTable, none, none},
        {76, 0, Id::SelectMenu, none, none},
        {77, 0, Id::PowerupMenu, none, none},
        {78, 1, Id::MenuAlert, none, none},
        {84, 0, Id::WinRedealWinnable, none, none},
        {98, 0, Id::WinMenu, none, none},
        {99, 0, Id::WinRedeal, none, none},
    };
    for (const Row& r : rows) {
        const auto a = buttonArtworkFor(r.tag, r.state);
        // The test must stop here on an empty result, because the checks below read through it.
        ASSERT_TRUE(a.has_value()) << "tag " << r.tag << " state " << r.state;
        EXPECT_EQ(a->id, r.id) << "tag " << r.tag << " state " << r.state;
        EXPECT_EQ(a->first, r.first) << "tag " << r.tag << " state " << r.state;
        EXPECT_EQ(a->second, r.second) << "tag " << r.tag << " state " << r.state;
        EXPECT_EQ(a->amount, r.amount) << "tag " << r.tag << " state " << r.state;
    }
}

TEST(ButtonDispatch, BlankCases) {
    // There are two kinds of blank: tags with no artwork in the table above, such as 2 or 50, and
    // tags that have artwork but not for this state. Tag 8 draws for states 1 and 4 and is blank
    // for 0, 2, 3 and 5.
    const std::pair<std::int64_t, std::int64_t> blank[] = {
        {0, 0},   {-1, 0}, {2, 0},   {100, 0}, {1000, 1}, {50, 0}, {3, 2},  {3, -1}, {5, 0}, {5, 2},
        {5, 4},   {5, 5},  {5, 9},   {7, 2},   {7, -1},   {8, 0},  {8, 2},  {8, 3},  {8, 5}, {20, 2},
        {20, -1}, {52, 4}, {52, -1}, {53, 0},  {68, 0},   {74, 0}, {83, 0}, {97, 0},
    };
    for (const auto& [tag, state] : blank) {
        EXPECT_FALSE(buttonArtworkFor(tag, state).has_value()) << "tag " << tag << " state " << state;
    }
}

}  // namespace
