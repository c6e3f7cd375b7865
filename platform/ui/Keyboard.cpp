/*
 * Announces an emulated on-screen keyboard through a notification, whose height follows the
 * current device's type and orientation; one flag shared by the whole process, off at first,
 * decides whether willShow posts at all.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"

namespace platform {

namespace {
bool& emulatedFlag() {
    static bool emulated = false;
    return emulated;
}
}  // namespace

void Keyboard::setEmulated(bool emulated) {
    emulatedFlag() = emulated;
}

bool Keyboard::isEmulated() {
    return emulatedFlag();
}

double Keyboard::height() {
    const DeviceProfile& device = DeviceProfile::current();
    if (device.isTablet())
        return device.isLandscape() ? 352 : 264;
    return device.isLandscape() ? 162 : 216;
}

void Keyboard::willShow() {
    if (!isEmulated())
        return;
    // Height is worked out at each post, not stored.
    NotificationCenter::defaultCenter().post(kKeyboardWillShowNotification, nullptr,
                                             UserInfo{{"height", height()}, {"duration", kAnimationSeconds}});
}

}  // namespace platform
