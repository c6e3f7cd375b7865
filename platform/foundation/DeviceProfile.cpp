/*
 * Holds the presets, the process-wide current profile and the parser that applies host options to
 * a profile. Presets start from the struct's defaults and change what differs. Options are applied
 * one at a time onto the profile as it stands, so their order matters: "device" replaces the whole
 * profile and has to come before options that refine it. Values are checked before they are
 * stored, so a refused option leaves the profile as it was.
 */
#include "platform/foundation/DeviceProfile.h"

#include <charconv>
#include <cmath>

#include "platform/foundation/ErrorOut.h"

namespace platform {

namespace {

// Accepts text only when the number uses it up: "2x" stops at the x and is refused, as are "inf"
// and "nan", which from_chars itself would take. On failure out keeps its value.
bool parseNumber(std::string_view text, double& out) {
    if (text.empty()) {
        return false;
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(v)) {
        return false;
    }
    out = v;
    return true;
}

}  // namespace

DeviceProfile DeviceProfile::phone() {
    return DeviceProfile{};
}

DeviceProfile DeviceProfile::notchedPhone() {
    DeviceProfile p;
    p.screenWidth = 390;
    p.screenHeight = 844;
    p.scale = 3;
    p.topSafeInset = 47;
    p.machine = "iPhone13,2";
    return p;
}

DeviceProfile DeviceProfile::tablet() {
    DeviceProfile p;
    p.idiom = Idiom::Tablet;
    p.screenWidth = 768;
    p.screenHeight = 1024;
    p.scale = 2;
    p.topSafeInset = 20;
    p.machine = "iPad7,5";
    return p;
}

std::optional<DeviceProfile> DeviceProfile::preset(std::string_view name) {
    if (name == "phone") {
        return phone();
    }
    if (name == "notched" || name == "notched-phone") {
        return notchedPhone();
    }
    if (name == "tablet") {
        return tablet();
    }
    return std::nullopt;
}

DeviceProfile& DeviceProfile::current() {
    // Allocated once and not destroyed, so code running during static destruction can still read
    // it. setCurrent and reset assign into this same object, so a reference obtained earlier stays
    // valid and shows the new values.
    static DeviceProfile* profile = new DeviceProfile(phone());
    return *profile;
}

void DeviceProfile::setCurrent(DeviceProfile profile) {
    current() = std::move(profile);
}

void DeviceProfile::reset() {
    current() = phone();
}

// The inverse of boundsWidth and boundsHeight. In landscape, 844 x 390 is stored as screenWidth
// 390 and screenHeight 844, and the bounds read back as 844 x 390.
void DeviceProfile::setBoundsSize(double width, double height) {
    screenWidth = isLandscape() ? height : width;
    screenHeight = isLandscape() ? width : height;
}

bool DeviceProfile::applyOption(std::string_view name, std::string_view value, std::string* error) {
    std::string v(value);
    if (name == "device") {
        // A preset overwrites every field, including an orientation, scale or machine set by an
        // earlier option.
        auto p = preset(value);
        if (!p) {
            return failWith(error, "unknown device '" + v + "' (phone, notched, tablet)");
        }
        *this = *p;
        return true;
    }
    if (name == "screen") {
        // "390x844" splits at index 3 into "390" and "844". Only the first x splits, so
        // "390x844x2" fails when "844x2" is parsed. The npos test has to come first, as the substr
        // calls rely on x being a real position. The sides are stored as portrait ones, whatever
        // the current orientation.
        auto x = value.find('x');
        double w = 0, h = 0;
        if (x == std::string_view::npos || !parseNumber(value.substr(0, x), w) ||
            !parseNumber(value.substr(x + 1), h) || w <= 0 || h <= 0 || w > 100000 || h > 100000) {
            return failWith(error, "bad screen size '" + v + "' (expected WxH in points)");
        }
        screenWidth = w;
        screenHeight = h;
        return true;
    }
    if (name == "scale") {
        double s = 0;
        if (!parseNumber(value, s) || s <= 0 || s > 16) {
            return failWith(error, "bad scale '" + v + "'");
        }
        scale = s;
        return true;
    }
    // Zero is allowed here, unlike for the scale: a screen may have no inset.
    if (name == "top-inset") {
        double t = 0;
        if (!parseNumber(value, t) || t < 0 || t > 10000) {
            return failWith(error, "bad top inset '" + v + "'");
        }
        topSafeInset = t;
        return true;
    }
    if (name == "orientation") {
        if (value == "portrait") {
            orientation = Orientation::Portrait;
        } else if (value == "upside-down") {
            orientation = Orientation::PortraitUpsideDown;
        } else if (value == "landscape-left" || value == "landscape") {
            orientation = Orientation::LandscapeLeft;
        } else if (value == "landscape-right") {
            orientation = Orientation::LandscapeRight;
        } else {
            return failWith(error, "bad orientation '" + v + "'");
        }
        return true;
    }
    // Taken as it is, with no check against known machine names.
    if (name == "machine") {
        machine = v;
        return true;
    }
    if (name == "idiom") {
        if (value == "phone") {
            idiom = Idiom::Phone;
        } else if (value == "tablet") {
            idiom = Idiom::Tablet;
        } else if (value == "none") {
            idiom = Idiom::Unspecified;
        } else {
            return failWith(error, "bad idiom '" + v + "'");
        }
        return true;
    }
    return failWith(error, "unknown device option '" + std::string(name) + "'");
}

}  // namespace platform
