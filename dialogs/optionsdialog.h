#pragma once

#include "base/startup.h"
#include "dialogs/optionsrules.h"
#include "views/messagebox.h"

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zrm {

struct MeterState;

// frmOption: range limits and limit units of the seven quantities, the two
// conversion options and the readings per log file. Opens with the values of
// the settings; OK checks the limits, then keeps the settings and the
// settings file in step and brings the current reading's unit, the buffered
// samples and the graph zoom in line (applyOptions).
class OptionsDialog : public QDialog {
    Q_OBJECT

  public:
    OptionsDialog(MeterState& state, QWidget* parent = nullptr);

    // Height in twips of the graph's drawing area, to which OK fits the
    // vertical zoom; kGraphPictureHeight until set.
    void setGraphHeight(std::int32_t twips) { m_graphHeight = twips; }

    // Where the dialog's messages go; a message box unless replaced (tests).
    void setMessageHandler(MessageHandler handler);

    // What the controls hold now.
    OptionsForm form() const;

    // element 0 is the "Low:" box, 1 the "High:" box.
    QLineEdit* limitBox(Quantity quantity, int element) const;
    // The unit options of a quantity, by element; empty for none.
    const std::vector<QRadioButton*>& unitOptions(Quantity quantity) const;
    QLineEdit* txtFileSize() const { return m_txtFileSize; }
    QCheckBox* chkTemp() const { return m_chkTemp; }
    QCheckBox* chkFreq() const { return m_chkFreq; }
    QPushButton* btnOK() const { return m_btnOK; }
    QPushButton* btnCancel() const { return m_btnCancel; }

  signals:
    // A successful OK changed limits, units or samples: the analog meter and
    // the graph must be drawn again. Emitted before the dialog closes.
    void redrawRequested();

  private:
    QGroupBox* buildFrame(Quantity quantity);
    void load();
    void okClicked();

    MeterState& m_state;
    std::int32_t m_graphHeight;
    MessageHandler m_message;

    std::array<std::array<QLineEdit*, 2>, kQuantityCount> m_limitBoxes{};
    std::array<std::vector<QRadioButton*>, kQuantityCount> m_unitOptions;
    QLineEdit* m_txtFileSize = nullptr;
    QCheckBox* m_chkTemp = nullptr;
    QCheckBox* m_chkFreq = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

} // namespace zrm
