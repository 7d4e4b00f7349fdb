#pragma once

#include "base/inifile.h"
#include "link/portkeys.h"
#include "link/serialports.h"
#include "views/messagebox.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zrm {

struct Settings;

// frmComPort: the serial port and its line settings. Works on the settings
// file alone: it opens with the stored values and OK stores what it shows,
// for the next Begin to read (readPortKeys). The selectors take typed
// values too, so a stored value outside their lists shows as it stands.
// The serial ports present are listed with their maker and serial number;
// picking one stores its stable name as Device, picking a COM option clears
// Device, so the two never disagree unnoticed.
class PortDialog : public QDialog {
    Q_OBJECT

  public:
    PortDialog(const Settings& settings, QWidget* parent = nullptr);

    // What the controls show, as OK stores it. With no port option chosen (a
    // stored COM outside 1 to 4) COM keeps the stored number.
    PortKeys portKeys() const;

    // Where the dialog's messages go; a message box unless replaced (tests).
    void setMessageHandler(MessageHandler handler);
    // The ports offered; the constructor offers presentSerialPorts().
    void setPorts(const QList<SerialPortEntry>& ports);

    QRadioButton* comOption(int index) const { return m_opt1.at(index); } // 0 to 3: COM1 to COM4
    QComboBox* cmbRate() const { return m_cmbRate; }
    QComboBox* cmbParity() const { return m_cmbParity; }
    QComboBox* cmbDataBit() const { return m_cmbDataBit; }
    QComboBox* cmbStopBit() const { return m_cmbStopBit; }
    QComboBox* cmbDevice() const { return m_cmbDevice; }
    QTreeWidget* lstPorts() const { return m_lstPorts; }
    QCheckBox* chkReconnect() const { return m_chkReconnect; }
    QCheckBox* chkDTR() const { return m_chkDTR; }
    QCheckBox* chkRTS() const { return m_chkRTS; }
    QPushButton* btnOK() const { return m_btnOK; }
    QPushButton* btnCancel() const { return m_btnCancel; }

  private:
    void load();
    // Stores and closes; a failed write is reported and the dialog stays open.
    void okClicked();
    // The empty device field stands for the chosen port's device; its hint
    // says which.
    void showDefaultDevice();
    void portPicked(const QTreeWidgetItem* item);

    IniFile m_ini;
    std::int32_t m_storedCom = 1;
    MessageHandler m_message;

    QGroupBox* m_optgrpCom = nullptr; // frame of the COM choices
    QButtonGroup* m_comGroup = nullptr;
    std::array<QRadioButton*, 4> m_opt1{}; // COM1 to COM4
    QComboBox* m_cmbRate = nullptr;
    QComboBox* m_cmbParity = nullptr;
    QComboBox* m_cmbDataBit = nullptr;
    QComboBox* m_cmbStopBit = nullptr;
    QComboBox* m_cmbDevice = nullptr;
    QTreeWidget* m_lstPorts = nullptr;
    QLabel* m_noPorts = nullptr;
    QCheckBox* m_chkReconnect = nullptr;
    QCheckBox* m_chkDTR = nullptr;
    QCheckBox* m_chkRTS = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

} // namespace zrm
