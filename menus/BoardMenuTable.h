// MenuTable over the application's board controller: the menus' requests go to the board's
// single controller, its statistics, its menu controller (image picker) and the table's
// audio controller; rules texts come from the bundle. Main thread only.
#pragma once

#include "menus/MenuInterfaces.h"

// Adapts one BoardController to the MenuTable interface, so that menu code can query and drive the
// table without knowing the controller's type. Queries are const and return values or optionals;
// commands return nothing, so a caller that needs their outcome has to ask through a query
// afterwards. The one piece of state is a reference to the controller, bound at construction. A
// forward declaration is enough for that and keeps the controller's definition out of code that
// includes this header.
class BoardController;

namespace menus {

class BoardMenuTable : public MenuTable {
  public:
    // Only binds the reference and calls nothing on the board, so the board may still be under
    // construction here.
    explicit BoardMenuTable(BoardController& board) : board_(board) {}

    bool isPortrait() const override;
    void hideMenuBar() override;
    void unHideMenuBar() override;
    void setTableLayerHidden(bool hidden) override;
    void remakeGameView(bool reapplyWallpaper) override;
    double boardHeight() const override;
    bool soundMuted() const override;
    void playTitle(const std::string& title) override;
    bool setting(const std::string& name) const override;
    void changeSetting(const std::string& writer, bool value) override;
    int getDeck() const override;
    void selectDeck(int style) override;
    int getCardBack() const override;
    void setCardBack(int back) override;
    void classicBack() override;
    void pickImage(bool cardBack, const Box& anchor) override;
    int getWallpaperChoice() const override;
    // An empty optional is a different answer from an empty string, so test it before reading the
    // value.
    std::optional<std::string> getWallpaperForChoice(int choice) const override;
    void setWallpaperForChoice(int choice, const Box& anchor) override;
    void restoreWallpaper(int choice) override;
    void resetStats() override;
    void resetCash() override;
    void showPrivacyPolicy() override;
    int currentGameNumber() const override;
    std::string currentGameNameHuman() const override;
    std::string humanGameName(int game) const override;
    std::string menuGameName(int game) const override;
    GameStats gameStats(int game) const override;
    void setFavorite(bool flag, int game) override;
    int onLevel() const override;
    bool winnableGame() const override;
    bool loadedWinnable() const override;
    bool gameIsWinnable(int game) const override;
    void cancelAutoMoves() override;
    void startGameNumber(int game) override;
    void startWinnable(int game) override;
    void redealHand() override;
    void messageBoxResponse(int tag) override;
    DialogWords dialogWords(const std::vector<int>& tags) const override;
    std::optional<std::string> rulesText(const std::string& menuName) const override;
    bool loadedChallenges() const override;
    Challenge challenge(int slot) const override;
    int challengeIndex() const override;
    int challengeMoves() const override;
    void startChallenge(int slot) override;
    bool scoreDisabled() const override;
    void setStatsCurrentGame(const std::string& name) override;
    std::string highScoreText() const override;
    int intScore() const override;
    int gameScore() const override;
    int gameTime() const override;
    int realNumberOfMoves() const override;
    bool cashGame() const override;
    std::string timeText(int seconds) const override;
    std::string statText(int stat, bool cash) const override;
    bool canShareGames() const override;
    bool needMoreWinnableGames(int game) const override;
    void shareGame() override;

  private:
    // Not owned: the board must outlive this object. A reference cannot be reseated, so the class
    // is not assignable, and a copy talks to the same board. Constness does not pass through it
    // either: the compiler lets a const query call a mutating member of the board.
    BoardController& board_;
};

}  // namespace menus
