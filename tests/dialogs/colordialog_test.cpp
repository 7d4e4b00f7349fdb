/*
 * Tests the colour dialog from the colours in use to the settings file. The fixture reads m_live
 * from the file, opens the dialog on it and replaces the picker and the message box with handlers
 * that record their calls, so no modal window appears. Change buttons alter swatches only; OK
 * emits colorsAccepted and then writes the file, while Cancel does neither. Rows number the
 * dialog's lines and slots number the colours, with kColorRows mapping one to the other.
 */
#include "base/colorsettings.h"
#include "base/inifile.h"
#include "base/startup.h"
#include "dialogs/colordialog.h"
#include "meter/meterstate.h"
#include "settingsfolder.h"
#include "views/digitaldisplayview.h"
#include "views/qtcolor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zrm {
namespace {

constexpr std::size_t slotIndex(ColorSlot slot) {
    return static_cast<std::size_t>(slot);
}

class ColorDialogTest : public SettingsFolder {
  protected:
    // The base class must prepare the folder before m_settings is read. With no file there, the
    // read gives the default colours.
    void SetUp() override {
        SettingsFolder::SetUp();
        m_live = readColorSettings(IniFile(m_settings));
    }

    // Set m_live before calling this, since the dialog is built from it. The handlers capture the
    // fixture, so the dialog must not outlive the test.
    std::unique_ptr<ColorDialog> openDialog() {
        auto dialog = std::make_unique<ColorDialog>(m_settings, m_live);
        dialog->setMessageHandler([this](const QString& text) { m_messages.push_back(text); });
        // Answers for the user: m_nextPick is the colour chosen, and an empty one stands for a
        // cancelled picker. It is read at each click, so a test can change it between clicks.
        dialog->setColorPicker([this](const QColor& initial) -> std::optional<QColor> {
            m_pickerOpenedAt.push_back(initial);
            return m_nextPick;
        });
        QObject::connect(dialog.get(), &ColorDialog::colorsAccepted,
                         [this](const ColorSettings& colors) {
                             m_applied = colors;
                             // Sampled inside the signal, because afterwards the file exists
                             // either way and the order could no longer be told.
                             m_fileExistedWhenApplied = iniExists();
                         });
        return dialog;
    }

    static QColor swatchColor(const ColorDialog& dialog, int row) {
        return dialog.swatch(row)->palette().color(QPalette::Window);
    }

