#pragma once

#include <QDialog>
#include <QString>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zrm {

// Our own texts, which the vendor dialog offers before anyone edits them.
inline constexpr const char* kVendorCompanyName = "ZRM Bench Tools";
inline constexpr const char* kVendorWebAddress = "https://zrm.example.org";

// frmCompany: writes the company name and web address into ZRM.inf. Reached
// only from the About box. The running program keeps the texts it read at
// start-up; the file takes effect at the next start.
class CompanyDialog : public QDialog {
    Q_OBJECT

  public:
    CompanyDialog(const std::string& programFolder, QWidget* parent = nullptr);

    QLineEdit* text1() const { return m_text1; }
    QLineEdit* text2() const { return m_text2; }
    QPushButton* btnOK() const { return m_btnOK; }
    QPushButton* btnCancel() const { return m_btnCancel; }

  private:
    // Writes the file and closes; a failed write is reported and the dialog
    // stays open, so the texts are not lost.
    void okClicked();

    std::string m_programFolder;
    QLabel* m_label1 = nullptr;   // prompt for the company name
    QLabel* m_label2 = nullptr;   // prompt for the web address
    QLineEdit* m_text1 = nullptr; // company name
    QLineEdit* m_text2 = nullptr; // web address
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

} // namespace zrm
