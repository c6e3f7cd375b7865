/*
 * Answers the menus' questions about the table and carries out their requests, by handing each one
 * to the board controller in `board_` or to something reached through it: the table layer, menu
 * controller, stat tracker or current game. Those that are reached by pointer are fetched anew on
 * each call and tested first, so a missing one turns a request into a no-op and a question into a
 * default, zero, false or empty answer. Settings go by name in both directions, with one set of
 * names for reading and another for changing, so a setting's two names have to be kept in step by
 * hand.
 */
#include "menus/BoardMenuTable.h"

#include <map>

#include "board/BoardController.h"
#include "board/GameTable.h"
#include "board/MenuController.h"
#include "board/StatTracking.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Paths.h"
#include "table/Game.h"
#include "table/Stack.h"
#include "table/VUZAudioController.h"

namespace menus {

namespace {
// Copies the four numbers across unchanged: no scaling and no flip of an axis, so an anchor must
// already be in the coordinates the board expects.
platform::Rect rectOf(const Box& b) {
    return {b.x, b.y, b.width, b.height};
}
}  // namespace

bool BoardMenuTable::isPortrait() const {
    return board_.isPortrait();
}
void BoardMenuTable::hideMenuBar() {
    board_.hideMenuBar();
}
void BoardMenuTable::unHideMenuBar() {
    board_.unHideMenuBar();
}
void BoardMenuTable::setTableLayerHidden(bool hidden) {
    // Without a table layer the request is dropped; nothing is remembered here to apply to a layer
    // made later.
    if (auto table = board_.getTableLayer())
        table->setHidden(hidden);
}
void BoardMenuTable::remakeGameView(bool reapplyWallpaper) {
    board_.remakeGameView(reapplyWallpaper);
}
double BoardMenuTable::boardHeight() const {
    return BoardHeight();
}
bool BoardMenuTable::soundMuted() const {
    return board_.soundMuted();
}
void BoardMenuTable::playTitle(const std::string& title) {
    // Mute is tested before the audio controller is asked for, so a muted title does not reach it
    // at all.
    if (!board_.soundMuted())
        VUZAudioController::sharedInstance().playTitle(title);
}

// Looks the name up in a table of member function pointers and calls the one found on the board,
// so the value is read afresh each time. The table is built on the first call and kept. Names must
// match exactly, case included, and an entry must be a const BoardController method that takes
// nothing and returns bool.
bool BoardMenuTable::setting(const std::string& name) const {
    static const std::map<std::string, bool (BoardController::*)() const> kReaders = {
        {"rightHanded", &BoardController::rightHanded},
        {"hintsDisabled", &BoardController::hintsDisabled},
        {"autoplayDisabled", &BoardController::autoplayDisabled},
        {"badgesOn", &BoardController::badgesOn},
        {"soundMuted", &BoardController::soundMuted},
        {"scoreDisabled", &BoardController::scoreDisabled},
        {"longAnimations", &BoardController::longAnimations},
        {"orientationIsLocked", &BoardController::orientationIsLocked},
        {"cardRevealsPickup", &BoardController::cardRevealsPickup},
        {"menuAtTop", &BoardController::menuAtTop},
    };
    auto found = kReaders.find(name);
    if (found == kReaders.end()) {
        // An unknown name reads as false, which the caller cannot tell from a setting that is off;
        // the log line is the only sign of it.
        platform::logLine("menus", "no setting named %s", platform::printableName(name).c_str());
        return false;
    }
    return (board_.*(found->second))();
}

// `writer` is the name of a board method, not a name that setting() knows: "soundMuted" is read
// there, "toggleMute" is written here. `value` reaches only setRightHanded, setGameOrientation (as
// 1 or 0) and setCardRevealsPickup. The toggle writers drop it, so "toggleMute" with true and with
// false make the same call, and a caller that wants a given state has to compare it with setting()
// first.
void BoardMenuTable::changeSetting(const std::string& writer, bool value) {
    if (writer == "setRightHanded")
        board_.setRightHanded(value);
    else if (writer == "toggleHints")
        board_.toggleHints();
    else if (writer == "toggleAutoMove")
        board_.toggleAutoMove();
    else if (writer == "toggleBadges")
        board_.toggleBadges();
    else if (writer == "toggleMute")
        board_.toggleMute();
    else if (writer == "toggleScore")
        board_.toggleScore();
    else if (writer == "toggleLongAnimations")
        board_.toggleLongAnimations();
    else if (writer == "toggleMenuPos")
        board_.toggleMenuPos();
    else if (writer == "setGameOrientation")
        board_.setGameOrientation(value ? 1 : 0);
    else if (writer == "setCardRevealsPickup")
        board_.setCardRevealsPickup(value);
    else
        platform::logLine("menus", "no setting writer named %s", platform::printableName(writer).c_str());
}

int BoardMenuTable::getDeck() const {
    return board_.getDeck();
}
void BoardMenuTable::selectDeck(int style) {
    board_.selectDeck(style);
}
int BoardMenuTable::getCardBack() const {
    return board_.getCardBack();
}
void BoardMenuTable::setCardBack(int back) {
    board_.setCardBack(back);
}
void BoardMenuTable::classicBack() {
    board_.classicBack();
}
void BoardMenuTable::pickImage(bool cardBack, const Box& anchor) {
    if (auto* menus = board_.menuController())
        menus->pickImageAndEdit(cardBack, rectOf(anchor));
}
int BoardMenuTable::getWallpaperChoice() const {
    return board_.getWallpaperChoice();
}
std::optional<std::string> BoardMenuTable::getWallpaperForChoice(int choice) const {
    // Asked of the class, not of this board, so the answer takes no account of the choice now in
    // use.
    return BoardController::getWallpaperForChoice(choice);
}
void BoardMenuTable::setWallpaperForChoice(int choice, const Box& anchor) {
    board_.setWallpaperforChoice(choice, rectOf(anchor));
}
void BoardMenuTable::restoreWallpaper(int choice) {
    board_.restoreWallpaperChoice(choice);
}
void BoardMenuTable::resetStats() {
    board_.resetStats();
}
void BoardMenuTable::resetCash() {
    board_.resetCash();
}
void BoardMenuTable::showPrivacyPolicy() {
    board_.showPrivacyPolicy();
}

int BoardMenuTable::currentGameNumber() const {
    return board_.iCurrentGameNumber();
}
std::string BoardMenuTable::currentGameNameHuman() const {
    return board_.sCurrentGameNameHuman();
}
std::string BoardMenuTable::humanGameName(int game) const {
    return getHumanGameName(game);
}
std::string BoardMenuTable::menuGameName(int game) const {
    return getMenuGameName(game);
}
GameStats BoardMenuTable::gameStats(int game) const {
    // Without a stat tracker the caller gets these defaults.
    GameStats s;
    if (auto* stats = board_.statTracker()) {
        // The first argument is the tracker's own stat number and must agree with its numbering;
        // the numbers used here are not consecutive.
        s.highScore = stats->getStatForGame(5, game);
        s.played = stats->getStatForGame(6, game);
        s.wins = stats->getStatForGame(7, game);
        s.losses = stats->getStatForGame(8, game);
        s.seconds = stats->getStatForGame(10, game);
        // The tracker's number becomes a flag: 0 gives false, anything else, such as 1 or 2, gives
        // true.
        s.favourite = stats->getStatForGame(13, game) != 0;
    }
    return s;
}
void BoardMenuTable::setFavorite(bool flag, int game) {
    if (auto* stats = board_.statTracker())
        stats->setFavorite(flag, game);
}
int BoardMenuTable::onLevel() const {
    return board_.onLevel();
}
bool BoardMenuTable::winnableGame() const {
    return board_.winnableGame();
}
bool BoardMenuTable::loadedWinnable() const {
    return board_.loadedWinnable();
}
bool BoardMenuTable::gameIsWinnable(int game) const {
    return board_.gameIsWinnable(game);
}
void BoardMenuTable::cancelAutoMoves() {
    // The board runs its automatic moves as turns of the game, not as delayed requests of the
    // menu controller, so nothing is pending here.
}
void BoardMenuTable::startGameNumber(int game) {
    board_.startGameNumber(game);
}
void BoardMenuTable::startWinnable(int game) {
    board_.startWinnable(game);
}
void BoardMenuTable::redealHand() {
    board_.redealHand();
}
void BoardMenuTable::messageBoxResponse(int tag) {
    board_.messageBoxResponse(tag);
}

MenuTable::DialogWords BoardMenuTable::dialogWords(const std::vector<int>& tags) const {
    auto text = board_.questionText(tags);
    // The braces fill DialogWords by position, so this order must follow the order of its fields.
    // `text` is a local copy, so moving its strings out takes nothing from the board.
    return {std::move(text.message), std::move(text.newDealNote), std::move(text.restartNote)};
}

// Gives the text of a game's rules page, the name "Abc" being read from "Abc.txt". No value means
// there is no such page, while an empty string means the file is there but could not be read or
// holds nothing, so callers should keep the two apart.
std::optional<std::string> BoardMenuTable::rulesText(const std::string& menuName) const {
    // Menu names are class names: one plain, visible file name, not a folder path. The bundle's
    // path check (Paths::resource) then decides whether the file may be read.
    if (menuName.empty() || menuName.find_first_of("/\\") != std::string::npos || menuName[0] == '.')
        return std::nullopt;
    const auto path = platform::Paths::shared().resource(menuName + ".txt");
    // With an error code passed in, a failed file check returns false instead of throwing, and so
    // ends as no page.
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error))
        return std::nullopt;
    // A file that cannot be read shows an empty page rather than failing.
    return platform::readFile(*path).value_or(std::string());
}