    ColorSettings m_live;
    std::optional<QColor> m_nextPick;
    std::vector<QColor> m_pickerOpenedAt;
    std::optional<ColorSettings> m_applied;
    bool m_fileExistedWhenApplied = false;
};

// Values are hex without leading zeros, with red in the lowest byte: &HFF0000 is pure blue and
// &HC0FFFF is red FF, green FF, blue C0. Those with the top bit set, such as &H8000000D, name a
// system colour instead.
const char* const kDefaultsWritten =
    "[ZRM]\nBackColor=&H808080\nDigiFColor=&HFF0000\nDigiBColor=&HC0FFFF\nAnalFColor=&HFF0000\n"
    "AnalBColor=&HC0FFFF\nBtnColor=&HFFC0C0\nTimeFColor=&H80000008\nTimeBColor=&HC0FFC0\n"
    "GraphFColor=&HFFFF\nGraphBColor=&H0\nGridBColor=&H80000005\nGridBBkgColor=&H808080\n"
    "GridBFixColor=&H8000000F\nGridBSelColor=&H80000018\nGridFColor=&H80000008\n"
    "GridFFixColor=&H80000012\nGridFSelColor=&H8000000D\nGridGColor=&HC0C0C0\n"
    "GridGFixColor=&H0\n";

TEST_F(ColorDialogTest, OkAtOnceWritesTheNineteenColoursInUse) {
    auto dialog = openDialog();
    EXPECT_EQ(dialog->windowTitle(), "Change Color");
    dialog->btnOK()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(m_messages.empty());
    // The time boxes' own colour, not the greyed look they have while
    // "Continue" is off.
    EXPECT_EQ(iniText(), kDefaultsWritten);
    ASSERT_TRUE(m_applied);
    EXPECT_FALSE(m_fileExistedWhenApplied) << "the windows take the colours before the writes";
    EXPECT_EQ((*m_applied)[ColorSlot::TimeBack], rgbColor(0xC0, 0xFF, 0xC0));
    EXPECT_EQ(m_applied->timeBackText, "&HC0FFC0");

    // What was written reads back as the colours that were shown.
    const ColorSettings read = readColorSettings(IniFile(m_settings));
    EXPECT_EQ(read.values, m_applied->values);
}

TEST_F(ColorDialogTest, TheTimeBoxesKeepTheirStoredColour) {
    // Lower case and leading zeros are accepted on reading but not kept: &H00ff00 is written back
    // as &HFF00.
    writeIni("[ZRM]\nTimeBColor=&H00ff00\n");
    // SetUp read the colours before this file existed, so they have to be read again.
    m_live = readColorSettings(IniFile(m_settings));
    auto dialog = openDialog();
    EXPECT_EQ(swatchColor(*dialog, 8), QColor(0, 255, 0));
    dialog->btnOK()->click();
    EXPECT_NE(iniText().find("\nTimeBColor=&HFF00\n"), std::string::npos) << iniText();
}

TEST_F(ColorDialogTest, SwatchesShowTheLiveColours) {
    m_live.values[slotIndex(ColorSlot::GraphBack)] = rgbColor(1, 2, 3);
    m_live.values[slotIndex(ColorSlot::GridLines)] = rgbColor(250, 0, 9);
    auto dialog = openDialog();
    // Expected colours are looked up through kColorRows, so a wrong entry in that table could go
    // unnoticed here. The fixed rows after the loop catch that.
    for (int row = 0; row < static_cast<int>(kColorRowCount); ++row) {
        const ColorValue value = m_live[kColorRows[static_cast<std::size_t>(row)].slot];
        EXPECT_EQ(swatchColor(*dialog, row), toQColor(value, dialog->palette())) << "row " << row;
        EXPECT_EQ(dialog->changeButton(row)->text(), "Change...");
    }
    EXPECT_EQ(swatchColor(*dialog, 5), QColor(1, 2, 3));
    EXPECT_EQ(swatchColor(*dialog, 17), QColor(250, 0, 9));
    // System colours follow the palette of the style.
    EXPECT_EQ(swatchColor(*dialog, 16), dialog->palette().color(QPalette::Highlight));
}

TEST_F(ColorDialogTest, ChangeSetsOnlyItsRowAndACancelledPickerNothing) {
    auto dialog = openDialog();
    // Red 12, green 34, blue 56 is stored with the bytes reversed, as 0x563412.
    m_nextPick = QColor(0x12, 0x34, 0x56);
    dialog->changeButton(1)->click();
    ASSERT_EQ(m_pickerOpenedAt.size(), 1u);
    EXPECT_EQ(m_pickerOpenedAt[0], QColor(0, 0, 255)) << "the picker opens at the swatch";
    EXPECT_EQ(swatchColor(*dialog, 1), QColor(0x12, 0x34, 0x56));

    // From here the picker reports a cancel, so row 6 must keep its default &HFFC0C0, which is red
    // C0, green C0, blue FF.
    m_nextPick.reset();
    dialog->changeButton(6)->click();
    EXPECT_EQ(swatchColor(*dialog, 6), QColor(0xC0, 0xC0, 0xFF));

    m_nextPick = QColor(Qt::black);
    dialog->changeButton(18)->click();
    dialog->btnOK()->click();

    // Holds what the file contains after OK. The loop compares both this and the colours from the
    // signal with the same wanted value.
    ColorSettings expected = readColorSettings(IniFile(m_settings));
    ASSERT_TRUE(m_applied);
    for (std::size_t i = 0; i < kColourKeys.size(); ++i) {
        const auto slot = static_cast<ColorSlot>(i);
        // Rows 1 and 18 were given a colour, and they map to these two slots. Every other slot
        // must still equal the live colour.
        const ColorValue want = slot == ColorSlot::DigitalFore      ? 0x563412u
                                : slot == ColorSlot::GridLinesFixed ? 0u
                                                                    : m_live[slot];
        EXPECT_EQ((*m_applied)[slot], want) << kColourKeys[i].key;
        EXPECT_EQ(expected[slot], want) << kColourKeys[i].key;
    }
    EXPECT_NE(iniText().find("\nDigiFColor=&H563412\n"), std::string::npos);
    EXPECT_NE(iniText().find("\nGridGFixColor=&H0\n"), std::string::npos);
    EXPECT_NE(iniText().find("\nGridFSelColor=&H8000000D\n"), std::string::npos)
        << "an unchanged system colour keeps its top bit";
}

TEST_F(ColorDialogTest, CancelChangesNothing) {
    writeIni("[ZRM]\nBackColor=&H123\n");
    m_live = readColorSettings(IniFile(m_settings));
    auto dialog = openDialog();
    // The three clicks pick a real colour, so there are pending changes for Cancel to discard.
    m_nextPick = QColor(Qt::red);
    for (int row : {0, 3, 12})
        dialog->changeButton(row)->click();
    dialog->btnCancel()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(m_applied);
    // The text is compared whole, so Cancel may not add the missing keys either.
    EXPECT_EQ(iniText(), "[ZRM]\nBackColor=&H123\n");
}

TEST_F(ColorDialogTest, AFailedWriteIsReportedAfterTheColoursApply) {
    // Moves the settings path below a folder that does not exist, so the write must fail. The
    // dialog still ends as accepted, and one message covers the whole failed save rather than one
    // for each key.
    pointAtMissingFolder();
    auto dialog = openDialog();
    dialog->btnOK()->click();
    EXPECT_TRUE(m_applied);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].startsWith("Cannot write ")) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].contains("missing/ZRM.ini: ")) << m_messages[0].toStdString();
}

