/*
 * Runs a small dialog that reads a positive number from a text box into the Graph it was given.
 * Key presses in the box pass through eventFilter and keyAction before the box sees them, while
 * text arriving another way, such as by a drop, is cleaned afterwards in textEdited. Enter and the
 * OK button both end in okClicked, where leadingNumber turns the text into the value. The Graph is
 * held by reference and must outlive the dialog.
 */
#include "views/scaledialog.h"

#include "views/canvas.h"
#include "views/twiplayout.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <charconv>
#include <cmath>
#include <string>

namespace zrm {

namespace {

constexpr int kClientWidth = 2895;
constexpr int kClientHeight = 1095;
constexpr TwipRect kLabel1{120, 150, 1335, 255};
constexpr TwipRect kTxtX{1455, 120, 1320, 285};
constexpr TwipRect kBtnOK{1455, 585, 1320, 375};
constexpr TwipRect kBtnCancel{120, 585, 1215, 375};

// No sign or exponent gets through, and the decimal point is a dot whatever the locale.
bool allowed(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

} // namespace

ScaleDialog::ScaleDialog(Graph& graph, QWidget* parent)
    : QDialog(parent), m_graph(graph), m_label1(new QLabel(QStringLiteral("Scale X:"), this)),
      m_txtX(new QLineEdit(this)), m_btnOK(new QPushButton(QStringLiteral("&OK"), this)),
      m_btnCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("frmScale"));
    setWindowTitle(QStringLiteral("Scale X"));
    setFont(smallSansFont());

    m_label1->setObjectName(QStringLiteral("Label1"));
    m_txtX->setObjectName(QStringLiteral("txtX"));
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    const double scale = Canvas::pixelsPerTwip(*this);
    placeTwips(m_label1, kLabel1);
    placeTwips(m_txtX, kTxtX);
    placeTwips(m_btnOK, kBtnOK);
    placeTwips(m_btnCancel, kBtnCancel);
    setFixedSize(twipsToPixels(kClientWidth, scale), twipsToPixels(kClientHeight, scale));

    // Enter belongs to the key filter, which presses OK itself.
    m_btnOK->setAutoDefault(false);
    m_btnCancel->setAutoDefault(false);
    m_txtX->installEventFilter(this);
    // textEdited is emitted for the user's edits only, so the setText calls in this class do not
    // call the slot again.
    connect(m_txtX, &QLineEdit::textEdited, this, &ScaleDialog::textEdited);
    connect(m_btnOK, &QPushButton::clicked, this, &ScaleDialog::okClicked);
    connect(m_btnCancel, &QPushButton::clicked, this, &ScaleDialog::reject);
}

void ScaleDialog::setLabelText(const QString& text) {
    m_label1->setText(text);
}

void ScaleDialog::setText(const QString& text) {
    // Selected, so that typing a new rate replaces the old one.
    m_txtX->setText(text);
    m_txtX->selectAll();
}

QString ScaleDialog::text() const {
    return m_txtX->text();
}

ScaleDialog::KeyAction ScaleDialog::keyAction(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyAction::PressOk;
    case Qt::Key_Backspace:
        return KeyAction::Pass;
    // Moving the cursor, deleting and leaving the box type no character.
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Shift is let through, so selecting with the arrow keys works; with Ctrl these keys do
        // nothing.
        return event.modifiers() & Qt::ControlModifier ? KeyAction::Swallow : KeyAction::Pass;
    default:
        break;
    }
    const QString text = event.text();
    // Keypad digits pass, as the keypad modifier is not among those refused. Ctrl+V ends as
    // Swallow, as does Escape while the box has the focus.
    if (text.size() == 1 && allowed(text.front()) &&
        !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return KeyAction::Pass;
    return KeyAction::Swallow;
}

QString ScaleDialog::filteredText(const QString& text) {
    QString out;
    for (QChar c : text)
        if (allowed(c))
            out += c;
    return out;
}

// Copies the numeric start of the text into an ASCII string and converts that, stopping at the
// first character that does not fit: " 2.5x" gives 2.5 and "1.2.3" gives 1.2.
double ScaleDialog::leadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        number += text[i++].toLatin1();
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // isDigit also accepts digits of other scripts, which from_chars cannot read; the limit of
        // 128 keeps to 0 to 9.
        if (c.isDigit() && c.unicode() < 128) {
            digits = true;
            number += c.toLatin1();
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            number += '.';
        } else {
            break;
        }
    }
    // A sign or a point alone is not a number.
    if (!digits)
        return 0.0;
    // from_chars takes a leading minus but not a plus, so the plus is skipped.
    const char* first = number.data() + (number.front() == '+' ? 1 : 0);
    double value = 0.0;
    const auto result = std::from_chars(first, number.data() + number.size(), value);
    // A number too large for a double is no zoom rate.
    return result.ec == std::errc{} && std::isfinite(value) ? value : 0.0;
}

bool ScaleDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_txtX && event->type() == QEvent::KeyPress) {
        switch (keyAction(*static_cast<QKeyEvent*>(event))) {
        case KeyAction::Pass:
            return false;
        case KeyAction::PressOk:
            // click() runs okClicked before it returns. Returning true then keeps the same Enter
            // from reaching the text box.
            m_btnOK->click();
            return true;
        case KeyAction::Swallow:
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ScaleDialog::textEdited(const QString& text) {
    const QString kept = filteredText(text);
    if (kept == text)
        return;
    // The cursor is read before setText, which moves it to the end. For "1ab2" with the cursor
    // after "b", the text before it filters to "1", so the cursor lands at 1 in "12".
    const int cursor = m_txtX->cursorPosition();
    const int keptBeforeCursor = static_cast<int>(filteredText(text.left(cursor)).size());
    m_txtX->setText(kept);
    m_txtX->setCursorPosition(keptBeforeCursor);
}

void ScaleDialog::okClicked() {
    const double value = leadingNumber(m_txtX->text());
    // The dialog is accepted either way, so acceptance alone does not tell the caller that
    // GraphXScale changed.
    if (value > 0)
        m_graph.GraphXScale = value;
    accept();
}

} // namespace zrm
