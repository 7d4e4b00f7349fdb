#pragma once

#include "base/colorsettings.h"
#include "base/inifile.h"
#include "dialogs/colorrows.h"
#include "views/messagebox.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace zrm {

struct Settings;

// frmColor ("Change Color"): the nineteen colours of the windows, each shown
// as a swatch with a "Change..." button. OK hands the colours to the windows
// (colorsAccepted) and then writes the nineteen colour keys; Cancel discards
// them.
class ColorDialog : public QDialog {
    Q_OBJECT

  public:
    // The colour chosen in a colour picker opened at initial; nothing when the
    // picker was cancelled.
    using ColorPicker = std::function<std::optional<QColor>(const QColor& initial)>;

    // settings names the settings file. current are the colours in use
    // (MainWindow::colors()); the time boxes' row shows their chosen colour
    // also while "Continue" is off and the boxes are greyed.
    ColorDialog(const Settings& settings, const ColorSettings& current, QWidget* parent = nullptr);

    // Replaces the colour picker (tests); a QColorDialog unless replaced.
    void setColorPicker(ColorPicker picker);
    // Where the dialog's messages go; a message box unless replaced (tests).
    void setMessageHandler(MessageHandler handler);

    // The swatches' colours, by slot. After OK these are the colours applied
    // and stored, timeBackText with them.
    const ColorSettings& colors() const { return m_colors; }

    // Row k as kColorRows numbers them (0 to 18).
    QLabel* swatch(int row) const { return m_lblBF.at(static_cast<std::size_t>(row)); }
    QPushButton* changeButton(int row) const {
        return m_btnColor.at(static_cast<std::size_t>(row));
    }
    QPushButton* btnOK() const { return m_btnOK; }
    QPushButton* btnCancel() const { return m_btnCancel; }

  signals:
    // OK: the windows, hidden ones too, take these colours. Emitted before the
    // keys are written.
    void colorsAccepted(const ColorSettings& colors);

  private:
    void changeClicked(int row);
    void okClicked();
    void paintSwatch(int row);
    ColorValue& rowValue(int row);

    IniFile m_ini;
    ColorSettings m_colors;
    ColorPicker m_picker;
    MessageHandler m_message;

    std::array<QLabel*, kColorRowCount> m_lblBackFrame{}; // row captions
    std::array<QLabel*, kColorRowCount> m_lblBF{};        // colour swatches
    std::array<QPushButton*, kColorRowCount> m_btnColor{};
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

} // namespace zrm
