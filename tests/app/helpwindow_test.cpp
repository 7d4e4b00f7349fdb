#include "app/helpwindow.h"

#include <QTextBrowser>

#include <gtest/gtest.h>

namespace zrm {
namespace {

TEST(HelpWindow, ShowsTheShippedHelpWithItsTitle) {
    HelpWindow help;
    help.showContents(QStringLiteral(ZRM_SOURCE_DIR "/assets/ZRM.hlp"));
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.windowTitle(), "ZRM Help");

    // What a user looks up most: the messages, the reset and the options.
    const QString text = help.browser()->toPlainText();
    for (const char* phrase :
         {"Please stop first!", "File ZRM.INF not found!", "Invalid ZRM.INF file!",
          "Too many files!", "Wrong file format!", "double-click any panel", "/dev/ttyUSB0",
          "zrm --home DIR", "zrm --port DEVICE", "zrm --demo", "zrm --help", "zrm --version"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(phrase))) << phrase;
}

TEST(HelpWindow, NamesAMissingHelpFileInsteadOfFailing) {
    HelpWindow help;
    help.showContents(QStringLiteral("/nonexistent/zrm/ZRM.hlp"));
    EXPECT_TRUE(help.isVisible());
    EXPECT_TRUE(help.browser()->toPlainText().contains("/nonexistent/zrm/ZRM.hlp"));

    // The file turning up later is shown at the next Contents….
    help.showContents(QStringLiteral(ZRM_SOURCE_DIR "/assets/ZRM.hlp"));
    EXPECT_EQ(help.windowTitle(), "ZRM Help");
    EXPECT_TRUE(help.browser()->toPlainText().contains("Please stop first!"));
}

} // namespace
} // namespace zrm
