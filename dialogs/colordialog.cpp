/*
 * Lets the user edit a private copy of the colour settings, one row per entry of kColorRows. A
 * row's caption, swatch and button share one index, which rowValue() translates to a colour slot.
 * Change runs the picker, stores the result in the copy and repaints the swatch. OK emits the copy
 * and writes it to the settings file; Cancel emits nothing, so the caller's colours stay as they
 * were.
 */
#include "dialogs/colordialog.h"
#include "dialogs/dialogbuttons.h"

#include "meter/meterstate.h"
#include "views/canvas.h"
#include "views/messagebox.h"
#include "views/qtcolor.h"

#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zrm {
namespace {

constexpr int kSwatchWidthTwips = 615;
constexpr int kSwatchHeightTwips = 255;
// At 96 dots per inch, with 15 twips to a pixel, a swatch is 41 by 17 pixels and a separator 2
// pixels high.
constexpr int kSeparatorHeightTwips = 30;
// Rows from here on edit the list grid and sit in its frame.
constexpr std::size_t kFirstGridRow = 10;

} // namespace

ColorDialog::ColorDialog(const Settings& settings, const ColorSettings& current, QWidget* parent)
    : QDialog(parent), m_ini(settings), m_colors(current), m_message(messageBoxHandler(this)) {
    setObjectName(QStringLiteral("frmColor"));
    setWindowTitle(QStringLiteral("Change Color"));
    // QColorDialog reports a cancel as an invalid colour, which is turned into an empty optional
    // here. The picker is a member so that setColorPicker() can replace the dialog.
    m_picker = [this](const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, this);
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
    const double ppt = Canvas::pixelsPerTwip(*this);

    auto* frame2 = new QGroupBox(QStringLiteral("List Grid Colors"), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    for (std::size_t k = 0; k < kColorRowCount; ++k) {
        const int row = static_cast<int>(k);
        // Widgets of rows 10 and up are children of the frame, because the frame's own layout
        // places them; the others belong to the dialog.
        QWidget* owner = k >= kFirstGridRow ? static_cast<QWidget*>(frame2) : this;
        const std::string_view caption = kColorRows[k].caption;
        m_lblBackFrame[k] = new QLabel(
            QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size())), owner);
        m_lblBackFrame[k]->setObjectName(QStringLiteral("lblBackFrame_%1").arg(row));
        m_lblBF[k] = new QLabel(owner);
        m_lblBF[k]->setObjectName(QStringLiteral("lblBF_%1").arg(row));
        m_lblBF[k]->setFrameShape(QFrame::Box);
        // Without this a label does not paint its Window colour, and the colour set by
        // paintSwatch() would not show.
        m_lblBF[k]->setAutoFillBackground(true);
        m_lblBF[k]->setFixedSize(twipsToPixels(kSwatchWidthTwips, ppt),
                                 twipsToPixels(kSwatchHeightTwips, ppt));
        m_btnColor[k] = new QPushButton(QStringLiteral("Change..."), owner);
        m_btnColor[k]->setObjectName(QStringLiteral("btnColor_%1").arg(row));
        // Push buttons in a dialog are auto-default, so Enter on a focused one would open its
        // colour picker. Switched off, Enter is left to the dialog's default button.
        m_btnColor[k]->setAutoDefault(false);
        // The row is captured by value, since the loop variable is gone by the time of a click.
        connect(m_btnColor[k], &QPushButton::clicked, this, [this, row] { changeClicked(row); });
        paintSwatch(row);
    }
    auto addRow = [this](QGridLayout* grid, int gridRow, int k) {
        const auto index = static_cast<std::size_t>(k);
        grid->addWidget(m_lblBackFrame[index], gridRow, 0);
        grid->addWidget(m_lblBF[index], gridRow, 1);
        grid->addWidget(m_btnColor[index], gridRow, 2);
    };

    auto* left = new QGridLayout;
    // Counts separators as well as colour rows, so it drifts away from the row index. Groups of
    // three and two rows fill grid rows 0 to 2, a separator row 3, and rows 4 and 5.
    int gridRow = 0;
    for (std::size_t group = 0; group < kColorLeftGroups.size(); ++group) {
        if (group > 0) {
            auto* separator = new QFrame(this);
            separator->setObjectName(QStringLiteral("Frame1_%1").arg(group - 1));
            separator->setFrameShape(QFrame::HLine);
            separator->setFrameShadow(QFrame::Sunken);
            separator->setFixedHeight(twipsToPixels(kSeparatorHeightTwips, ppt));
            left->addWidget(separator, gridRow++, 0, 1, 3);
        }
        for (const int k : kColorLeftGroups[group]) {
            // A negative entry stands for no row: it is skipped and takes up no grid row.
            if (k >= 0)
                addRow(left, gridRow++, k);
        }
    }
    // The empty row below the last one takes all spare height, so the rows stay together at the
    // top when the other column is taller.
    left->setRowStretch(gridRow, 1);

    auto* right = new QGridLayout(frame2);
    // The frame's grid starts again at zero: colour row 10 sits in grid row 0.
    for (std::size_t k = kFirstGridRow; k < kColorRowCount; ++k)
        addRow(right, static_cast<int>(k - kFirstGridRow), static_cast<int>(k));
    right->setRowStretch(static_cast<int>(kColorRowCount - kFirstGridRow), 1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addSpacing(twipsToPixels(240, ppt));
    columns->addWidget(frame2);

    const OkCancel buttonPair = makeOkCancel(this);
    m_btnOK = buttonPair.ok;
    m_btnCancel = buttonPair.cancel;
    connect(m_btnOK, &QPushButton::clicked, this, &ColorDialog::okClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addSpacing(twipsToPixels(120, ppt));
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ColorDialog::setColorPicker(ColorPicker picker) {
    // changeClicked() calls the picker without testing it, so it must be callable.
    m_picker = std::move(picker);
}

void ColorDialog::setMessageHandler(MessageHandler handler) {
    // Replaces the message box used for a failed write. okClicked() calls it untested, so it must
    // be callable too.
    m_message = std::move(handler);
}

// Looks up the row's slot and returns a reference into m_colors, so assigning to the result
// changes the edited copy. A row outside the table makes at() throw.
ColorValue& ColorDialog::rowValue(int row) {
    return m_colors
        .values[static_cast<std::size_t>(kColorRows.at(static_cast<std::size_t>(row)).slot)];
}

void ColorDialog::paintSwatch(int row) {
    QLabel* label = m_lblBF[static_cast<std::size_t>(row)];
    QPalette palette = label->palette();
    // The colour is resolved against the dialog's palette, not the label's, whose Window entry
    // already holds the previous swatch colour. The local copy takes effect only through
    // setPalette().
    palette.setColor(QPalette::Window, toQColor(rowValue(row), this->palette()));
    label->setPalette(palette);
}

void ColorDialog::changeClicked(int row) {
    // A cancelled picker leaves the swatch as it was.
    const std::optional<QColor> chosen = m_picker(toQColor(rowValue(row), palette()));
    // An invalid colour counts as a cancel too, since a replaced picker may return one inside the
    // optional.
    if (!chosen || !chosen->isValid())
        return;
    rowValue(row) = fromQColor(*chosen);
    paintSwatch(row);
}

void ColorDialog::okClicked() {
    // The time boxes take this text whenever they are enabled; the greyed
    // look while "Continue" is off is theirs, not a choice to store.
    m_colors.timeBackText = colorText(m_colors[ColorSlot::TimeBack]);
    // Emitted before the write, so listeners get the new colours even when the file cannot be
    // written. A failed write is reported but does not keep the dialog open.
    emit colorsAccepted(m_colors);
    const std::string failure = writeColorSettings(m_ini, m_colors);
    if (!failure.empty())
        m_message(QStringLiteral("Cannot write %1: %2")
                      .arg(QString::fromStdString(m_ini.path()), QString::fromStdString(failure)));
    accept();
}

} // namespace zrm
