// The game list's pictures: every game dealt by the application's own board on a landscape
// tablet table, its menu bar hidden, drawn by the compositor and scaled to a list picture.
#include "tools/menuart/GamePictures.h"

#include <cstdio>

#include "board/BlockAlertView.h"
#include "board/BoardController.h"
#include "board/VLSAppDelegate.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Launch.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/layers/Compositor.h"

namespace menuart {

namespace {
void dismissAlert(BoardController& controller) {
    for (int i = 0; i < 4 && controller.alert(); ++i) {
        auto alert = controller.alert();
        alert->dismissWithClickedButtonIndex(0, false);
        platform::RunLoop::main().advance(1.0);
        if (controller.alert() == alert)
            controller.setAlert(nullptr);
    }
}
}  // namespace

bool renderGamePictures(const std::filesystem::path& bundle, const std::filesystem::path& data, int width,
                        int height, const std::function<void(int, platform::Image)>& picture) {
    auto& paths = platform::Paths::shared();
    paths.setBundleDir(bundle);
    paths.setDataDir(data);
    if (!paths.ensureDataDirs())
        return false;
    platform::RunLoop::main().useVirtualClock();
    auto profile = platform::DeviceProfile::tablet();
    profile.orientation = platform::Orientation::LandscapeLeft;
    platform::DeviceProfile::setCurrent(profile);
    bool ok = true;
    // The launch deals the first game before the loop below seeds it: fixed seeds here too, so
    // every build draws the same pictures.
    BoardController::setSeedsRandomFromEntropy(false);
    platform::ShuffleSource::shared().seed(1000);
    platform::RandomSource::shared().seed(1000);
    {
        VLSAppDelegate delegate;
        delegate.didFinishLaunching();
        platform::Launch::firstFrameShown();  // what the launch put off runs, as in a host
        auto& controller = *delegate.controller();
        platform::RunLoop::main().advance(1.0);
        dismissAlert(controller);
        auto window = delegate.window();
        const platform::Size size = window->bounds().size;
        for (int game = 0; game < 83; ++game) {
            // The same deal on every build.
            platform::ShuffleSource::shared().seed(static_cast<uint64_t>(1000 + game));
            platform::RandomSource::shared().seed(static_cast<uint32_t>(1000 + game));
            if (controller.iCurrentGameNumber() != game) {
                controller.startGameNumber(game);
                if (controller.iCurrentGameNumber() != game && controller.pendingGameNumber() == game)
                    controller.messageBoxResponse(kAbandonGameTag);
            }
            platform::RunLoop::main().advance(3.0);  // the deal's flights land
            dismissAlert(controller);
            if (controller.iCurrentGameNumber() != game) {
                std::fprintf(stderr, "menuart: game %d did not start\n", game);
                ok = false;
                continue;
            }
            controller.hideMenuBar();
            const double scale = static_cast<double>(width) / size.width;
            auto image = platform::Compositor::renderImage(*window->layer(), size, scale,
                                                           platform::RunLoop::main().now());
            if (!image) {
                ok = false;
                continue;
            }
            picture(game, image.scaledTo(width, height).withScale(1));
        }
        delegate.applicationWillTerminate();
    }
    return ok;
}

}  // namespace menuart
