/*
 * Takes, keeps and queries an flock lock on a file inside a data folder. acquire opens the file,
 * tries the lock without waiting and, on success, stores its process id there and keeps the
 * descriptor, which is the lock itself. When the lock is taken, it reads that id back, looks up
 * the program name under /proc and builds the message. holder runs the same lookup from a short
 * shared lock and keeps nothing.
 */
#include "files/datafolderlock.h"

#include "base/regularfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zrm {

namespace {

constexpr const char* kLockFileName = ".lock";

std::string lockPath(const std::string& folder) {
    return folder + "/" + kLockFileName;
}

int openLockFile(const std::string& folder, int flags) {
    return openRegularFile(lockPath(folder), flags);
}

// On true, errno tells why: EWOULDBLOCK means another open holds the lock, anything else is a real
// error. Callers must read errno before their next call.
bool lockedByOther(int fd, int operation) {
    while (::flock(fd, operation | LOCK_NB) != 0)
        if (errno != EINTR)
            return true;
    return false;
}

// The first line of a small file, without its line end.
std::string firstLine(int fd) {
    char text[64] = {};
    const ssize_t count = ::pread(fd, text, sizeof text - 1, 0);
    if (count <= 0)
        return {};
    std::string line(text, static_cast<std::size_t>(count));
    // find gives npos when there is no line end, and erase would throw on that, hence the min.
    line.erase(std::min(line.find('\n'), line.size()));
    return line;
}

LockHolder holderOf(int fd) {
    LockHolder holder;
    const std::string line = firstLine(fd);
    // Nine digits at most fit even a 32-bit long, so stol cannot throw; other content leaves pid
    // at 0.
    if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos ||
        line.size() > 9)
        return holder;
    holder.pid = std::stol(line);
    const int comm = ::open(("/proc/" + line + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (comm >= 0) {
        holder.program = firstLine(comm);
        ::close(comm);
    }
    return holder;
}

std::string inUseMessage(const std::string& folder, const LockHolder& holder) {
    std::string who;
    if (holder.pid == 0)
        who = "another process";
    else if (holder.program.empty())
        who = "process " + std::to_string(holder.pid);
    else
        who = holder.program + " (process " + std::to_string(holder.pid) + ")";
    return folder + " is in use by " + who +
           ", which records into it. To record a second meter at the same time, start it "
           "with a program folder of its own: --home FOLDER";
}

} // namespace

DataFolderLock::~DataFolderLock() {
    release();
}

void DataFolderLock::release() {
    if (m_fd >= 0)
        ::close(m_fd); // drops the lock
    m_fd = -1;
    m_folder.clear();
}

std::string DataFolderLock::acquire(const std::string& folder) {
    if (m_fd >= 0 && m_folder == folder)
        return {};
    // The old folder is let go first, so a failed call leaves this object holding no lock.
    release();
    const int fd = openLockFile(folder, O_RDWR | O_CREAT);
    if (fd < 0)
        return "Cannot lock " + lockPath(folder) + ": " + std::strerror(errno);
    if (lockedByOther(fd, LOCK_EX)) {
        const int error = errno;
        std::string message = error == EWOULDBLOCK
                                  ? inUseMessage(folder, holderOf(fd))
                                  : "Cannot lock " + lockPath(folder) + ": " + std::strerror(error);
        ::close(fd);
        return message;
    }
    // The number is only a name for messages; the lock itself is what counts,
    // so a failed write does not keep the folder from being used.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, so that a failed write leaves no number instead of the previous holder's.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    m_fd = fd;
    m_folder = folder;
    return {};
}

std::optional<LockHolder> DataFolderLock::holder(const std::string& folder) {
    // Without O_CREAT, asking about a folder that was never locked creates nothing there.
    const int fd = openLockFile(folder, O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    std::optional<LockHolder> holder;
    // A shared lock is enough to see an exclusive one, and is given up at once.
    if (lockedByOther(fd, LOCK_SH)) {
        if (errno == EWOULDBLOCK)
            holder = holderOf(fd);
    }
    ::close(fd);
    return holder;
}

} // namespace zrm
