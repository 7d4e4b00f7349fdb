#pragma once

#include <optional>
#include <string>

namespace zrm {

// What stands between this process and a serial device, found out by opening
// it the way the link does and looking at who owns it. The link asks only
// after its own open failed, so the answer names the real cause instead of
// whatever the serial library made of it.
struct DeviceAccess {
    int error = 0;               // errno of the open, 0 when it opened
    bool terminal = true;        // what opened is a terminal, as every serial port is
    std::string group;           // group owning the device; empty when unknown
    bool groupMayUse = false;    // the group may read and write the device
    std::string user;            // the effective user's name; empty when unknown
    bool groupListsUser = false; // the group database has the user in the group
    bool loginHasGroup = false;  // this process already runs with the group
};

DeviceAccess probeDeviceAccess(const std::string& path);

// The reason in plain words for a missing device, a lack of permission, a
// device held by another program or a file that is no serial port; nothing
// for other errors, whose system text says enough.
std::optional<std::string> plainOpenReason(const DeviceAccess& access);

// The open found no device there (yet): nothing at the path, or a node
// without its hardware.
bool deviceMissing(const DeviceAccess& access);

// The reason when the port's lock is taken: the device itself would open.
std::string portInUseReason();

} // namespace zrm
