/*
 * Drives the options dialog through its widgets and checks where the result lands: the messages,
 * the signals, the meter state and the settings file. The dialogs of one test share the fixture's
 * meter state, so a later one opens with what an earlier one left there. An OK click first refuses
 * limits that do not fit their fields, then takes units and limits into the state, then compares
 * low with high, and writes the file only after that. The last two tests call the number reading
 * and the choice of unit directly, without a dialog.
 */
#include "base/startup.h"
#include "dialogs/optionsdialog.h"
#include "dialogs/optionsrules.h"
#include "settingsfolder.h"
#include "tests/testmeter.h"
#include "views/graphframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>

namespace zrm {
namespace {

// The order matters: the expected messages of EachQuantityIsCheckedWithItsOwnMessage are indexed
// in step with this list, and the edge case in NumbersBeyondTheirFieldsAreRefusedNotWrapped skips
// the first entry because it sets Voltage itself.
constexpr Quantity kAll[] = {
    Quantity::Voltage,   Quantity::Current, Quantity::Capacitance, Quantity::Resistance,
    Quantity::Frequency, Quantity::Duty,    Quantity::Temperature,
};

// Types text into a box one key press at a time, as the keyboard does.
void typeKeys(QLineEdit* box, const QString& text) {
    // Key codes for letters are those of the capitals, so 'a' goes out with the code of 'A' while
    // the event's text stays "a". Sending the event runs the box's key handling before sendEvent
    // returns; setText would put the text in without any key press, which is how other tests get a
    // minus sign into the file size box.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

// Counters and messages belong to the fixture, so they add up over all dialogs opened in one test.
// Only clickOk empties the messages; nothing resets the two counters, and a check such as
// m_accepted being 0 therefore speaks for every dialog opened so far.
class OptionsDialogTest : public SettingsFolder {
  protected:
    void SetUp() override {
        // The override replaces the base version, so it has to be called by hand, and before the
        // folder is used for the startup.
        SettingsFolder::SetUp();
        test::initialise(m_state, m_dir.string());
    }

    std::unique_ptr<OptionsDialog> openDialog() {
        auto dialog = std::make_unique<OptionsDialog>(m_state);
        // The handler and both connections capture the fixture, which must outlive the dialog. The
        // tests keep their dialogs in local variables, so these are gone before the fixture is.
        dialog->setMessageHandler([this](const QString& text) { m_messages.push_back(text); });
        QObject::connect(dialog.get(), &OptionsDialog::redrawRequested, [this] { ++m_redraws; });
        QObject::connect(dialog.get(), &QDialog::accepted, [this] { ++m_accepted; });
        return dialog;
    }

    static void setLimits(OptionsDialog& dialog, Quantity quantity, const QString& low,
                          const QString& high) {
        dialog.limitBox(quantity, 0)->setText(low);
        dialog.limitBox(quantity, 1)->setText(high);
    }
    static void setPassingLimits(OptionsDialog& dialog) {
        // A fresh state has 0 for both limits of each quantity, which the range check refuses, so
        // a test that wants OK to succeed must fill all seven pairs. -10 and 40 pass because the
        // low limit is below the high one.
        for (const Quantity quantity : kAll)
            setLimits(dialog, quantity, QStringLiteral("-10"), QStringLiteral(" 40"));
    }

    // Clicks OK and gives the messages it showed.
    std::vector<QString> clickOk(OptionsDialog& dialog) {
        // Emptying the list first means the result holds the messages of this click alone, even
        // when the same dialog is clicked again after a correction.
        m_messages.clear();
        dialog.btnOK()->click();
        return m_messages;
    }

    // Declared before m_state, whose initialiser refers to it: members are built in declaration
    // order and destroyed in reverse.
    AppContext m_context;

    MeterState m_state{m_context};
    int m_redraws = 0;
    int m_accepted = 0;
};

// The state is changed before the dialog opens, and the controls are then compared with it.
// Numbers that are not negative show with a leading space where a sign would stand, so 20 appears
// as " 20" and -5 as "-5". A unit selection with no matching option leaves the whole group
// unchecked, and OK must then keep the stored 7 instead of choosing a unit for the user.
TEST_F(OptionsDialogTest, OpensWithTheStateRecord) {
    m_state.context.settings.of(Quantity::Voltage).UnitSel = 1;
    m_state.context.settings.of(Quantity::Resistance).UnitSel = 2;
    m_state.context.settings.of(Quantity::Temperature).UnitSel = 1;
    m_state.context.settings.of(Quantity::Frequency).UnitSel =
        7; // from a hand-edited file: no option stands for it
    m_state.context.settings.of(Quantity::Frequency).LimitUnit = "";
    m_state.context.settings.of(Quantity::Voltage).LimitLow = -5;
    m_state.context.settings.of(Quantity::Voltage).LimitHigh = 20;
    m_state.context.settings.BufferSize = 250;
    m_state.context.settings.TempKType = true;
    auto dialog = openDialog();

    EXPECT_EQ(dialog->windowTitle(), "Option");
    EXPECT_EQ(dialog->limitBox(Quantity::Voltage, 0)->text(), "-5");
    EXPECT_EQ(dialog->limitBox(Quantity::Voltage, 1)->text(), " 20");
    EXPECT_EQ(dialog->limitBox(Quantity::Duty, 1)->text(), " 0");
    EXPECT_EQ(dialog->txtFileSize()->text(), " 250");
    EXPECT_TRUE(dialog->unitOptions(Quantity::Voltage)[1]->isChecked());
    EXPECT_TRUE(dialog->unitOptions(Quantity::Resistance)[2]->isChecked());
    EXPECT_TRUE(dialog->unitOptions(Quantity::Temperature)[1]->isChecked());
    for (QRadioButton* option : dialog->unitOptions(Quantity::Frequency))
        EXPECT_FALSE(option->isChecked());
    EXPECT_TRUE(dialog->chkTemp()->isChecked());
    EXPECT_FALSE(dialog->chkFreq()->isChecked());

    EXPECT_EQ(dialog->unitOptions(Quantity::Resistance)[1]->text(), "kohm");
    EXPECT_EQ(dialog->unitOptions(Quantity::Temperature)[0]->text(), " C");
    EXPECT_FALSE(dialog->unitOptions(Quantity::Temperature)[0]->icon().isNull())
        << "the degree sign stands in front of the letter";
    EXPECT_EQ(dialog->chkTemp()->text(), "K Type");
    EXPECT_EQ(dialog->chkFreq()->text(), "Adapter 128");

    // The unchosen frequency unit is written back as it was.
    setPassingLimits(*dialog);
    EXPECT_TRUE(clickOk(*dialog).empty());
    EXPECT_NE(iniText().find("Hz= 7\n"), std::string::npos);
    EXPECT_EQ(m_state.context.settings.of(Quantity::Frequency).LimitUnit, "");
}

// Equal limits count as an error, so the untouched 0 and 0 fail. All seven quantities would fail
// here, but the check stops at the first, giving one message. The two spaces before the 0 are the
// message's own space and the leading space of the number.
TEST_F(OptionsDialogTest, AllZeroLimitsFailOnVoltageAndKeepTheDialogOpen) {
    auto dialog = openDialog();
    EXPECT_EQ(clickOk(*dialog), std::vector<QString>{"Voltage range error: low --  0  high --  0"});
    EXPECT_EQ(m_accepted, 0);
    EXPECT_EQ(m_redraws, 0);
    EXPECT_FALSE(iniExists());
}

TEST_F(OptionsDialogTest, EachQuantityIsCheckedWithItsOwnMessage) {
    const char* const expected[] = {
        "Voltage range error: low --  5  high --  5",
        "Current range error: low --  5  high --  5",
        "Capacitance range error: low --  5  high --  5",
        "Resistance range error: low --  5  high --  5",
        "Frequency range error: low --  5  high --  5",
        "Duty range error: low --  5  high --  5",
        "Temperature range error: low --  5  high --  5",
    };
    // A failed OK leaves its limits in the shared state, so the next dialog opens with the
    // previous quantity still at 5 and 5. Setting all limits to passing ones in each turn makes
    // the tested quantity the only one that can fail.
    for (std::size_t q = 0; q < std::size(kAll); ++q) {
        auto dialog = openDialog();
        setPassingLimits(*dialog);
        setLimits(*dialog, kAll[q], QStringLiteral(" 5"), QStringLiteral(" 5"));
        EXPECT_EQ(clickOk(*dialog), std::vector<QString>{QString::fromLatin1(expected[q])});
    }
    EXPECT_EQ(m_accepted, 0);
    EXPECT_FALSE(iniExists());
}

// Shows that the checks run in order and stop at the first failure: 100 to 50 hides the bad
// current pair until voltage is corrected to -10 to 0. Then -3 to -7 is refused, since -3 is the
// larger number, and the swapped pair passes. The dialog stays open through both failures, so one
// dialog is enough, and accepted and redraw are each signalled once, for the click that succeeds.
TEST_F(OptionsDialogTest, TwoFailingQuantitiesAreReportedInTurn) {
    auto dialog = openDialog();
    setPassingLimits(*dialog);
    setLimits(*dialog, Quantity::Voltage, QStringLiteral(" 100"), QStringLiteral(" 50"));
    setLimits(*dialog, Quantity::Current, QStringLiteral("-3"), QStringLiteral("-7"));

    EXPECT_EQ(clickOk(*dialog),
              std::vector<QString>{"Voltage range error: low --  100  high --  50"});
    setLimits(*dialog, Quantity::Voltage, QStringLiteral("-10"), QStringLiteral(" 0"));
    EXPECT_EQ(clickOk(*dialog), std::vector<QString>{"Current range error: low -- -3  high -- -7"});
    setLimits(*dialog, Quantity::Current, QStringLiteral("-7"), QStringLiteral("-3"));
    EXPECT_TRUE(clickOk(*dialog).empty());
    EXPECT_EQ(m_accepted, 1);
    EXPECT_EQ(m_redraws, 1);
    EXPECT_EQ(m_state.context.settings.of(Quantity::Voltage).LimitLow, -10);
    EXPECT_EQ(m_state.context.settings.of(Quantity::Voltage).LimitHigh, 0);
}

TEST_F(OptionsDialogTest, TheBoxesLetOnlyTheirKeysThrough) {
    auto dialog = openDialog();
    setPassingLimits(*dialog);
    QLineEdit* low = dialog->limitBox(Quantity::Voltage, 0);
    low->clear();
    // The limit box drops the point, the letters, the blank and the comma but takes a minus sign
    // anywhere, so the result can be "1-2". The file size box below takes digits only, and its
    // "2-5. x" becomes "25".
    typeKeys(low, QStringLiteral("1.a -2,e"));
    EXPECT_EQ(low->text(), "1-2");

    QLineEdit* fileSize = dialog->txtFileSize();
    fileSize->clear();
    typeKeys(fileSize, QStringLiteral("2-5. x"));
    EXPECT_EQ(fileSize->text(), "25");

    EXPECT_TRUE(clickOk(*dialog).empty());
    EXPECT_EQ(m_state.context.settings.of(Quantity::Voltage).LimitLow, 1)
        << "reading stops at the minus sign";
    EXPECT_EQ(m_state.context.settings.BufferSize, 25);
}

// Pins the file text exactly: six unit keys, the two check boxes, seven low limits, seven high
// limits and the file size. Duty has limits, vP_l and vP_h, but no unit key. Numbers keep a sign
// position after the equals sign, hence "= 40" beside "=-10". A changed key, order or space fails
// here even if the program could still read its own file.
TEST_F(OptionsDialogTest, OkWritesEveryKeyInItsOrderAndFormat) {
    auto dialog = openDialog();
    setPassingLimits(*dialog);
    setLimits(*dialog, Quantity::Duty, QStringLiteral(" 0"), QStringLiteral(" 100"));
    dialog->unitOptions(Quantity::Current)[1]->click();
    dialog->chkTemp()->click();
    dialog->txtFileSize()->setText(QStringLiteral("250"));

    EXPECT_TRUE(clickOk(*dialog).empty());
    EXPECT_EQ(iniText(), "[ZRM]\nV= 0\nA= 1\nF= 0\nO= 0\nHz= 0\niC= 0\nC_K= 1\nF_A= 0\n"
                         "vV_l=-10\nvA_l=-10\nvF_l=-10\nvO_l=-10\nvHz_l=-10\nvP_l= 0\nvC_l=-10\n"
                         "vV_h= 40\nvA_h= 40\nvF_h= 40\nvO_h= 40\nvHz_h= 40\nvP_h= 100\nvC_h= 40\n"
                         "vFileSize= 250\n");
    EXPECT_TRUE(m_state.context.settings.TempKType);
    EXPECT_FALSE(m_state.context.settings.FreqAdapter);
    EXPECT_EQ(m_state.context.settings.of(Quantity::Current).LimitUnit, "A");
    EXPECT_EQ(m_state.context.settings.BufferSize, 250);

    // What was stored is what the next start reads.
    AppContext nextContext;
    // A second, separate state on the same folder can get these values only from the file, not
    // from the record the dialog changed.
    MeterState next{nextContext};
    test::initialise(next, m_dir.string());
    EXPECT_EQ(next.context.settings.of(Quantity::Current).LimitUnit, "A");
    EXPECT_EQ(next.context.settings.of(Quantity::Duty).LimitHigh, 100);
    EXPECT_EQ(next.context.settings.BufferSize, 250);
    EXPECT_TRUE(next.context.settings.TempKType);
}

TEST_F(OptionsDialogTest, FileSizeBelowOneBecomesTheDefault) {
    // 0 and -40 are below 1 and turn into 1000 both in the state and in the file, while 250 is
    // kept. 10000000 is the largest size accepted; one more is refused in
    // NumbersBeyondTheirFieldsAreRefusedNotWrapped.
    const std::pair<const char*, std::int32_t> cases[] = {
        {" 0", 1000}, {"", 1000}, {"-40", 1000}, {"250", 250}, {"10000000", kMaxBufferSize}};
    for (const auto& [text, size] : cases) {
        auto dialog = openDialog();
        setPassingLimits(*dialog);
        dialog->txtFileSize()->setText(QString::fromLatin1(text));
        EXPECT_TRUE(clickOk(*dialog).empty()) << text;
        EXPECT_EQ(m_state.context.settings.BufferSize, size) << text;
        EXPECT_NE(iniText().find("vFileSize= " + std::to_string(size) + "\n"), std::string::npos)
            << text;
    }
}

TEST_F(OptionsDialogTest, ResistanceInKohmRescalesOnlyAResistanceReading) {
    auto dialog = openDialog();
    setPassingLimits(*dialog);
    dialog->unitOptions(Quantity::Resistance)[1]->click();
    // The reading is still the temperature set at startup, so choosing kohm must change the
    // resistance settings and leave these samples alone.
    m_state.samples.SampleValues = {0.0, 21.5, 22.0};
    EXPECT_TRUE(clickOk(*dialog).empty());
    EXPECT_NE(iniText().find("\nO= 1\n"), std::string::npos);
    EXPECT_EQ(m_state.context.settings.of(Quantity::Resistance).UnitSel, 1);
    EXPECT_EQ(m_state.context.settings.of(Quantity::Resistance).LimitUnit, "kohm");
    EXPECT_EQ(m_state.reading.UnitText, "C") << "the current reading is a temperature";
    EXPECT_EQ(m_state.samples.SampleValues, (std::vector<double>{0.0, 21.5, 22.0}));

    // Now the reading is in ohm while the stored limit unit is already kohm from the first OK. The
    // next OK closes that gap by dividing the samples by 1000, so 1500 becomes 1.5 and 250 becomes
    // 0.25.
    m_state.reading.UnitText = "ohm";
    m_state.samples.SampleValues = {0.0, 1500.0, 250.0};
    auto again = openDialog();
    // Only this pair is set, because the other limits come from the state, where the first OK left
    // passing ones. The reading is a resistance, so 0 and 20 also become the active limits, and
    // the graph zoom is the picture height less 250, divided by their difference of 20.
    setLimits(*again, Quantity::Resistance, QStringLiteral(" 0"), QStringLiteral(" 20"));
    EXPECT_TRUE(clickOk(*again).empty());
    EXPECT_EQ(m_state.reading.UnitText, "kohm");
    EXPECT_EQ(m_state.samples.SampleValues, (std::vector<double>{0.0, 1.5, 0.25}));
    EXPECT_EQ(m_state.reading.ActiveLimitLow, 0);
    EXPECT_EQ(m_state.reading.ActiveLimitHigh, 20);
    EXPECT_DOUBLE_EQ(m_state.graph.GraphYZoom, (kGraphPictureHeight - 250) / 20.0);
}

// Unlike the other units, a change of temperature letter does not convert what is already on
// screen: the unit text stays C and the samples stay as they are. The new letter goes to the
// settings and to TempUnitLetter. The active limits do follow the boxes, so the zoom is (3000 -
// 250) / (90 - 30), about 45.83.
TEST_F(OptionsDialogTest, CelsiusToFahrenheitKeepsTheCurrentLetterAndItsSamples) {
    m_state.samples.SampleValues = {0.0, 20.0, 25.5};
    auto dialog = openDialog();
    setPassingLimits(*dialog);
    setLimits(*dialog, Quantity::Temperature, QStringLiteral(" 30"), QStringLiteral(" 90"));
    dialog->unitOptions(Quantity::Temperature)[1]->click();
    dialog->setGraphHeight(3000);
    EXPECT_TRUE(clickOk(*dialog).empty());

    EXPECT_EQ(m_state.context.settings.of(Quantity::Temperature).UnitSel, 1);
    EXPECT_EQ(m_state.context.settings.of(Quantity::Temperature).LimitUnit, "F");
    EXPECT_EQ(m_state.reading.TempUnitLetter, "F");
    EXPECT_EQ(m_state.reading.UnitText, "C");
    EXPECT_EQ(m_state.samples.SampleValues, (std::vector<double>{0.0, 20.0, 25.5}));
    EXPECT_EQ(m_state.reading.ActiveLimitLow, 30);
    EXPECT_EQ(m_state.reading.ActiveLimitHigh, 90);
    EXPECT_DOUBLE_EQ(m_state.graph.GraphYZoom, (3000 - 250) / 60.0);
    EXPECT_NE(iniText().find("\niC= 1\n"), std::string::npos);
}

// OK copies units and limits into the state before it compares low with high, and Cancel does not
// undo that. So the refused 100 to 50 remains, together with the valid current pair and both
// units. The file size and the file itself come after the comparison and are untouched, which is
// why a new start still finds a voltage limit of 0 in mV.
TEST_F(OptionsDialogTest, CancelAfterAFailedOkKeepsTheTakenValuesButNotTheFile) {
    auto dialog = openDialog();
    setLimits(*dialog, Quantity::Voltage, QStringLiteral(" 100"), QStringLiteral(" 50"));
    setLimits(*dialog, Quantity::Current, QStringLiteral(" 1"), QStringLiteral(" 2"));
    dialog->unitOptions(Quantity::Voltage)[1]->click();
    dialog->unitOptions(Quantity::Temperature)[1]->click();
    dialog->txtFileSize()->setText(QStringLiteral("5"));
    EXPECT_EQ(clickOk(*dialog).size(), 1u);
    dialog->btnCancel()->click();

    EXPECT_EQ(m_state.context.settings.of(Quantity::Voltage).LimitLow, 100);
    EXPECT_EQ(m_state.context.settings.of(Quantity::Voltage).LimitHigh, 50);
    EXPECT_EQ(m_state.context.settings.of(Quantity::Current).LimitHigh, 2);
    EXPECT_EQ(m_state.context.settings.of(Quantity::Voltage).LimitUnit, "V");
    EXPECT_EQ(m_state.reading.TempUnitLetter, "F");
    EXPECT_EQ(m_state.context.settings.BufferSize, 1000)
        << "the file size is taken only after the checks";
    EXPECT_FALSE(iniExists());

    // The next opening shows what the meter state holds; the next start the file.
    auto reopened = openDialog();
    EXPECT_EQ(reopened->limitBox(Quantity::Voltage, 0)->text(), " 100");
    AppContext nextContext;
    MeterState next{nextContext};
    test::initialise(next, m_dir.string());
    EXPECT_EQ(next.context.settings.of(Quantity::Voltage).LimitLow, 0);
    EXPECT_EQ(next.context.settings.of(Quantity::Voltage).LimitUnit, "mV");
}

TEST_F(OptionsDialogTest, NumbersBeyondTheirFieldsAreRefusedNotWrapped) {
    // One above and one below the 16-bit range, a fraction that rounds up to 32768, and a number
    // far too large. This check runs before anything is taken, so the voltage low limit is still 0
    // although its box holds -10; a failed low and high comparison, in contrast, leaves the limits
    // in the state.
    const char* const tooBig[] = {"32768", "-32769", "32767.5", "99999999999999999999999"};
    for (const char* text : tooBig) {
        auto dialog = openDialog();
        setPassingLimits(*dialog);
        dialog->limitBox(Quantity::Frequency, 1)->setText(QString::fromLatin1(text));
        const std::vector<QString> messages = clickOk(*dialog);
        ASSERT_EQ(messages.size(), 1u) << text;
        EXPECT_EQ(messages[0], QStringLiteral("Frequency high limit %1 is out of range: limits are "
                                              "whole numbers from -32768 to 32767.")
                                   .arg(QString::fromLatin1(text)));
        EXPECT_EQ(m_state.context.settings.of(Quantity::Voltage).LimitLow, 0)
            << "no limit is taken";
    }
    auto huge = openDialog();
    setPassingLimits(*huge);
    // 400 nines overflow even a double and read as infinity, which must end in the same refusal
    // and not in a conversion to an integer.
    huge->limitBox(Quantity::Duty, 0)->setText(QString(400, u'9'));
    EXPECT_EQ(clickOk(*huge).size(), 1u);

    auto file = openDialog();
    setPassingLimits(*file);
    file->txtFileSize()->setText(QStringLiteral("10000001"));
    EXPECT_EQ(clickOk(*file), std::vector<QString>{"File size 10000001 is too large: a log file "
                                                   "holds at most 10000000 readings."});
    EXPECT_EQ(m_state.context.settings.BufferSize, 1000);
    EXPECT_EQ(m_accepted, 0);
    EXPECT_FALSE(iniExists());

    // The two outermost values are themselves allowed, so the range includes both ends.
    auto edges = openDialog();
    setLimits(*edges, Quantity::Voltage, QStringLiteral("-32768"), QStringLiteral("32767"));
    for (const Quantity quantity : std::span(kAll).subspan(1))
        setLimits(*edges, quantity, QStringLiteral(" 0"), QStringLiteral(" 1"));
    EXPECT_TRUE(clickOk(*edges).empty());
    EXPECT_EQ(m_state.context.settings.of(Quantity::Voltage).LimitLow, -32768);
    EXPECT_EQ(m_state.context.settings.of(Quantity::Voltage).LimitHigh, 32767);
}

TEST_F(OptionsDialogTest, AFailedWriteIsReportedButTheOptionsStillApply) {
    // The file is to go into a folder below m_dir that the test does not create, so the write
    // fails. The dialog still closes and asks for a redraw, and the new unit stays in force until
    // the program ends. The port dialog differs: it stays open when its write fails.
    m_state.context.settings.IniPath = (m_dir / "missing" / "ZRM.ini").string();
    auto dialog = openDialog();
    setPassingLimits(*dialog);
    dialog->unitOptions(Quantity::Voltage)[1]->click();
    const std::vector<QString> messages = clickOk(*dialog);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("Cannot write %1: ")
                                   .arg(QString::fromStdString(m_state.context.settings.IniPath))))
        << messages[0].toStdString();
    EXPECT_EQ(m_accepted, 1);
    EXPECT_EQ(m_redraws, 1);
    EXPECT_EQ(m_state.context.settings.of(Quantity::Voltage).LimitUnit, "V");
}

TEST_F(OptionsDialogTest, OkRescalesTheLargestBufferToTheNewUnit) {
    m_state.reading.UnitText = "mV";
    // The check on the last element shows that the rescale runs to the end of the vector: 1500 mV
    // becomes 1.5 V there too.
    m_state.samples.SampleValues.assign(static_cast<std::size_t>(kMaxBufferSize) + 1, 1500.0);
    auto dialog = openDialog();
    setPassingLimits(*dialog);
    dialog->unitOptions(Quantity::Voltage)[1]->click();

    EXPECT_TRUE(clickOk(*dialog).empty());
    EXPECT_EQ(m_state.reading.UnitText, "V");
    EXPECT_DOUBLE_EQ(m_state.samples.SampleValues.back(), 1.5);
}

TEST(OptionsRules, BoxNumbersReadLikeTheBoxesMeanThem) {
    // Blanks are skipped, so "1 2 " is 12 and "- 4" is -4. Reading ends at the first character
    // that cannot continue the number: "1.2.3" is read as 1.2 and gives 1. A leading minus counts
    // but a plus does not, so "+4" gives 0. Halves go to the even neighbour: 2.5 to 2, 3.5 to 4
    // and .5 to 0, while 0.51 gives 1. Too many digits give infinity with the sign kept, not an
    // error.
    const std::pair<std::string, double> cases[] = {
        {" 12", 12},
        {"1 2 ", 12},
        {"-5", -5},
        {"1-2", 1},
        {"-", 0},
        {"", 0},
        {"--5", 0},
        {"7x", 7},
        {"abc", 0},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"1.5", 2},
        {".5", 0},
        {"0.51", 1},
        {"1.2.3", 1},
        {"- 4", -4},
        {"+4", 0},
        {std::string(400, '9'), INFINITY},
        {"-" + std::string(400, '9'), -INFINITY},
        {"0." + std::string(400, '0') + "1", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(boxNumber(text), value) << '"' << text << '"';
}

TEST(OptionsRules, TheCurrentUnitPicksItsQuantitysLimitUnit) {
    Settings s;
    s.of(Quantity::Voltage).LimitUnit = "V";
    s.of(Quantity::Current).LimitUnit = "mA";
    s.of(Quantity::Capacitance).LimitUnit = "uF";
    s.of(Quantity::Resistance).LimitUnit = "Mohm";
    s.of(Quantity::Frequency).LimitUnit = "kHz";
    s.of(Quantity::Temperature).LimitUnit = "F";
    // The limits run from 1 to 14 without a repeat, so a pair taken from the wrong quantity shows
    // in the numbers.
    s.of(Quantity::Voltage).LimitLow = 1, s.of(Quantity::Voltage).LimitHigh = 2,
    s.of(Quantity::Current).LimitLow = 3, s.of(Quantity::Current).LimitHigh = 4;
    s.of(Quantity::Capacitance).LimitLow = 5, s.of(Quantity::Capacitance).LimitHigh = 6,
    s.of(Quantity::Resistance).LimitLow = 7, s.of(Quantity::Resistance).LimitHigh = 8;
    s.of(Quantity::Frequency).LimitLow = 9, s.of(Quantity::Frequency).LimitHigh = 10,
    s.of(Quantity::Duty).LimitLow = 11, s.of(Quantity::Duty).LimitHigh = 12;
    s.of(Quantity::Temperature).LimitLow = 13, s.of(Quantity::Temperature).LimitHigh = 14;
    struct Case {
        std::string unitText, unit;
        std::int32_t low, high;
    };
    // Similar texts must be kept apart: "F" alone is a temperature while "nF" is a capacitance,
    // and "HzV" goes to frequency although it contains a V. A temperature keeps its own letter, so
    // "C" stays "C" although the settings say F. "%" gets 0 and 0, not the duty limits 11 and 12.
    const Case cases[] = {
        {"mV", "V", 1, 2},     {"A", "mA", 3, 4},      {"nF", "uF", 5, 6},    {"F", "F", 13, 14},
        {"C", "C", 13, 14},    {"Kohm", "Mohm", 7, 8}, {"ohm", "Mohm", 7, 8}, {"KHz", "kHz", 9, 10},
        {"HzV", "kHz", 9, 10}, {"%", "", 0, 0},        {"", "", 0, 0},
    };
    for (const Case& c : cases) {
        const RescaleTarget target = rescaleTargetFor(s, c.unitText);
        EXPECT_EQ(target.unit, c.unit) << c.unitText;
        EXPECT_EQ(target.low, c.low) << c.unitText;
        EXPECT_EQ(target.high, c.high) << c.unitText;
    }
}

} // namespace
} // namespace zrm
