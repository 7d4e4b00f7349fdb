/*
 * Builds the serial port dialog, fills it from the settings file and writes what it shows back on
 * OK. The constructor creates the controls, then setPorts fills the two port lists and load puts
 * the stored values over them, in that order. The list and the COM options both act on the device
 * field: one puts a path there, the other empties it so that its placeholder names the default
 * device. portKeys gathers the controls into one PortKeys, which okClicked hands to writePortKeys
 * before it accepts the dialog.
 */
#include "dialogs/portdialog.h"
#include "dialogs/dialogbuttons.h"

#include "base/settingskeys.h"
#include "meter/meterstate.h"
#include "views/messagebox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

namespace zrm {
namespace {

// An editable selector holding choices in the given order. The length limit
// keeps a typed value within what the settings file reads back (capacity
// minus the terminating zero).
QComboBox* selector(QWidget* parent, const char* name, std::span<const std::string_view> choices,
                    std::size_t capacity) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    // Comes before the length limit below, since a combo box has no line edit until it is
    // editable. NoInsert keeps Enter on a typed value from adding it to the list.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string_view choice : choices)
        combo->addItem(QString::fromUtf8(choice.data(), static_cast<qsizetype>(choice.size())));
    combo->lineEdit()->setMaxLength(static_cast<int>(capacity - 1));
    return combo;
}

// Shows a value: an entry of the list becomes the selected entry, anything
// else stands as typed.
void showValue(QComboBox* combo, const std::string& value) {
    const QString text = QString::fromStdString(value);
    const int index = combo->findText(text, Qt::MatchExactly);
    // Selecting by index keeps the current row of the drop-down in step with the text; setEditText
    // changes the text alone and leaves the index where it was.
    if (index >= 0)
        combo->setCurrentIndex(index);
    else
        combo->setEditText(text);
}

// For an editable box currentText is the content of its line edit, so a value typed without
// pressing Enter counts too.
std::string shownText(const QComboBox* combo) {
    return combo->currentText().toStdString();
}

} // namespace