TEST_F(ColorDialogTest, TheLayoutHasEveryRowInItsPlace) {
    auto dialog = openDialog();
    // Positions are only meaningful once the layout has run, which showing the dialog brings
    // about.
    dialog->show();
    // Left column top to bottom, then the grid frame top to bottom.
    const int left[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 5};
    for (std::size_t i = 1; i < std::size(left); ++i)
        EXPECT_LT(dialog->swatch(left[i - 1])->mapTo(dialog.get(), QPoint()).y(),
                  dialog->swatch(left[i])->mapTo(dialog.get(), QPoint()).y())
            << "row " << left[i];
    // Starts at 11 because each row is compared with the one above it, and row 10 is the first in
    // the grid frame.
    for (int row = 11; row < 19; ++row)
        EXPECT_LT(dialog->swatch(row - 1)->mapTo(dialog.get(), QPoint()).y(),
                  dialog->swatch(row)->mapTo(dialog.get(), QPoint()).y());
    const auto* frame2 = dialog->findChild<QWidget*>(QStringLiteral("Frame2"));
    ASSERT_NE(frame2, nullptr);
    for (int row = 10; row < 19; ++row)
        EXPECT_EQ(dialog->swatch(row)->parentWidget(), frame2);
    // The frame begins to the right of where the left column's Change buttons begin.
    EXPECT_GT(frame2->mapTo(dialog.get(), QPoint()).x(),
              dialog->changeButton(0)->mapTo(dialog.get(), QPoint()).x());
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("Frame1_%1").arg(i)), nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("lblBackFrame_9"))->text(),
              "Graph ForeColor:");
}

} // namespace
} // namespace zrm
