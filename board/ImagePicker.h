// ImagePicker: where the user's own picture for the card back or the wallpaper comes from, and
// what happens to it. Headless hosts and tests queue file paths (PathImagePicker); the desktop
// window asks for a path in a text-prompt alert (PromptImagePicker). Builds on the board alerts,
// CustomImages and the board controller. Main thread; a pick always arrives on a later run-loop
// turn, as from the platform's picker, never inside the call that opened it. Pictures are read on
// the run loop's worker thread (RunLoop::runInBackground), so the window stays responsive; running
// out of memory there is a refusal like any other.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/SaveQueue.h"
#include "platform/graphics/Image.h"

class BoardController;

class ImagePicker {
  public:
    // What came back: a picture; nothing (the user cancelled); or nothing with the reason a
    // picture could not be read.
    struct Pick {
        std::optional<platform::Image> image;
        std::string error;
    };
    using Completion = std::function<void(Pick)>;

    virtual ~ImagePicker() = default;
    // Opens the picker (editing: the card back, which the user may move and scale); false when no
    // picker could be made (done never runs). done runs once, later.
    virtual bool present(bool editing, Completion done) = 0;

    // The picker the menus open; by default a PathImagePicker with nothing queued.
    static std::shared_ptr<ImagePicker> shared();
    static void setShared(std::shared_ptr<ImagePicker> picker);

    // Reads a picked picture file for what it becomes (the card back or the wallpaper, as
    // CustomImageTarget sizes them): a regular file that decodes as an image no larger than that
    // needs, else the reason, shown to the user as it is (the path made printable). Any thread.
    static Pick readPicture(const std::string& path, bool cardBack);
    // How a picker reads a picture on the worker thread (readPicture, or a test's stand-in).
    using Reader = std::function<Pick(const std::string& path, bool cardBack)>;
};

// Takes queued paths in order (the host's --pick-image option, a test); with none queued the
// pick is a cancel.
class PathImagePicker : public ImagePicker {
  public:
    explicit PathImagePicker(Reader reader = readPicture) : reader_(std::move(reader)) {}
    void queuePath(std::string path) { paths_.push_back(std::move(path)); }
    bool present(bool editing, Completion done) override;

  private:
    Reader reader_;
    std::deque<std::string> paths_;
};

// The desktop window's chooser: a text prompt for the path of a picture ("Open" or Return picks,
// "Cancel" or an empty path picks nothing). The host routes keyboard text to the prompt.
class PromptImagePicker : public ImagePicker {
  public:
    bool present(bool editing, Completion done) override;
};

// The menu controller's side of a pick: opens the shared picker for the card back (cardBack) or
// the wallpaper and, when a picture arrives, has the save thread store it ("customBackground.png"
// or "customWallpaper.jpg" in the documents folder, nothing on the main thread waiting) and shows
// it once stored. Nothing picked keeps the current back or wallpaper; a picture that cannot be read
// or stored is reported in a board alert with the reason and changes nothing. False when no picker
// could be made.
bool PickCustomImage(BoardController& board, bool cardBack);
void CustomImagePicked(BoardController& board, bool cardBack, int previousWallpaper, ImagePicker::Pick pick);
// What follows the save thread's report of the picture's write (on the main thread).
void CustomImageStored(BoardController& board, bool cardBack, int previousWallpaper,
                       const platform::SaveReport& report);
