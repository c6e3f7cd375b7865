// Every frame form of the artwork by name, with sample arguments, and rendering of one artwork or
// of all of them to a bitmap: the entry points of the contact-sheet tool and of the tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "artwork/StyleKitMenu.h"
#include "platform/graphics/Image.h"

struct ArtworkEntry {
    std::string name;  // the frame form's name, e.g. "drawHintMenuWithFrame(green)"
    double width;      // design canvas
    double height;
    std::function<void(const platform::Rect& frame, StyleKitResizingBehavior resizing)> draw;
};

// All frame forms with representative arguments (each parameterised artwork once per look).
const std::vector<ArtworkEntry>& artworkCatalog();
// Nullptr when no entry has that name.
const ArtworkEntry* findArtwork(std::string_view name);

// The artwork drawn into a transparent bitmap of width x height points at the given scale
// (pixels per point), into the frame (0, 0, width, height) with the behaviour.
platform::Image renderArtwork(const ArtworkEntry& entry, double width, double height, double scale,
                              StyleKitResizingBehavior resizing = StyleKitResizingBehavior::AspectFit);
// Every artwork at design size on a grey sheet, with its name under it.
platform::Image renderContactSheet(double scale);
