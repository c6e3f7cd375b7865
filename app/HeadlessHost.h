#pragma once
// The headless host: the application on a virtual clock (the same run gives the same table, and
// quickly), a touch script fed through a TouchFeeder, the run loop advanced for --seconds, and the
// table drawn only for the launch's first frame and for snapshots, the engine's frame only for
// snapshots (the engine still steps and visits its scene every frame, so what happens is what would
// happen on screen). The scripts and --seconds share one budget of work, so a run at full speed
// costs a bounded amount whatever it asks.

#include <memory>
#include <string>

#include "app/Host.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TouchScript.h"

class HeadlessHost final : public Host {
  public:
    using Host::Host;

  private:
    bool play() override;
    void showFirstFrame();
    void playScript(const std::string& text, const std::string& path);
    void printStateDetails() override;
    void printBeforeSnapshot() override;
    std::string finalSnapshot() const override { return snapshotPath(); }
    bool writeSnapshot(const std::string& path) override;

    std::unique_ptr<platform::TouchFeeder> feeder_;        // both scripts' touches
    std::unique_ptr<platform::TouchScriptBudget> budget_;  // both scripts' and --seconds'
};
