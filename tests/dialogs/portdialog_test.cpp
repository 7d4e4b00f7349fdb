/*
 * Runs the port dialog against a real settings file and compares the controls, the exact file text
 * and the record read back from it. A dialog fills its controls from the file when it is built, so
 * a test writes the file first. OK stores the whole set of port keys and leaves other keys alone,
 * while Cancel writes nothing. The device field takes priority over the COM number, which serves
 * as the fallback, and the last test checks that rule without a dialog.
 */
#include "base/inifile.h"
#include "dialogs/portdialog.h"
#include "link/portkeys.h"
#include "settingsfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace zrm {
namespace {

QStringList items(const QComboBox* combo) {
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

template <std::size_t N> QStringList listOf(const std::array<std::string_view, N>& choices) {
    QStringList list;
    // A string_view need not end in a zero byte, so the length is passed along.
    for (const std::string_view choice : choices)
        list << QString::fromLatin1(choice.data(), static_cast<qsizetype>(choice.size()));
    return list;
}

int checkedCom(const PortDialog& dialog) {
    // Gives the COM number, one above the option's index, or 0 when no option is checked, as for a
    // stored COM7.
    for (int i = 0; i < 4; ++i) {
        if (dialog.comOption(i)->isChecked())
            return i + 1;
    }
    return 0;
}

class PortDialogTest : public SettingsFolder {
  protected:
    // Clicks OK on a dialog that collects its messages; true when it closed.
    bool clickOk(PortDialog& dialog) {
        dialog.setMessageHandler([this](const QString& text) { m_messages.push_back(text); });
        bool accepted = false;
        QObject::connect(&dialog, &QDialog::accepted, [&accepted] { accepted = true; });
        // click() runs the connected slots before it returns, so the flag is settled by the next
        // line.
        dialog.btnOK()->click();
        return accepted;
    }
};

TEST_F(PortDialogTest, WithoutSettingsFileShowsDefaultsAndOkStoresThem) {
    PortDialog dialog(m_settings);
    EXPECT_EQ(dialog.windowTitle(), "Set COM port");
    EXPECT_EQ(checkedCom(dialog), 1);
    EXPECT_EQ(dialog.cmbRate()->currentText(), "2400");
    EXPECT_EQ(dialog.cmbRate()->currentIndex(), 3) << "a list value shows as that entry selected";
    EXPECT_EQ(dialog.cmbParity()->currentText(), "None");
    EXPECT_EQ(dialog.cmbDataBit()->currentText(), "8");
    EXPECT_EQ(dialog.cmbStopBit()->currentText(), "1");
    EXPECT_EQ(dialog.cmbDevice()->currentText(), "");
    EXPECT_TRUE(dialog.chkReconnect()->isChecked());
    EXPECT_TRUE(dialog.chkDTR()->isChecked());
    EXPECT_FALSE(dialog.chkRTS()->isChecked());

    EXPECT_TRUE(clickOk(dialog));
    EXPECT_TRUE(m_messages.empty());
    // These keys have no blank after the equals sign, unlike the numbers the options dialog
    // writes.
    EXPECT_EQ(iniText(), "[ZRM]\nCOM=1\nBaud=2400\nParity=None\nDataBit=8\nStopBit=1\nDevice=\n"
                         "Reconnect=1\nDTR=1\nRTS=0\n");
}

TEST_F(PortDialogTest, OffersTheListsInDisplayOrder) {
    PortDialog dialog(m_settings);
    EXPECT_EQ(items(dialog.cmbRate()),
              QStringList({"14400", "9600", "4800", "2400", "1200", "600", "300", "110"}));
    EXPECT_EQ(items(dialog.cmbParity()), QStringList({"None", "Even", "Odd", "Mark", "Space"}));
    EXPECT_EQ(items(dialog.cmbDataBit()), QStringList({"8", "7", "6", "5"}));
    EXPECT_EQ(items(dialog.cmbStopBit()), QStringList({"1", "1.5", "2"}));
    EXPECT_EQ(items(dialog.cmbRate()), listOf(kBaudChoices));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog.comOption(i)->text(), QStringLiteral("COM%1").arg(i + 1));
}

TEST_F(PortDialogTest, OkStoresTheChosenPortAndLineSettingsForTheNextBegin) {
    // The file has the port keys up to StopBit and one foreign key. After OK the existing keys
    // must have changed in place with "V= 1" untouched, and the four keys that were absent follow
    // at the end.
    writeIni("[ZRM]\nCOM=2\nBaud=1200\nParity=Odd\nDataBit=7\nStopBit=2\nV= 1\n");
    PortDialog dialog(m_settings);
    EXPECT_EQ(checkedCom(dialog), 2);
    EXPECT_EQ(dialog.cmbParity()->currentIndex(), 2);

    dialog.comOption(2)->click();
    dialog.cmbRate()->setCurrentIndex(1);
    dialog.cmbParity()->setCurrentIndex(1);
    dialog.cmbStopBit()->setCurrentText("1.5");
    // The blanks around the path are typed on purpose: they must be gone in the file.
    dialog.cmbDevice()->setEditText("  /dev/pts/7 ");
    dialog.chkReconnect()->click();
    dialog.chkDTR()->click();
    dialog.chkRTS()->click();

    // Read before OK, so this is what the controls hold at the moment, not what the file says.
    const PortKeys shown = dialog.portKeys();
    EXPECT_EQ(shown.COM, 3);
    EXPECT_EQ(shown.Baud, "9600");
    ASSERT_TRUE(clickOk(dialog));
    EXPECT_EQ(iniText(), "[ZRM]\nCOM=3\nBaud=9600\nParity=Even\nDataBit=7\nStopBit=1.5\nV= 1\n"
                         "Device=/dev/pts/7\nReconnect=0\nDTR=0\nRTS=1\n");

    // Begin reads the same record the dialog showed.
    const PortKeys read = readPortKeys(IniFile(m_settings));
    EXPECT_EQ(read.COM, 3);
    EXPECT_EQ(read.Baud, "9600");
    EXPECT_EQ(read.Parity, "Even");
    EXPECT_EQ(read.DataBit, "7");
    EXPECT_EQ(read.StopBit, "1.5");
    EXPECT_EQ(read.Device, "/dev/pts/7");
    EXPECT_EQ(portDevicePath(read), "/dev/pts/7");
    EXPECT_FALSE(read.Reconnect);
    EXPECT_FALSE(read.DTR);
    EXPECT_TRUE(read.RTS);
    PortDialog reopened(m_settings);
    EXPECT_FALSE(reopened.chkReconnect()->isChecked());
    EXPECT_FALSE(reopened.chkDTR()->isChecked());
    EXPECT_TRUE(reopened.chkRTS()->isChecked());
}

TEST_F(PortDialogTest, CancelWritesNothing) {
    PortDialog fresh(m_settings);
    fresh.comOption(3)->click();
    fresh.btnCancel()->click();
    EXPECT_FALSE(iniExists());

    // The second half repeats Cancel with a file present, which must keep its exact text after
    // three changed controls.
    const std::string before = "[ZRM]\nCOM=2\nBaud=4800\n";
    writeIni(before);
    PortDialog dialog(m_settings);
    dialog.comOption(0)->click();
    dialog.cmbRate()->setCurrentIndex(0);
    dialog.cmbDevice()->setEditText("/dev/ttyUSB0");
    dialog.btnCancel()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(iniText(), before);
}

TEST_F(PortDialogTest, ValuesOutsideTheListsShowAsStoredAndSurviveOk) {
    // Values that the lists do not offer must be shown as they are and written back unchanged, so
    // that opening the dialog and clicking OK never alters a hand-made setting. "odd" is not taken
    // for "Odd". COM7 checks no option, yet its default device is still worked out as /dev/ttyS6,
    // one below the COM number.
    writeIni("[ZRM]\nCOM=7\nBaud=19200\nParity=odd\nDataBit=\nStopBit=3\n");
    PortDialog dialog(m_settings);
    EXPECT_EQ(checkedCom(dialog), 0) << "no port option stands for COM7";
    EXPECT_EQ(dialog.cmbRate()->currentText(), "19200");
    EXPECT_EQ(dialog.cmbParity()->currentText(), "odd");
    EXPECT_EQ(dialog.cmbDataBit()->currentText(), "");
    EXPECT_EQ(dialog.cmbStopBit()->currentText(), "3");
    EXPECT_EQ(dialog.cmbDevice()->lineEdit()->placeholderText(), "default: /dev/ttyS6");

    ASSERT_TRUE(clickOk(dialog));
    EXPECT_EQ(iniText(), "[ZRM]\nCOM=7\nBaud=19200\nParity=odd\nDataBit=\nStopBit=3\nDevice=\n"
                         "Reconnect=1\nDTR=1\nRTS=0\n");

    // A COM value that is no number checks no option either. Clicking the second option repairs
    // it: the hint becomes /dev/ttyS1 and OK stores 2.
    writeIni("[ZRM]\nCOM=abc\n");
    PortDialog garbled(m_settings);
    EXPECT_EQ(checkedCom(garbled), 0);
    EXPECT_EQ(garbled.cmbDevice()->lineEdit()->placeholderText(), "");
    garbled.comOption(1)->click();
    EXPECT_EQ(garbled.cmbDevice()->lineEdit()->placeholderText(), "default: /dev/ttyS1");
    ASSERT_TRUE(clickOk(garbled));
    EXPECT_EQ(readPortKeys(IniFile(m_settings)).COM, 2);
}

TEST_F(PortDialogTest, TypedValuesStayWithinWhatTheFileReadsBack) {
    PortDialog dialog(m_settings);
    // 40 digits are cut to 19 on entry, so what the user sees is also what the file gives back.
    dialog.cmbRate()->setEditText(QString(40, u'9'));
    EXPECT_EQ(dialog.cmbRate()->currentText().size(), 19);
    ASSERT_TRUE(clickOk(dialog));
    EXPECT_EQ(readPortKeys(IniFile(m_settings)).Baud, std::string(19, '9'));
}

TEST_F(PortDialogTest, AFailedWriteIsReportedAndTheDialogStaysOpen) {
    // The port settings live only in the file, so a failed write must not close the dialog as if
    // they were stored.
    pointAtMissingFolder();
    PortDialog dialog(m_settings);
    EXPECT_FALSE(clickOk(dialog));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].startsWith("Cannot write ")) << m_messages[0].toStdString();
    EXPECT_TRUE(m_messages[0].contains("missing/ZRM.ini: ")) << m_messages[0].toStdString();
}

