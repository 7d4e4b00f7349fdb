/*
 * Builds a small form prefilled with the vendor texts and, on OK, passes both texts to
 * writeBrandingFile for ZRM.inf in the program folder. The constructor creates and connects the
 * controls. okClicked reads them back and accepts the dialog only after the file was written.
 */
#include "dialogs/companydialog.h"
#include "dialogs/dialogbuttons.h"

#include "files/branding.h"
#include "views/canvas.h"
#include "views/messagebox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace zrm {

namespace {

// In twips, 1440 to the inch: 5400 are 3.75 inches, or 360 pixels at 96 dpi.
constexpr double kTextWidthTwips = 5400;

} // namespace

CompanyDialog::CompanyDialog(const std::string& programFolder, QWidget* parent)
    : QDialog(parent), m_programFolder(programFolder) {
    setObjectName(QStringLiteral("frmCompany"));
    setWindowTitle(QStringLiteral("Input company name"));
    const double ppt = Canvas::pixelsPerTwip(*this);

    m_label1 = new QLabel(QStringLiteral("Please Input Your Company Name :"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_text1 = new QLineEdit(QString::fromUtf8(kVendorCompanyName), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_label2 = new QLabel(QStringLiteral("Web Sites:"), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_text2 = new QLineEdit(QString::fromUtf8(kVendorWebAddress), this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    for (QLineEdit* text : {m_text1, m_text2}) {
        // A field stores 256 code units, as many as a QString holds in 256
        // characters; stopping the typing there shows the user the cut.
        text->setMaxLength(static_cast<int>(kBrandingFieldUnits));
        text->setMinimumWidth(twipsToPixels(kTextWidthTwips, ppt));
    }
    m_label1->setBuddy(m_text1);
    m_label2->setBuddy(m_text2);

    const OkCancel buttonPair = makeOkCancel(this);
    m_btnOK = buttonPair.ok;
    m_btnCancel = buttonPair.cancel;
    // OK goes to okClicked and not straight to accept, because the write may fail. Cancel was
    // already connected by makeOkCancel.
    connect(m_btnOK, &QPushButton::clicked, this, &CompanyDialog::okClicked);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_text1);
    layout->addSpacing(twipsToPixels(120, ppt));
    layout->addWidget(m_label2);
    layout->addWidget(m_text2);
    layout->addSpacing(twipsToPixels(120, ppt));
    layout->addLayout(buttons);
    // Ties the dialog to the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CompanyDialog::okClicked() {
    const std::filesystem::path file = std::filesystem::path(m_programFolder) / "ZRM.inf";
    // toStdString gives UTF-8, matching the fromUtf8 used to fill the boxes. An empty result means
    // success.
    const std::string failure =
        writeBrandingFile(file, m_text1->text().toStdString(), m_text2->text().toStdString());
    if (!failure.empty()) {
        showMessage(
            this, QStringLiteral("Cannot write %1: %2")
                      .arg(QString::fromStdString(file.string()), QString::fromStdString(failure)));
        return;
    }
    accept();
}

} // namespace zrm
