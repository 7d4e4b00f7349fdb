/*
 * Builds the About box as a fixed-size dialog and fills its two company labels from ZRM.inf. The
 * constructor creates the widgets, arranges them and only then calls loadBranding(), so the labels
 * exist before they get their text. An event filter on the OK button catches one key chord and
 * opens the vendor dialog through a virtual method.
 */
#include "dialogs/aboutdialog.h"

#include "dialogs/companydialog.h"
#include "files/branding.h"
#include "views/canvas.h"

#include <QCoreApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace zrm {

namespace {

// The logo box of the analog meter, so the same picture fits both.
constexpr double kLogoWidthTwips = 2490;
// A twip is 1/1440 inch, so at 96 dots per inch 15 twips make a pixel: the logo box is 166 by 62
// pixels and the text limit below 400.
constexpr double kLogoHeightTwips = 930;
// Widest the two branding labels grow before a 256-character text wraps.
constexpr double kTextMaxWidthTwips = 6000;

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Branding texts are the user's: a "<" must not turn them into markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QString aboutVersionLine(const QString& version) {
    if (version.isEmpty())
        return QStringLiteral("Release %1").arg(kReleaseYear);
    // Version "1.2" gives "Version 1.2", a dash and the year; an empty version gives "Release
    // 2026".
    return QStringLiteral("Version %1 \u2014 %2").arg(version).arg(kReleaseYear);
}

AboutDialog::AboutDialog(const std::string& programFolder, const QPixmap& logo, QWidget* parent,
                         const QString& version)
    : QDialog(parent), m_programFolder(programFolder) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    const double ppt = Canvas::pixelsPerTwip(*this);

    m_picLogo = new QLabel(this);
    m_picLogo->setObjectName(QStringLiteral("picLogo"));
    m_picLogo->setFixedSize(twipsToPixels(kLogoWidthTwips, ppt),
                            twipsToPixels(kLogoHeightTwips, ppt));
    // The picture is stretched to fill the fixed box whatever its own size, without keeping its
    // proportions.
    m_picLogo->setScaledContents(true);
    m_picLogo->setPixmap(logo);

    m_label3 = plainLabel(QStringLiteral("ZRM"), this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    QFont productFont(QStringLiteral("Liberation Sans"), 18, QFont::Bold);
    m_label3->setFont(productFont);

    // The application's version may be empty too; the line then falls back to the release year
    // alone.
    const QString shownVersion =
        version.isEmpty() ? QCoreApplication::applicationVersion() : version;
    m_label1 = plainLabel(aboutVersionLine(shownVersion), this);
    m_label1->setObjectName(QStringLiteral("Label1"));

    m_lblCompany = plainLabel(QString(), this);
    m_lblCompany->setObjectName(QStringLiteral("lblCompany"));
    m_lblWeb = plainLabel(QString(), this);
    m_lblWeb->setObjectName(QStringLiteral("lblWeb"));
    // Both settings are needed: the width limit stops a long text from stretching the dialog, and
    // word wrap lets the rest continue on further lines.
    for (QLabel* label : {m_lblCompany, m_lblWeb}) {
        label->setWordWrap(true);
        label->setMaximumWidth(twipsToPixels(kTextMaxWidthTwips, ppt));
    }

    m_command1 = new QPushButton(QStringLiteral("&OK"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setDefault(true);
    // Key presses go to the widget with the focus, so the filter sits on the button and sees them
    // before the button handles them.
    m_command1->installEventFilter(this);
    connect(m_command1, &QPushButton::clicked, this, &QDialog::accept);

    auto* product = new QVBoxLayout;
    product->addStretch();
    product->addWidget(m_label3);
    product->addWidget(m_label1);
    product->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(m_picLogo);
    top->addSpacing(twipsToPixels(240, ppt));
    top->addLayout(product);
    top->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_command1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(twipsToPixels(120, ppt));
    layout->addWidget(m_lblCompany);
    layout->addWidget(m_lblWeb);
    layout->addSpacing(twipsToPixels(120, ppt));
    layout->addLayout(buttons);
    // The layout holds the dialog at its size hint, so it still adapts when loadBranding() sets
    // longer texts afterwards, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    loadBranding();
    // With the focus on OK, the key chord works as soon as the box opens, without a click or Tab
    // first.
    m_command1->setFocus();
}

void AboutDialog::loadBranding() {
    // The box shows what the file holds now, even when it has changed or gone
    // since start-up; the magic is not checked here.
    const Branding texts = readBrandingForAbout(std::filesystem::path(m_programFolder) / "ZRM.inf");
    // Each field is cut at its first NUL, so whatever follows in the record does not reach the
    // label.
    m_lblCompany->setText(QString::fromStdString(textBeforeNul(texts.CompanyName)));
    m_lblWeb->setText(QString::fromStdString(textBeforeNul(texts.WebAddress)));
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_command1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        constexpr Qt::KeyboardModifiers needed =
            Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        // The mask requires all three modifiers but tolerates others, such as the keypad flag.
        // Shift+F10 alone does not match and goes on to normal handling.
        if (key->key() == Qt::Key_F10 && (key->modifiers() & needed) == needed) {
            openVendorDialog();
            // Returning true consumes the key, so the button does not see it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::openVendorDialog() {
    CompanyDialog dialog(m_programFolder, this);
    // exec() returns when the vendor dialog closes. The labels are not reloaded after it, so
    // changed texts appear the next time an About box is created.
    dialog.exec();
}

} // namespace zrm
