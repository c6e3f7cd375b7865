/*
 * Keeps one replaceable pointer to the table's services, falling back to a built-in default object
 * while it is null.
 */
#include "table/TableServices.h"

namespace {
TableServices*& installed() {
    // Returned by reference, so install() writes the very slot that get() reads on every call.
    static TableServices* services = nullptr;
    return services;
}
}  // namespace

TableServices& TableServices::get() {
    static TableServices defaults;
    return installed() ? *installed() : defaults;
}

void TableServices::install(TableServices* services) {
    installed() = services;
}

#include "platform/foundation/DeviceProfile.h"

bool TableServices::isPortrait() const {
    return !platform::DeviceProfile::current().isLandscape();
}
double TableServices::windowTopSafeAreaInset() const {
    return platform::DeviceProfile::current().topSafeInset;
}