bool BoardMenuTable::loadedChallenges() const {
    return board_.loadedChallenges();
}
Challenge BoardMenuTable::challenge(int slot) const {
    // The fields are copied out, so the result stays valid whatever later happens to the board's
    // record; a slot with no record gives a default Challenge.
    Challenge c;
    if (auto* record = board_.getChallengeForIndex(slot)) {
        c.gameNumber = record->gameNumber;
        c.gameScore = record->gameScore;
        c.gameMoves = record->gameMoves;
        c.challengeStatus = record->challengeStatus;
    }
    return c;
}
int BoardMenuTable::challengeIndex() const {
    return board_.challengeIndex();
}
int BoardMenuTable::challengeMoves() const {
    return board_.challengeMoves();
}
void BoardMenuTable::startChallenge(int slot) {
    board_.startChallenge(slot);
}

bool BoardMenuTable::scoreDisabled() const {
    return board_.scoreDisabled();
}
void BoardMenuTable::setStatsCurrentGame(const std::string& name) {
    if (auto* stats = board_.statTracker())
        stats->setCurrentGame(name);
}
std::string BoardMenuTable::highScoreText() const {
    return board_.getHighScoreText();
}
int BoardMenuTable::intScore() const {
    return board_.getIntScore();
}
int BoardMenuTable::gameScore() const {
    // The game is fetched once, so the test and the call use the same one. A score of 0 may
    // therefore also mean that there is no game.
    auto game = board_.game();
    return game ? game->score() : 0;
}
int BoardMenuTable::gameTime() const {
    return board_.gameTime();
}
int BoardMenuTable::realNumberOfMoves() const {
    auto game = board_.game();
    return game ? game->realNumberOfMoves() : 0;
}
bool BoardMenuTable::cashGame() const {
    auto game = board_.game();
    // False when there is no game, as well as for any other score type.
    return game && game->scoreType() == kScoreTypeCash;
}
std::string BoardMenuTable::timeText(int seconds) const {
    // A static function of the tracker's class, so times can be written out even when the board
    // has no tracker.
    return StatTracking::timeForNumber(seconds);
}
std::string BoardMenuTable::statText(int stat, bool cash) const {
    auto* stats = board_.statTracker();
    // No game is passed along, so which one the text describes is up to the tracker; with no
    // tracker the text is empty.
    return stats ? stats->stringForStat(stat, cash) : std::string();
}
bool BoardMenuTable::canShareGames() const {
    return board_.canShareGames();
}
bool BoardMenuTable::needMoreWinnableGames(int game) const {
    return board_.needMoreWinnableGames(game);
}
void BoardMenuTable::shareGame() {
    board_.shareGame();
}

}  // namespace menus
