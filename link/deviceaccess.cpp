/*
 * Finds out why a serial port cannot be opened and puts it in words a user can act on.
 * probeDeviceAccess gathers the facts: the result of a trial open, the device's group and mode,
 * and the user's membership both in the group database and in the running process. plainOpenReason
 * then works from that record alone, without touching the system again. The two views of
 * membership are kept apart because they differ when a user was added to a group after logging in.
 */
#include "link/deviceaccess.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zrm {
namespace {

std::string groupName(gid_t gid) {
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->gr_name;
}

struct UserEntry {
    std::string name;
    gid_t primaryGroup = 0;
};

std::optional<UserEntry> effectiveUser() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return UserEntry{found->pw_name, found->pw_gid};
}

bool databaseListsUser(const UserEntry& user, gid_t gid) {
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // When the array is too small, getgrouplist returns -1 and puts the needed number in count. A
    // user in 70 groups fails with 64 slots, gets count 70, and the second call fits.
    if (::getgrouplist(user.name.c_str(), user.primaryGroup, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(user.name.c_str(), user.primaryGroup, groups.data(), &count) < 0)
            return false;
    }
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

bool processHasGroup(gid_t gid) {
    // The effective group is tested first because getgroups need not include it. The process keeps
    // the groups it was given at login, whatever the database says now.
    if (::getegid() == gid)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

} // namespace

DeviceAccess probeDeviceAccess(const std::string& path) {
    DeviceAccess access;
    // Non-blocking, so a line without carrier does not hold the probe up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        access.terminal = ::isatty(fd) == 1;
        ::close(fd);
    } else {
        // Saved at once, before the calls below can overwrite errno; plainOpenReason takes error 0
        // to mean the open worked.
        access.error = errno;
    }

    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return access;
    access.group = groupName(info.st_gid);
    // Both bits are required: mode 0660 passes, while 0640 lets the group read but not write and
    // gives false.
    access.groupMayUse = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (const auto user = effectiveUser()) {
        access.user = user->name;
        access.groupListsUser = databaseListsUser(*user, info.st_gid);
    }
    access.loginHasGroup = processHasGroup(info.st_gid);
    return access;
}

bool deviceMissing(const DeviceAccess& access) {
    return access.error == ENOENT || access.error == ENODEV || access.error == ENXIO;
}

std::optional<std::string> plainOpenReason(const DeviceAccess& access) {
    if (deviceMissing(access))
        return "there is no such device (is the meter's cable or USB adapter plugged in?)";
    // A folder, a plain file or /dev/null opens, and the serial library then
    // fails on what only a terminal can do.
    if (access.error == 0 && !access.terminal)
        return "it is not a serial port (a meter's port is a device such as /dev/ttyUSB0)";
    switch (access.error) {
    case EBUSY:
        return portInUseReason();
    case EACCES:
    case EPERM:
        break;
    default:
        return std::nullopt;
    }
    std::string text = "permission denied.";
    if (access.group.empty() || !access.groupMayUse)
        return text + " Only the device's owner may open it; ask the administrator for access.";
    // Tested before the database: a process that already holds the group gains nothing from
    // joining it or logging in again.
    if (access.loginHasGroup)
        return text;
    if (access.groupListsUser)
        return text + " You are in the group " + access.group +
               ", which owns the port, but this login began before you were added: log out "
               "and log in again.";
    // Without a known name, the shell fills in $USER when the command is run.
    const std::string user = access.user.empty() ? std::string("$USER") : access.user;
    return text + " Add your user to the group " + access.group +
           ", which owns the port: sudo usermod -aG " + access.group + " " + user +
           ", then log out and log in again.";
}

std::string portInUseReason() {
    return "another program is using the port; close it and try again";
}

} // namespace zrm
