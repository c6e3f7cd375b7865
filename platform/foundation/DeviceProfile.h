// DeviceProfile: the device the application believes it runs on (interface idiom, screen size and
// scale, orientation, top safe-area inset, machine name). Standard library only. One process-wide
// current profile, set by the host from options; presets cover a plain phone, a notched phone, a tablet.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class Idiom { Unspecified, Phone, Tablet };
enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

struct DeviceProfile {
    Idiom idiom = Idiom::Phone;
    double screenWidth = 375;   // points, portrait
    double screenHeight = 667;  // points, portrait
    double scale = 2;           // pixels per point
    Orientation orientation = Orientation::Portrait;
    double topSafeInset = 20;  // points, in the current orientation
    std::string machine = "iPhone8,1";

    static DeviceProfile phone();         // 375 x 667 @2, inset 20, "iPhone8,1"
    static DeviceProfile notchedPhone();  // 390 x 844 @3, inset 47, "iPhone13,2"
    static DeviceProfile tablet();        // 768 x 1024 @2, inset 20, "iPad7,5"
    // "phone", "notched" (or "notched-phone"), "tablet"; nullopt for other names.
    static std::optional<DeviceProfile> preset(std::string_view name);

    // The process-wide profile (starts as phone()); reset() restores that.
    static DeviceProfile& current();
    static void setCurrent(DeviceProfile profile);
    static void reset();

    bool isTablet() const { return idiom == Idiom::Tablet; }
    bool isLandscape() const {
        return orientation == Orientation::LandscapeLeft || orientation == Orientation::LandscapeRight;
    }
    // Screen size in points in the current orientation.
    double boundsWidth() const { return isLandscape() ? screenHeight : screenWidth; }
    double boundsHeight() const { return isLandscape() ? screenWidth : screenHeight; }
    // The screen takes a new size in points in the current orientation (the desktop window resized
    // to a shape the orientation keeps), kept as its portrait sides.
    void setBoundsSize(double width, double height);

    // Applies one host option: "device" (a preset name), "screen" ("WxH" in points), "scale", "orientation"
    // ("portrait", "upside-down", "landscape-left", "landscape-right"), "top-inset", "machine", "idiom"
    // ("phone", "tablet", "none"). False with a message in error (when given) for bad values.
    bool applyOption(std::string_view name, std::string_view value, std::string* error = nullptr);
};

}  // namespace platform
