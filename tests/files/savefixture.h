#pragma once

// A program folder with a finished recording of working files, and the
// folders it can be saved into.

#include "files/samplebuffers.h"
#include "files/savepaths.h"
#include "meter/meterstate.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zrm::test {

namespace fs = std::filesystem;

// The files a user sees: the data folder's hidden bookkeeping (its lock, the
// mark of an unsaved recording) is not listed.
inline std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (!entry.path().filename().string().starts_with('.'))
            found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

class SaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_root = test::makeTempFolder("zrm-save");
        m_data = m_root / "program" / "data";
        m_out = m_root / "out";
        fs::create_directories(m_data);
        fs::create_directories(m_out);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // A finished run whose last working file is ZRM.<last>.
    void makeRecording(int last) {
        for (int n = 0; n <= last; ++n)
            writeText(workingFile(n), "part " + std::to_string(n));
        m_samples.LogFileNumber = static_cast<std::int16_t>(last);
        m_samples.RecordingUnsaved = true;
    }

    fs::path workingFile(int n) const { return numberedPartPath((m_data / "ZRM").string(), n); }

    SaveResult save(const fs::path& chosen, bool answer = true) {
        return saveRecording(m_samples, m_data.string(), chosen.string(), [this, answer] {
            ++m_questions;
            return answer;
        });
    }

    fs::path m_root, m_data, m_out;
    Samples m_samples;
    int m_questions = 0;
};

} // namespace zrm::test
