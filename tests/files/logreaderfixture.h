/*
 * Gives each test its own temporary folder, set as the program folder, and removes it afterwards.
 * A test puts files there with write() and opens them with read(), which passes m_state, m_views
 * and m_summary to the reader; the results are then checked in those members. They last for the
 * whole test, so a second read() meets what the first one left.
 */
#pragma once

// A program folder with log files written by hand, read back through the
// reader into views that keep what they were given.

#include "files/logreader.h"
#include "files/recordingviews.h"
#include "meter/meterstate.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace zrm::test {

namespace fs = std::filesystem;

inline const std::string kHeader = "\"ZRM log file!!!\"\r\n";

// A record as the recorder writes it, at 3:04:0n PM on 12/5/2026.
inline std::string record(int n, const char* ac, const char* value, const char* unit,
                          int second = 5) {
    // Only one digit fits after the 0, so second must be from 0 to 9.
    return std::to_string(n) + ",\"" + ac + "\",\"" + value + "\",\"" + unit +
           "\",\"12/5/2026 3:04:0" + std::to_string(second) + " PM\"\r\n";
}

class FakeViews : public RecordingViews {
  public:
    void clearList() override {
        rows.clear();
        ++clears;
    }
    void addListRow(std::string_view tabText) override { rows.emplace_back(tabText); }
    void setPanelText(int panel, const std::string& text) override {
        // at() throws for a panel outside 0 to 4 instead of writing past the array.
        panels.at(static_cast<std::size_t>(panel)) = text;
    }
    void redrawGraphForUnit() override { ++redraws; }
    void repaintGraph() override { ++repaints; }

    // The list and panels start with old texts, so a test can tell untouched from cleared.
    std::vector<std::string> rows{"old row"};
    std::array<std::string, 5> panels{"", "old1", "old2", "old3", "old4"};
    int clears = 0, redraws = 0, repaints = 0;
};

class LogReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folder = test::makeTempFolder("zrm-reader");
        m_state.context.settings.ProgramFolder = m_folder.string();
        m_state.context.settings.BufferSize = 1000;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = m_folder / name;
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before its path is returned. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // The file's modification time, given in local time.
    static void setModified(const std::string& path, int y, int mo, int d, int h, int mi, int s) {
        std::tm local{};
        // tm counts years from 1900 and months from 0: March 2026 is 126 and 2.
        local.tm_year = y - 1900;
        local.tm_mon = mo - 1;
        local.tm_mday = d;
        local.tm_hour = h;
        local.tm_min = mi;
        local.tm_sec = s;
        // Lets mktime work out whether summer time applies on that date.
        local.tm_isdst = -1;
        const timespec time{std::mktime(&local), 0};
        const timespec times[2] = {time, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    OpenResult read(const std::string& path) {
        return ReadLogFile(m_state, m_views, path, &m_summary);
    }

    fs::path m_folder;
    AppContext m_context;
    // Built from m_context, which therefore has to be declared before it.
    MeterState m_state{m_context};
    FakeViews m_views;
    ReadSummary m_summary;
};

} // namespace zrm::test
