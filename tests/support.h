#pragma once

// Small helpers the test executables share.

#include "base/datetime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zrm::test {

// A fresh, empty folder under /tmp whose name starts with `prefix`.
inline std::filesystem::path makeTempFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    return pattern;
}

// A local time to the second.
inline DateTime at(int y, unsigned mo, unsigned d, int h, int mi, int s) {
    using namespace std::chrono;
    return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

// The lines of a text, without their line ends ("\r" stays).
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines of a file, as splitLines gives them; none for a missing file.
inline std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A file's whole content; empty for a missing file.
inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces a file's content with text, byte for byte.
inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Sets the time zone (TZ) for one test and puts the old one back.
class ZoneGuard {
  public:
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

  private:
    std::optional<std::string> m_old;
};

// Zone rules as POSIX TZ texts, so that tests need no zone database.
inline constexpr const char* kBerlinZone = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* kNewYorkZone = "EST5EDT,M3.2.0,M11.1.0";

// A FIFO at a path, for code that must never wait on one. Should that code
// still be stuck in open() or read() after a few seconds, the guard opens both
// ends once, which lets a stuck open return and a stuck read see the end of
// the file: the test then fails on stuck() instead of hanging.
class FifoGuard {
  public:
    explicit FifoGuard(const std::filesystem::path& path) : m_path(path) {
        if (::mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("cannot create a FIFO");
        m_watch = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, std::chrono::seconds(5), [this] { return m_finished; }))
                return;
            m_stuck = true;
            m_reader = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
            const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        });
    }
    ~FifoGuard() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_watch.join();
        if (m_reader >= 0)
            ::close(m_reader);
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    bool stuck() const { return m_stuck; }

  private:
    std::filesystem::path m_path;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::atomic<bool> m_stuck = false;
    int m_reader = -1; // held open until the end, so a released writer never meets a closed pipe
    std::thread m_watch;
};

} // namespace zrm::test
