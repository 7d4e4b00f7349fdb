#pragma once

#include <QDialog>
#include <QString>

#include <string>

class QLabel;
class QPixmap;
class QPushButton;

namespace zrm {

// The year of this release, shown in the About box beside the version.
inline constexpr int kReleaseYear = 2026;

// The fixed line of the About box: "Version <version> — <year>", or only the
// year when the version is unknown.
QString aboutVersionLine(const QString& version);

// frmAbout: logo, product name, version line and the two texts of the
// branding file, read afresh each time the box is created. Shift+Ctrl+Alt+F10
// on the OK button opens the vendor dialog that writes the branding file.
class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    // programFolder holds ZRM.inf; logo is logo.gif of that folder (a null
    // pixmap leaves the box empty). The version defaults to the
    // application's version.
    AboutDialog(const std::string& programFolder, const QPixmap& logo, QWidget* parent = nullptr,
                const QString& version = QString());

    QLabel* picLogo() const { return m_picLogo; }
    QLabel* label3() const { return m_label3; }
    QLabel* label1() const { return m_label1; }
    QLabel* lblCompany() const { return m_lblCompany; }
    QLabel* lblWeb() const { return m_lblWeb; }
    QPushButton* command1() const { return m_command1; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Shows the vendor dialog modally. Virtual so that tests can see the
    // key reach it without a nested event loop.
    virtual void openVendorDialog();

  private:
    void loadBranding();

    std::string m_programFolder;
    QLabel* m_picLogo = nullptr;
    QLabel* m_label3 = nullptr; // product name
    QLabel* m_label1 = nullptr; // version line
    QLabel* m_lblCompany = nullptr;
    QLabel* m_lblWeb = nullptr;
    QPushButton* m_command1 = nullptr; // OK; Shift+Ctrl+Alt+F10 on it opens the vendor dialog
};

} // namespace zrm
