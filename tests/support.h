#pragma once

// Small helpers the test executables share.

#include "base/datetime.h"
#include "files/logreader.h"
#include "files/recorder.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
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

// A recorder that tells no window anything.
class NoRecorderViews : public RecorderViews {
  public:
    void clearList() override {}
    void addListRow(const std::string&) override {}
    void repaintGraph() override {}
    void plotGraphPoint(std::int32_t) override {}
};

// A file reader that tells no window anything.
class NoReaderViews : public ReaderViews {
  public:
    void clearList() override {}
    void addListRow(std::string_view) override {}
    void setPanelText(int, const std::string&) override {}
    void redrawGraphForUnit() override {}
    void repaintGraph() override {}
};

} // namespace zrm::test
