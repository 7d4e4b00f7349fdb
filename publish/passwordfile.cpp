/*
 * Reads, writes and removes a file whose first line is a password. Reading checks type and mode on
 * the opened descriptor, so the file checked is the file read; it then collects bytes up to a line
 * feed, the end or a size bound and lets passwordFromText judge them, putting the path in front of
 * its message. Writing fills a temporary file next to the target and renames it. No state is kept
 * between calls, and failures come back as text.
 */
#include "publish/passwordfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zrm {

std::optional<std::string> passwordFromText(std::string_view text, std::string& error) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    if (newline == std::string_view::npos && text.size() > kLongestPassword + 1) {
        error = "holds a password longer than " + std::to_string(kLongestPassword) + " bytes";
        return std::nullopt;
    }
    // The carriage return goes before the length check, so a password of 65535 bytes ended by CR
    // LF passes: the line counts 65536 bytes up to the line feed and 65535 after this.
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    if (line.empty()) {
        error = "holds no password";
        return std::nullopt;
    }
    if (line.size() > kLongestPassword) {
        error = "holds a password longer than " + std::to_string(kLongestPassword) + " bytes";
        return std::nullopt;
    }
    if (line.find('\0') != std::string_view::npos) {
        error = "holds a NUL byte in its first line; a password cannot hold one";
        return std::nullopt;
    }
    return std::string(line);
}

std::optional<std::string> readPasswordFile(const std::string& path, std::string& error) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the S_ISREG check below
    // then turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = "Cannot read " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) != 0) {
        error = "Cannot read " + path + ": " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
    } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        error = path + " can be read by others; allow only its owner (chmod 600 " + path + ")";
    } else {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                error = "Cannot read " + path + ": " + std::strerror(errno);
                break;
            }
            if (got == 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
            // Enough to tell a whole first line from one too long, CR LF included.
            if (text.find('\n') != std::string::npos || text.size() > kLongestPassword + 1)
                break;
        }
    }
    ::close(fd);
    // error doubles as the failure flag of the branches above, so the caller must pass it in
    // empty: text left in it would make a good file fail.
    if (!error.empty())
        return std::nullopt;
    auto password = passwordFromText(text, error);
    if (!password)
        error = path + " " + error;
    return password;
}

std::string writePasswordFile(const std::string& path, const std::string& password) {
    if (password.find_first_of("\r\n") != std::string::npos)
        return "a password cannot hold a line break";
    if (password.find('\0') != std::string::npos)
        return "a password cannot hold a NUL byte";
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    // O_EXCL fails when the name exists, hence the unlink before it, which clears what an
    // interrupted run left behind.
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return std::strerror(errno);
    const std::string text = password + "\n";
    std::size_t done = 0;
    // Holds the first failure. It is a copy because the close and unlink that follow may change
    // errno.
    int error = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            error = errno;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    // The umask may have narrowed the mode further, never widened it; make it exact.
    if (error == 0 && ::fchmod(fd, 0600) != 0)
        error = errno;
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    // Linux releases the descriptor even when close reports EINTR, so that counts as success and
    // is not retried.
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return std::strerror(error);
    }
    return {};
}

std::string removePasswordFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return std::strerror(errno);
    return {};
}

} // namespace zrm
