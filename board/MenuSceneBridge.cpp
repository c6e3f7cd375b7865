#include "board/MenuSceneBridge.h"

std::shared_ptr<GEEAGLView> GEEAGLView::viewWithFrame(platform::Rect frame, const std::string& pixelFormat,
                                                      const std::string& depthFormat, bool, bool, int) {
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

int MenuSceneRecorder::count(const std::string& prefix) const {
    int n = 0;
    for (auto& c : calls_)
        if (c.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

namespace {
void rec(std::string call) {
    MenuSceneRecorder::shared().record(std::move(call));
}
MenuSceneDialogPresenter& dialogPresenter() {
    static MenuSceneDialogPresenter presenter;
    return presenter;
}
}  // namespace

void setMenuSceneDialogPresenter(MenuSceneDialogPresenter presenter) {
    dialogPresenter() = std::move(presenter);
}

void engineStartWithView(const std::shared_ptr<GEEAGLView>&) {
    rec("engineStartWithView");
}
std::string engineGLPixelFormat() {
    rec("engineGLPixelFormat");
    return "RGBA8";
}
std::string engineGLDepthFormat() {
    rec("engineGLDepthFormat");
    return "DEPTH24_STENCIL8";
}
void engineApplicationWillEnterForeground() {
    rec("engineApplicationWillEnterForeground");
}
void engineApplicationDidEnterBackground() {
    rec("engineApplicationDidEnterBackground");
}
bool menuSceneIsVisible() {
    return false;
}
void menuSceneShowMainMenu() {
    rec("menuSceneShowMainMenu");
}
void menuSceneCloseMenus() {
    rec("menuSceneCloseMenus");
}
void menuSceneResetForOrientation() {
    rec("menuSceneResetForOrientation");
}
void menuSceneShowNewGameDialog(const std::string& header, int startTag, int cancelTag) {
    rec("menuSceneShowNewGameDialog:" + header + "," + std::to_string(startTag) + "," +
        std::to_string(cancelTag));
    if (dialogPresenter())
        dialogPresenter()(header, {startTag, cancelTag});
}
void menuSceneShowNewOrRedealDialog(const std::string& header, int redealTag, int restartTag, int cancelTag) {
    rec("menuSceneShowNewOrRedealDialog:" + header + "," + std::to_string(redealTag) + "," +
        std::to_string(restartTag) + "," + std::to_string(cancelTag));
    if (dialogPresenter())
        dialogPresenter()(header, {redealTag, restartTag, cancelTag});
}
void menuSceneShowRules(int gameNumber) {
    rec("menuSceneShowRules:" + std::to_string(gameNumber));
}
void menuSceneShowDailyChallenges() {
    rec("menuSceneShowDailyChallenges");
}
void menuSceneUpdateChallengeButton() {
    rec("menuSceneUpdateChallengeButton");
}
void menuSceneShowWinMenu() {
    rec("menuSceneShowWinMenu");
}
void menuSceneShowChallengeWinMenu() {
    rec("menuSceneShowChallengeWinMenu");
}
