#pragma once

#include "meter/meterstate.h"

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

// Failure messages show QStrings as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zrm {

// A fresh program folder per test, with the settings file's path and section
// pointing into it, and the dialog messages collected instead of shown.
class SettingsFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("zrm-dialogs-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                 info->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_settings.IniSection = "ZRM";
        m_settings.IniPath = iniPath();
        m_settings.ProgramFolder = m_dir.string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string iniPath() const { return (m_dir / "ZRM.ini").string(); }
    bool iniExists() const { return std::filesystem::exists(m_dir / "ZRM.ini"); }

    // The settings file with its line ends reduced to "\n".
    std::string iniText() const {
        std::ifstream in(iniPath(), std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::erase(text, '\r');
        return text;
    }
    void writeIni(const std::string& text) const {
        std::ofstream(iniPath(), std::ios::binary | std::ios::trunc) << text;
    }

    // A settings path whose folder does not exist, so every write fails.
    void pointAtMissingFolder() { m_settings.IniPath = (m_dir / "missing" / "ZRM.ini").string(); }

    std::filesystem::path m_dir;
    Settings m_settings;
    std::vector<QString> m_messages;
};

} // namespace zrm
