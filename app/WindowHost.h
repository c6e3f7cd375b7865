#pragma once
// The windowed host: the desktop window (SdlWindow) on the real clock, or on a virtual one a frame
// at a time with --virtual-clock; the mouse and fingers play the touches, a resize is a size change
// of the table, a touch script is played as the window system's events, and the engine draws in a
// GL context that shares the window's, its frame drawn over the table on the GPU.

#include <memory>
#include <string>
#include <thread>

#include "app/Host.h"
#include "platform/graphics/Geometry.h"

namespace platform {
class SdlWindow;
}

class WindowHost final : public Host {
  public:
    WindowHost(const Options& options, std::string scriptText, std::string thenText);
    ~WindowHost() override;

  private:
    bool play() override;
    bool openWindow();
    engine::GLContext* makeEngineContext();
    // The running engine set to draw for the window (null where it does not run).
    engine::EngineOverlay* engineForTheWindow();
    void connectWindow();
    void connectKeyboard();
    void playScripts();
    void printStateDetails() override;
    std::string finalSnapshot() const override { return options_.snapshot; }
    bool writeSnapshot(const std::string& path) override;
    void beforeTerminate() override;
    void afterTerminate() override;

    std::unique_ptr<platform::SdlWindow> window_;
    // The device's screen at the launch, in points (portrait sides): the shape the table's
    // layouts are made for, and the least size they are laid out at.
    platform::Size screen_;
    // The engine's context (its frame buffer at the window's pixels), made when the engine starts,
    // a frame after the window's first: the first frame does not wait for it.
    std::unique_ptr<engine::GLContext> engineContext_;
    bool engineContextTried_ = false;
    // Wakes the window's idle wait for a quit signal (which the window takes as a close).
    std::thread quitWatch_;
};
