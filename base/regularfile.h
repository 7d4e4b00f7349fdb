#pragma once

#include <string>

namespace zrm {

// A file opened for reading only when it is a regular file. The open itself
// does not block, so a FIFO or a device put in a file's place is refused
// instead of waited on for ever; reads on the descriptor block as usual.
class RegularFile {
  public:
    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Nothing is there under the name (a dangling link counts as nothing).
    bool missing() const { return m_missing; }
    // Why the file is not open: the system's reason, or "Not a regular file".
    const std::string& reason() const { return m_reason; }
    int fd() const { return m_fd; }
    // Hands the descriptor over to a caller that closes it; the object is then closed.
    int release();

  private:
    int m_fd = -1;
    bool m_missing = false;
    std::string m_reason;
};

// Opens path with the open flags (access mode, O_CREAT, O_TRUNC, …) as a
// regular file only: a link is not followed and a fifo never blocks the open.
// A file descriptor, or -1 with errno set (EINVAL for anything but a regular
// file).
int openRegularFile(const std::string& path, int flags);

} // namespace zrm
