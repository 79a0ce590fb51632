#include "capture_backend.h"

namespace orvane {

bool DeviceTables::CaptureDeviceCallback(const DeviceEntry& entry) {
    if (count >= kMaxDevices) {
        return false;
    }
    // A default-device stand-in has no identifier; it takes no slot, and neither does an entry
    // without a description. Neither stops the enumeration.
    if (entry.id && entry.description) {
        ids[static_cast<std::size_t>(count)] = *entry.id;
        names[static_cast<std::size_t>(count)] = *entry.description;
        ++count;
    }
    return true;
}

void DeviceTables::Fill(CaptureBackend& backend) {
    count = 0;
    for (std::string& name : names) {
        name.clear();
    }
    for (const DeviceEntry& entry : backend.ListDevices()) {
        if (!CaptureDeviceCallback(entry)) {
            break;
        }
    }
}

}  // namespace orvane