TEST_F(PortDialogTest, PickingAPortStoresItsStableNameAndAComOptionClearsIt) {
    writeIni("[ZRM]\nCOM=1\nDevice=/dev/ttyUSB7\n");
    PortDialog dialog(m_settings);
    const QString byId = "/dev/serial/by-id/usb-Prolific_USB-Serial_Controller_AB12-if00-port0";
    // The first name of a port is shown in the list, the second is the one that gets stored. For
    // the adapter they differ: /dev/ttyUSB0 may change when it is plugged in again, the by-id path
    // does not.
    dialog.setPorts({{"/dev/ttyS0", "/dev/ttyS0", "", "", ""},
                     {"/dev/ttyUSB0", byId, "USB-Serial Controller", "Prolific", "AB12"}});
    EXPECT_EQ(dialog.cmbDevice()->currentText(), "/dev/ttyUSB7") << "new ports keep what is shown";
    QTreeWidget* list = dialog.lstPorts();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const QTreeWidgetItem* adapter = list->topLevelItem(1);
    EXPECT_EQ(adapter->text(0), "/dev/ttyUSB0");
    EXPECT_EQ(adapter->text(1), "USB-Serial Controller");
    EXPECT_EQ(adapter->text(2), "Prolific");
    EXPECT_EQ(adapter->text(3), "AB12");

    dialog.show();
    const QPointF row = list->visualItemRect(adapter).center();
    // A click is a press followed by a release, sent to the viewport because that is where item
    // views take mouse input. The last button argument is what is still held, hence none on
    // release.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, row, list->viewport()->mapToGlobal(row), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(list->viewport(), &event);
    }
    EXPECT_EQ(dialog.cmbDevice()->currentText(), byId);
    EXPECT_EQ(items(dialog.cmbDevice()), QStringList({"/dev/ttyS0", byId}));

    // Choosing a COM option has to empty the device field, since a device left there would win
    // over the COM number. With it gone, COM2 leads to /dev/ttyS1.
    dialog.comOption(1)->click();
    EXPECT_EQ(dialog.cmbDevice()->currentText(), "");
    ASSERT_TRUE(clickOk(dialog));
    const PortKeys stored = readPortKeys(IniFile(m_settings));
    EXPECT_EQ(stored.COM, 2);
    EXPECT_EQ(portDevicePath(stored), "/dev/ttyS1");

    // This dialog is not shown, so isVisible would be false for every control; isHidden tells
    // which ones were hidden explicitly.
    PortDialog empty(m_settings);
    empty.setPorts({});
    EXPECT_TRUE(empty.lstPorts()->isHidden());
    EXPECT_FALSE(empty.findChild<QLabel*>("lblNoPorts")->isHidden());
}

// COM numbers start at 1 and device numbers at 0, so COM 4 gives /dev/ttyS3. Once Device is set
// the COM number no longer matters, and blanks around the device are removed here as well.
TEST(PortKeys, DeviceFallsBackToTheComPortsDevice) {
    PortKeys keys;
    EXPECT_EQ(portDevicePath(keys), "/dev/ttyS0");
    keys.COM = 4;
    EXPECT_EQ(portDevicePath(keys), "/dev/ttyS3");
    keys.Device = " /dev/ttyUSB1 ";
    EXPECT_EQ(portDevicePath(keys), "/dev/ttyUSB1");
    EXPECT_EQ(comDevicePath(0), "");
    EXPECT_EQ(comDevicePath(-5), "");
}

} // namespace
} // namespace zrm
