#pragma once

// Small helpers the test executables share.

#include "base/datetime.h"
#include "files/logreader.h"
#include "files/recorder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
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
