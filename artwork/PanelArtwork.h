// What the panel layers pass to the panel artwork: the small rules that decide a parameter from
// the layer's own text. Pure functions, no drawing.
#pragma once

#include <string_view>

#include "artwork/StyleKitMenu.h"

// The width of the card-count badge for its text: 190 for exactly three characters, else 170.
double cardCountWidthFor(std::string_view countText);

// False only for the exact text "Hello", which the speech bubble layer never shows.
bool speechBubbleShows(StyleKitText bubbleText);

// Which of the eight score panels the score layer draws.
enum class ScorePanel {
    None,
    Score,
    ScoreMinute,
    Challenge,
    Bank,
    ScorePhone,
    ScoreMinutePhone,
    ChallengePhone,
    BankPhone,
};

struct ScorePanelState {
    char scoreType = 's';       // 's' points, '$' money
    bool pad = false;           // the device reports the pad idiom
    bool portrait = false;      // the board is in portrait orientation
    bool hasScoreText = false;  // the layer holds a score text
    bool challenge = false;     // a challenge is being played
    int gameNumber = 0;         // 82 is the timed level game
};

// Tablet forms on a pad and on a phone in portrait, phone forms on a phone in landscape. A points
// game without a score text draws nothing; a money game always draws the bank panel. A score type
// other than 's' or '$' draws nothing.
ScorePanel scorePanelFor(const ScorePanelState& state);

// Challenge colours: green only when the score beats the target / the moves stay under it; a tie
// is red.
const platform::Color& challengeScoreColor(long long score, long long targetScore);
const platform::Color& challengeMovesColor(long long moves, long long targetMoves);
