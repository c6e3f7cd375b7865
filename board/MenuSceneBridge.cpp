/*
 * Passes calls from the board to the menus and the engine through two replaceable targets, so the
 * board needs neither to be present. Each command is first offered to the recorder and then
 * forwarded if a target is set. Calls that show a menu may first run an engine start that was put
 * off, while calls that close, reset or update one do not. The two game dialogs fall back to a
 * presenter when there are still no menus.
 */
#include "board/MenuSceneBridge.h"

std::shared_ptr<GEEAGLView> GEEAGLView::viewWithFrame(platform::Rect frame, const std::string& pixelFormat,
                                                      unsigned depthFormat, bool, bool, int) {
    auto view = std::make_shared<GEEAGLView>();
    view->setFrame(frame);
    view->pixelFormat_ = pixelFormat;
    view->depthFormat_ = depthFormat;
    return view;
}

MenuSceneRecorder& MenuSceneRecorder::shared() {
    static MenuSceneRecorder recorder;
    return recorder;
}

// Matches the beginning of the recorded text, so a call is counted whatever its arguments:
// "menuSceneShowRules" also counts "menuSceneShowRules:3". An empty prefix counts every record.
int MenuSceneRecorder::count(const std::string& prefix) const {
    int n = 0;
    for (auto& c : calls_)
        if (c.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

namespace {
void rec(const char* call) {
    if (MenuSceneRecorder::shared().recording())
        MenuSceneRecorder::shared().record(call);
}
// A call with arguments: its text is made only while recording.
template <typename MakeText>
void recWith(MakeText makeText) {
    if (MenuSceneRecorder::shared().recording())
        MenuSceneRecorder::shared().record(makeText());
}
// Returned by reference so that the setter can assign through it. A static inside the function is
// initialised on first use, whatever the order in which other files' globals are set up.
MenuSceneBridgeTarget*& target() {
    static MenuSceneBridgeTarget* target = nullptr;
    return target;
}
EngineBridgeTarget*& engine() {
    static EngineBridgeTarget* target = nullptr;
    return target;
}
std::function<void()>& pendingStart() {
    static std::function<void()> start;
    return start;
}
// The menus for a call that shows one: an engine start still put off runs first.
MenuSceneBridgeTarget* shownTarget() {
    // The start is moved out and the slot cleared before it runs, so it runs once, and a menu call
    // made from inside it does not run it again. The explicit nullptr is needed because a
    // moved-from std::function is not guaranteed to be empty.
    if (!target() && pendingStart()) {
        auto start = std::move(pendingStart());
        pendingStart() = nullptr;
        start();
    }
    // Read again here because the start may have registered the menus; it is still null if it did
    // not.
    return target();
}
MenuSceneDialogPresenter& dialogPresenter() {
    static MenuSceneDialogPresenter presenter;
    return presenter;
}
}  // namespace

void setMenuSceneBridgeTarget(MenuSceneBridgeTarget* t) {
    // The pointer is kept without ownership, so the target must outlive its registration; passing
    // null unregisters it.
    target() = t;
}
MenuSceneBridgeTarget* menuSceneBridgeTarget() {
    return target();
}

void setEngineBridgeTarget(EngineBridgeTarget* t) {
    engine() = t;
}
EngineBridgeTarget* engineBridgeTarget() {
    return engine();
}

void setMenuSceneDialogPresenter(MenuSceneDialogPresenter presenter) {
    dialogPresenter() = std::move(presenter);
}

void setEnginePendingStart(std::function<void()> start) {
    pendingStart() = std::move(start);
}
bool enginePendingStart() {
    return static_cast<bool>(pendingStart());
}

void engineStartWithView(const std::shared_ptr<GEEAGLView>& view) {
    rec("engineStartWithView");
    if (engine())
        engine()->startWithView(view);
}
std::string engineGLPixelFormat() {
    rec("engineGLPixelFormat");
    // Without an engine the caller still gets a usable format, and the depth query below likewise
    // has a fixed answer.
    return engine() ? engine()->glPixelFormat() : kEAGLColorFormatRGBA8;
}
unsigned engineGLDepthFormat() {
    rec("engineGLDepthFormat");
    return engine() ? engine()->glDepthFormat() : 0x88F0u;
}
void engineApplicationWillEnterForeground() {
    rec("engineApplicationWillEnterForeground");
    if (engine())
        engine()->willEnterForeground();
}
void engineApplicationDidEnterBackground() {
    rec("engineApplicationDidEnterBackground");
    if (engine())
        engine()->didEnterBackground();
}
bool menuSceneIsVisible() {
    // Asks the target directly, so a mere query does not set off a pending engine start.
    return target() && target()->isVisible();
}
void menuSceneShowMainMenu() {
    rec("menuSceneShowMainMenu");
    if (auto* shown = shownTarget())
        shown->showMainMenu();
}
void menuSceneCloseMenus() {
    rec("menuSceneCloseMenus");
    // Menus that were not started have nothing to close, so this does not go through
    // shownTarget().
    if (target())
        target()->closeMenus();
}
void menuSceneResetForOrientation() {
    rec("menuSceneResetForOrientation");
    if (target())
        target()->resetForOrientation();
}
void menuSceneShowNewGameDialog(const std::string& header, int startTag, int cancelTag) {
    recWith([&] {
        return "menuSceneShowNewGameDialog:" + header + "," + std::to_string(startTag) + "," +
               std::to_string(cancelTag);
    });
    // The presenter is tried only if there are no menus even after a pending start has run. It
    // gets the tags as a list with cancel last; with neither menus nor presenter, the request is
    // just recorded.
    if (auto* shown = shownTarget())
        shown->showNewGameDialog(header, startTag, cancelTag);
    else if (dialogPresenter())
        dialogPresenter()(header, {startTag, cancelTag});
}
void menuSceneShowNewOrRedealDialog(const std::string& header, int redealTag, int restartTag, int cancelTag) {
    recWith([&] {
        return "menuSceneShowNewOrRedealDialog:" + header + "," + std::to_string(redealTag) + "," +
               std::to_string(restartTag) + "," + std::to_string(cancelTag);
    });
    // Same fallback as the new game dialog, with three tags in the order redeal, restart, cancel.
    if (auto* shown = shownTarget())
        shown->showNewOrRedealDialog(header, redealTag, restartTag, cancelTag);
    else if (dialogPresenter())
        dialogPresenter()(header, {redealTag, restartTag, cancelTag});
}
void menuSceneCloseGameDialog() {
    rec("menuSceneCloseGameDialog");
    if (target())
        target()->closeGameDialog();
}
void menuSceneShowRules(int gameNumber) {
    recWith([&] { return "menuSceneShowRules:" + std::to_string(gameNumber); });
    if (auto* shown = shownTarget())
        shown->showRules(gameNumber);
}
void menuSceneShowDailyChallenges() {
    rec("menuSceneShowDailyChallenges");
    if (auto* shown = shownTarget())
        shown->showDailyChallenges();
}
void menuSceneUpdateChallengeButton() {
    rec("menuSceneUpdateChallengeButton");
    // Refreshing the button does not bring up menus that are not there yet, so a pending start
    // stays pending.
    if (target())
        target()->updateChallengeButton();
}
void menuSceneShowWinMenu() {
    rec("menuSceneShowWinMenu");
    if (auto* shown = shownTarget())
        shown->showWinMenu();
}
void menuSceneShowChallengeWinMenu() {
    rec("menuSceneShowChallengeWinMenu");
    if (auto* shown = shownTarget())
        shown->showChallengeWinMenu();
}
