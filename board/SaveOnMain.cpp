#include "board/SaveOnMain.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/RunLoop.h"

void writeReportingOnMain(std::filesystem::path path, std::string bytes, platform::SaveQueue::Done onMain) {
    struct Landed {
        std::mutex mutex;
        std::condition_variable reported;
        std::optional<platform::SaveReport> report;
    };
    auto landed = std::make_shared<Landed>();
    platform::SaveQueue::shared().write(std::move(path), std::move(bytes),
                                        [landed](const platform::SaveReport& report) {
                                            std::lock_guard lock(landed->mutex);
                                            landed->report = report;
                                            landed->reported.notify_all();
                                        });
    constexpr double kReportCheckSeconds = 0.05;
    platform::RunLoop::main().scheduleTimer(
        kReportCheckSeconds, true, [landed, onMain](platform::Timer& timer) {
            std::optional<platform::SaveReport> report;
            {
                std::unique_lock lock(landed->mutex);
                // Under a virtual clock (tests, the headless host) the write takes no virtual time, as
                // the run loop's background work does, so every run sees it land at the same turn; a
                // test holding the save thread sees it still on its way.
                if (platform::RunLoop::main().hasVirtualClock() &&
                    !platform::SaveQueue::shared().heldForTests())
                    landed->reported.wait(lock, [&] { return landed->report.has_value(); });
                report = landed->report;
            }
            if (!report)
                return;
            timer.invalidate();
            if (onMain)
                onMain(*report);
        });
}
