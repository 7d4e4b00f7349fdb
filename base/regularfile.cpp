/*
 * Opens files without waiting on a fifo, then checks the type with fstat on the open descriptor,
 * so the answer holds for the very file opened. RegularFile clears O_NONBLOCK again and owns its
 * descriptor until release or a move; openRegularFile returns a bare one with that flag still set.
 */
#include "base/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zrm {

RegularFile::RegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_missing = errno == ENOENT;
        m_reason = std::strerror(errno);
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        m_reason = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        m_reason = "Not a regular file";
    } else {
        // Plain blocking reads from here on, as any caller expects of a file.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
            // Only this path keeps the descriptor; the failing ones fall through to the close and
            // leave m_fd at -1.
            m_fd = fd;
            return;
        }
        m_reason = std::strerror(errno);
    }
    ::close(fd);
}

int openRegularFile(const std::string& path, int flags) {
    // O_NONBLOCK only keeps a fifo from stalling the open; regular files
    // ignore it.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // Set after close, which may itself change errno.
        errno = EINVAL;
        return -1;
    }
    return fd;
}

RegularFile::~RegularFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(other.m_fd), m_missing(other.m_missing), m_reason(std::move(other.m_reason)) {
    // Otherwise both destructors would close the same descriptor.
    other.m_fd = -1;
}

int RegularFile::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

} // namespace zrm