PortDialog::PortDialog(const Settings& settings, QWidget* parent)
    : QDialog(parent), m_ini(settings), m_message(messageBoxHandler(this)) {
    setObjectName(QStringLiteral("frmComPort"));
    setWindowTitle(QStringLiteral("Set COM port"));

    m_optgrpCom = new QGroupBox(QStringLiteral("Select Com Port"), this);
    m_optgrpCom->setObjectName(QStringLiteral("optgrpCom"));
    m_comGroup = new QButtonGroup(this);
    auto* comLayout = new QVBoxLayout(m_optgrpCom);
    // The loop index is also the button's id in the group. portKeys and showDefaultDevice add 1 to
    // get the COM number back: id 2 is COM3.
    for (int i = 0; i < 4; ++i) {
        m_opt1[i] = new QRadioButton(QStringLiteral("COM%1").arg(i + 1), m_optgrpCom);
        m_opt1[i]->setObjectName(QStringLiteral("Opt1_%1").arg(i));
        m_comGroup->addButton(m_opt1[i], i);
        comLayout->addWidget(m_opt1[i]);
    }
    // Toggles come from setChecked as well as from clicks, and from the option switched off as
    // well as the one switched on. The handler reads the group's state afresh, so repeats change
    // nothing. It uses m_cmbDevice, so no option may be checked before that box is created.
    connect(m_comGroup, &QButtonGroup::idToggled, this, [this] { showDefaultDevice(); });
    // A chosen COM port means its own device; a Device left standing would
    // silently overrule it.
    connect(m_comGroup, &QButtonGroup::idClicked, this, [this] { m_cmbDevice->setEditText({}); });

    m_cmbRate = selector(this, "cmbRate", kBaudChoices, settingcapacity::Baud);
    m_cmbParity = selector(this, "cmbParity", kParityChoices, settingcapacity::Parity);
    m_cmbDataBit = selector(this, "cmbDataBit", kDataBitChoices, settingcapacity::DataBit);
    m_cmbStopBit = selector(this, "cmbStopBit", kStopBitChoices, settingcapacity::StopBit);

    // Pseudo-terminals and adapters the system does not list are typed in.
    m_cmbDevice = new QComboBox(this);
    m_cmbDevice->setObjectName(QStringLiteral("cmbDevice"));
    m_cmbDevice->setEditable(true);
    m_cmbDevice->setInsertPolicy(QComboBox::NoInsert);
    m_cmbDevice->lineEdit()->setMaxLength(static_cast<int>(settingcapacity::Device - 1));
    m_cmbDevice->setMinimumContentsLength(24);
    m_cmbDevice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    m_lstPorts = new QTreeWidget(this);
    m_lstPorts->setObjectName(QStringLiteral("lstPorts"));
    m_lstPorts->setHeaderLabels({QStringLiteral("Port"), QStringLiteral("Description"),
                                 QStringLiteral("Maker"), QStringLiteral("Serial number")});
    m_lstPorts->setRootIsDecorated(false);
    m_lstPorts->setUniformRowHeights(true);
    // The list is sized in characters and text lines of its own font, so it grows with the font.
    const int charWidth = m_lstPorts->fontMetrics().averageCharWidth();
    m_lstPorts->setFixedHeight(m_lstPorts->fontMetrics().height() * 6);
    m_lstPorts->setMinimumWidth(charWidth * 76);
    m_lstPorts->header()->setStretchLastSection(true);
    // Room for "/dev/ttyUSB10", an adapter's name and its maker; longer
    // texts are cut and shown whole in their tool tip.
    const int columnChars[] = {15, 26, 16};
    // These widths take 57 of the 76 characters; the last column, the serial number, stretches
    // over what is left, about 19.
    for (int column = 0; column < 3; ++column)
        m_lstPorts->setColumnWidth(column, charWidth * columnChars[column]);
    // A mouse click and an activation from the keyboard both pick the port. Where one gesture
    // raises both signals, portPicked sets the same text twice.
    connect(m_lstPorts, &QTreeWidget::itemClicked, this, &PortDialog::portPicked);
    connect(m_lstPorts, &QTreeWidget::itemActivated, this, &PortDialog::portPicked);
    m_noPorts = new QLabel(QStringLiteral("No serial ports found; type the device above."), this);
    m_noPorts->setObjectName(QStringLiteral("lblNoPorts"));

    m_chkReconnect = new QCheckBox(QStringLiteral("&Reconnect when the meter is unplugged"), this);
    m_chkReconnect->setObjectName(QStringLiteral("chkReconnect"));
    m_chkDTR = new QCheckBox(QStringLiteral("&DTR on"), this);
    m_chkDTR->setObjectName(QStringLiteral("chkDTR"));
    m_chkRTS = new QCheckBox(QStringLiteral("RT&S on"), this);
    m_chkRTS->setObjectName(QStringLiteral("chkRTS"));
    const QString linesTip = QStringLiteral("Many meter cables draw their power from these lines.");
    m_chkDTR->setToolTip(linesTip);
    m_chkRTS->setToolTip(linesTip);

    auto* lines = new QGridLayout;
    const std::pair<const char*, QComboBox*> rows[] = {
        {"BaudRate:", m_cmbRate},
        {"ParityTest:", m_cmbParity},
        {"DataBit:", m_cmbDataBit},
        {"StopBit:", m_cmbStopBit},
    };
    int row = 0;
    for (const auto& [caption, combo] : rows) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        label->setBuddy(combo);
        lines->addWidget(label, row, 0);
        lines->addWidget(combo, row, 1);
        ++row;
    }
    // row is now 4, one past the last selector, so this empty row takes the spare height and the
    // selectors stay together at the top.
    lines->setRowStretch(row, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(m_optgrpCom);
    top->addSpacing(12);
    top->addLayout(lines, 1);

    auto* deviceRow = new QHBoxLayout;
    auto* deviceLabel = new QLabel(QStringLiteral("Device:"), this);
    deviceLabel->setBuddy(m_cmbDevice);
    deviceRow->addWidget(deviceLabel);
    deviceRow->addWidget(m_cmbDevice, 1);

    auto* linesRow = new QHBoxLayout;
    linesRow->addWidget(new QLabel(QStringLiteral("Modem lines:"), this));
    linesRow->addWidget(m_chkDTR);
    linesRow->addWidget(m_chkRTS);
    linesRow->addStretch();

    const OkCancel buttonPair = makeOkCancel(this);
    m_btnOK = buttonPair.ok;
    m_btnCancel = buttonPair.cancel;
    connect(m_btnOK, &QPushButton::clicked, this, &PortDialog::okClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(deviceRow);
    layout->addWidget(new QLabel(QStringLiteral("Serial ports found:"), this));
    layout->addWidget(m_lstPorts);
    layout->addWidget(m_noPorts);
    layout->addSpacing(6);
    layout->addWidget(m_chkReconnect);
    layout->addLayout(linesRow);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The dialog keeps to its size hint: it cannot be resized by hand, and it adapts when setPorts
    // swaps the list for the label.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The ports come first so that load can find a stored device among the entries and select it;
    // one that is not present appears as typed text.
    setPorts(presentSerialPorts());
    load();
}

// Checking an option from code raises idToggled but not idClicked, so the handler that empties the
// device field does not run and the stored Device survives.
void PortDialog::load() {
    const PortKeys stored = readPortKeys(m_ini);
    // Set before the hint is built, because showDefaultDevice falls back on it when no option is
    // checked.
    m_storedCom = stored.COM;
    // A number outside 1 to 4 leaves every option clear.
    if (stored.COM >= 1 && stored.COM <= 4)
        m_opt1[static_cast<std::size_t>(stored.COM - 1)]->setChecked(true);
    showValue(m_cmbRate, stored.Baud);
    showValue(m_cmbParity, stored.Parity);
    showValue(m_cmbDataBit, stored.DataBit);
    showValue(m_cmbStopBit, stored.StopBit);
    showValue(m_cmbDevice, stored.Device);
    // Needed when no option was checked above, as no toggle then sets the hint. A stored COM of 7
    // gives "default: /dev/ttyS6".
    showDefaultDevice();
    m_chkReconnect->setChecked(stored.Reconnect);
    m_chkDTR->setChecked(stored.DTR);
    m_chkRTS->setChecked(stored.RTS);
}

void PortDialog::setPorts(const QList<SerialPortEntry>& ports) {
    // Clearing the box empties its text, and the first entry added becomes the current one. The
    // text is therefore saved here and put back after the loop.
    const QString shown = m_cmbDevice->currentText();
    m_cmbDevice->clear();
    m_lstPorts->clear();
    for (const SerialPortEntry& port : ports) {
        m_cmbDevice->addItem(port.path);
        auto* item = new QTreeWidgetItem(
            m_lstPorts, {port.device, port.description, port.manufacturer, port.serialNumber});
        // Column 0 shows port.device, while the path to store travels with the row as user data,
        // where portPicked reads it.
        item->setData(0, Qt::UserRole, port.path);
        item->setToolTip(0, port.path);
        for (int column = 1; column < 4; ++column)
            item->setToolTip(column, item->text(column));
    }
    m_cmbDevice->setEditText(shown);
    m_lstPorts->setVisible(!ports.isEmpty());
    m_noPorts->setVisible(ports.isEmpty());
}

// The COM option stays checked; a device that is not blank takes precedence over it in
// portDevicePath.
void PortDialog::portPicked(const QTreeWidgetItem* item) {
    m_cmbDevice->setEditText(item->data(0, Qt::UserRole).toString());
}

PortKeys PortDialog::portKeys() const {
    PortKeys port;
    // checkedId gives -1 when no option is checked, and the stored number is then passed on
    // unchanged. With the second option checked the id is 1 and COM becomes 2.
    const int chosen = m_comGroup->checkedId();
    port.COM = chosen >= 0 ? chosen + 1 : m_storedCom;
    port.Baud = shownText(m_cmbRate);
    port.Parity = shownText(m_cmbParity);
    port.DataBit = shownText(m_cmbDataBit);
    port.StopBit = shownText(m_cmbStopBit);
    port.Device = shownText(m_cmbDevice);
    port.Reconnect = m_chkReconnect->isChecked();
    port.DTR = m_chkDTR->isChecked();
    port.RTS = m_chkRTS->isChecked();
    return port;
}

void PortDialog::setMessageHandler(MessageHandler handler) {
    m_message = std::move(handler);
}

void PortDialog::okClicked() {
    const std::string failure = writePortKeys(m_ini, portKeys());
    if (!failure.empty()) {
        m_message(QStringLiteral("Cannot write %1: %2")
                      .arg(QString::fromStdString(m_ini.path()), QString::fromStdString(failure)));
        return;
    }
    accept();
}

// Qt shows a placeholder just while the field is empty, so the hint gives way to a typed or picked
// device. With COM2 chosen it reads "default: /dev/ttyS1"; a COM number below 1 has no path and
// leaves it blank.
void PortDialog::showDefaultDevice() {
    const int chosen = m_comGroup->checkedId();
    const std::string device = comDevicePath(chosen >= 0 ? chosen + 1 : m_storedCom);
    m_cmbDevice->lineEdit()->setPlaceholderText(
        device.empty() ? QString()
                       : QStringLiteral("default: %1").arg(QString::fromStdString(device)));
}

} // namespace zrm
