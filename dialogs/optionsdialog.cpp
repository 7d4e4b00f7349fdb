/*
 * Builds one group box per quantity from a table, shows the current settings in it and collects
 * the controls back into an OptionsForm. optionsFormFrom gives load its values, form reads the
 * controls again, and okClicked hands that form to applyOptions, which checks, stores and
 * rescales. Limit boxes and unit options are indexed by Quantity, so the table and the enumeration
 * have to keep the same order.
 */
#include "dialogs/optionsdialog.h"
#include "dialogs/dialogbuttons.h"

#include "base/inifile.h"
#include "meter/meterstate.h"
#include "views/graphframe.h"
#include "views/messagebox.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace zrm {
namespace {

// The plan of one quantity's frame, which buildFrame turns into widgets. The position of a unit
// caption is the number stored as the unit choice, so captions must not be reordered on their own.
struct FrameLayout {
    const char* caption;
    const char* boxName;
    const char* optionName;                  // nullptr for the duty cycle
    std::array<const char*, 3> unitCaptions; // nullptr after the last
};

// Indexed by Quantity.
constexpr std::array<FrameLayout, kQuantityCount> kFrames{{
    {"Voltage", "txtV", "optV", {"mV", "V", nullptr}},
    {"Current", "txtA", "optA", {"mA", "A", nullptr}},
    {"Capacitance", "txtF", "optF", {"nF", "uF", nullptr}},
    {"Resistance", "txtO", "optO", {"ohm", "kohm", "Mohm"}},
    {"Frequency", "txtHz", "optHz", {"Hz", "kHz", "MHz"}},
    {"Duty (%)", "txtP", nullptr, {nullptr, nullptr, nullptr}},
    {"Temperature", "txtC", "optT", {" C", " F", nullptr}},
}};

// Lets through only the typed characters a box accepts. Keys that type
// nothing printable (arrows, Delete, Tab, Escape) and shortcuts such as paste
// keep their usual meaning.
class KeyFilter : public QObject {
  public:
    // Callers pass the watched box as parent, so the filter is deleted together with it.
    KeyFilter(bool (*accepts)(char32_t), QObject* parent) : QObject(parent), m_accepts(accepts) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts pass untested, so pasted text enters a box unfiltered and boxNumber has to
        // cope with whatever stands there.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // Arrow keys carry no text, so the loop does not run for them. If a press carries several
        // characters, one refused character drops them all.
        for (const char32_t c : key->text().toUcs4()) {
            // Backspace (8), Tab (9), Enter (13), Escape (27) and Delete (127) count as control
            // characters and are not put to m_accepts.
            const bool control = c < 0x20 || c == 0x7F;
            if (!control && !m_accepts(c))
                return true;
        }
        return false;
    }

  private:
    bool (*m_accepts)(char32_t);
};

// The small degree sign that stands in front of each temperature letter.
QIcon degreeIcon(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString degree = QStringLiteral("\u00B0");
    QPixmap pixmap(metrics.horizontalAdvance(degree) + 1, metrics.height());
    // A new pixmap has undefined contents, so it is cleared before the sign is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, degree);
    return QIcon(pixmap);
}

std::string boxText(const QLineEdit* box) {
    return box->text().toStdString();
}

} // namespace

// state is held by reference and must outlive the dialog: load reads it here and okClicked changes
// it.
OptionsDialog::OptionsDialog(MeterState& state, QWidget* parent)
    : QDialog(parent), m_state(state), m_graphHeight(kGraphPictureHeight),
      m_message(messageBoxHandler(this)) {
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("Option"));

    auto* frames = new QGridLayout;
    for (std::size_t i = 0; i < kFrames.size(); ++i) {
        // Four frames above, three below: index 3 (Resistance) goes to row 0, column 3, and index
        // 5 (Duty) to row 1, column 1.
        const int row = i < 4 ? 0 : 1;
        const int column = static_cast<int>(i < 4 ? i : i - 4);
        frames->addWidget(buildFrame(static_cast<Quantity>(i)), row, column);
    }

    auto* fileSizeLabel = new QLabel(QStringLiteral("File Size:"), this);
    m_txtFileSize = new QLineEdit(this);
    m_txtFileSize->setObjectName(QStringLiteral("txtFileSize"));
    m_txtFileSize->installEventFilter(new KeyFilter(&fileSizeBoxAccepts, m_txtFileSize));
    m_txtFileSize->setFixedWidth(
        QFontMetrics(font()).horizontalAdvance(QStringLiteral(" 00000000000")));
    fileSizeLabel->setBuddy(m_txtFileSize);

    const OkCancel buttonPair = makeOkCancel(this, QStringLiteral("OK"), QStringLiteral("Cancel"));
    m_btnOK = buttonPair.ok;
    m_btnCancel = buttonPair.cancel;
    connect(m_btnOK, &QPushButton::clicked, this, &OptionsDialog::okClicked);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(fileSizeLabel);
    bottom->addWidget(m_txtFileSize);
    bottom->addStretch();
    bottom->addWidget(m_btnOK);
    bottom->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(frames);
    layout->addSpacing(6);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Has to come last: load writes to limit boxes, options and check boxes that exist only once
    // the frames are built.
    load();
}

// Registers the boxes and options it creates in m_limitBoxes and m_unitOptions, where load and
// form find them again. The grid columns are captions, boxes, options and spare width.
QGroupBox* OptionsDialog::buildFrame(Quantity quantity) {
    const FrameLayout& plan = kFrames[static_cast<std::size_t>(quantity)];
    auto* frame = new QGroupBox(QString::fromLatin1(plan.caption), this);
    auto* grid = new QGridLayout(frame);

    // Eight characters wide, which leaves room beyond the six of the longest valid limit, -32768.
    const int boxWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("-0000000"));
    auto& boxes = m_limitBoxes[static_cast<std::size_t>(quantity)];
    for (int element = 0; element < 2; ++element) {
        auto* box = new QLineEdit(frame);
        box->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(plan.boxName)).arg(element));
        box->setFixedWidth(boxWidth);
        box->installEventFilter(new KeyFilter(&limitBoxAccepts, box));
        boxes[static_cast<std::size_t>(element)] = box;
    }
    // "High:" stands above "Low:".
    const std::pair<const char*, QLineEdit*> rows[] = {{"High:", boxes[1]}, {"Low:", boxes[0]}};
    int row = 0;
    for (const auto& [caption, box] : rows) {
        auto* label = new QLabel(QString::fromLatin1(caption), frame);
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        ++row;
    }

    // Duty has no units: its option list stays empty, and load and form then find nothing to set
    // or read.
    if (plan.optionName) {
        auto& options = m_unitOptions[static_cast<std::size_t>(quantity)];
        auto* column = new QVBoxLayout;
        const bool temperature = quantity == Quantity::Temperature;
        // The count is tested before the caption, since Resistance fills all three places and has
        // no nullptr to stop at.
        for (int element = 0; element < 3 && plan.unitCaptions[element]; ++element) {
            // Radio buttons with the same parent exclude each other, so the frame as parent keeps
            // at most one unit checked per quantity.
            auto* option = new QRadioButton(QString::fromLatin1(plan.unitCaptions[element]), frame);
            option->setObjectName(
                QStringLiteral("%1_%2").arg(QLatin1String(plan.optionName)).arg(element));
            if (temperature)
                option->setIcon(degreeIcon(option->font()));
            options.push_back(option);
            column->addWidget(option);
        }
        column->addStretch();
        grid->addLayout(column, 0, 2, 3, 1);
    }
    // Row 2 has no box. It takes up the extra height of the option column, so High and Low stay
    // close together.
    grid->setRowStretch(2, 1);
    // Spare width goes to the right of the options, so the boxes line up.
    grid->setColumnStretch(3, 1);

    QCheckBox* extra = nullptr;
    // load and form use m_chkFreq and m_chkTemp without a null test, so kFrames must keep both of
    // these quantities.
    if (quantity == Quantity::Frequency) {
        m_chkFreq = new QCheckBox(QStringLiteral("Adapter 128"), frame);
        m_chkFreq->setObjectName(QStringLiteral("chkFreq"));
        extra = m_chkFreq;
    } else if (quantity == Quantity::Temperature) {
        m_chkTemp = new QCheckBox(QStringLiteral("K Type"), frame);
        m_chkTemp->setObjectName(QStringLiteral("chkTemp"));
        extra = m_chkTemp;
    }
    if (extra)
        grid->addWidget(extra, 3, 0, 1, 3);
    return frame;
}

void OptionsDialog::load() {
    const OptionsForm shown = optionsFormFrom(m_state.context.settings);
    for (std::size_t i = 0; i < kQuantityCount; ++i) {
        const int choice = shown.unitChoice[i];
        // -1 stands for no valid choice and leaves the quantity's options unchecked.
        if (choice >= 0 && static_cast<std::size_t>(choice) < m_unitOptions[i].size())
            m_unitOptions[i][static_cast<std::size_t>(choice)]->setChecked(true);
    }
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        for (std::size_t element = 0; element < 2; ++element)
            m_limitBoxes[q][element]->setText(QString::fromStdString(shown.limitText[q][element]));
    }
    m_txtFileSize->setText(QString::fromStdString(shown.fileSizeText));
    m_chkTemp->setChecked(shown.kType);
    m_chkFreq->setChecked(shown.adapter);
}

// The reverse of load. The texts are taken as typed; applyOptions reads and judges them.
OptionsForm OptionsDialog::form() const {
    OptionsForm form;
    for (std::size_t i = 0; i < kQuantityCount; ++i) {
        // Stays -1 when no option is checked, and takeUnitChoices then leaves that quantity's unit
        // alone.
        form.unitChoice[i] = -1;
        for (std::size_t element = 0; element < m_unitOptions[i].size(); ++element) {
            if (m_unitOptions[i][element]->isChecked())
                form.unitChoice[i] = static_cast<int>(element);
        }
    }
    for (std::size_t q = 0; q < kQuantityCount; ++q) {
        for (std::size_t element = 0; element < 2; ++element)
            form.limitText[q][element] = boxText(m_limitBoxes[q][element]);
    }
    form.fileSizeText = boxText(m_txtFileSize);
    form.kType = m_chkTemp->isChecked();
    form.adapter = m_chkFreq->isChecked();
    return form;
}

QLineEdit* OptionsDialog::limitBox(Quantity quantity, int element) const {
    return m_limitBoxes.at(static_cast<std::size_t>(quantity))
        .at(static_cast<std::size_t>(element));
}

const std::vector<QRadioButton*>& OptionsDialog::unitOptions(Quantity quantity) const {
    return m_unitOptions.at(static_cast<std::size_t>(quantity));
}

void OptionsDialog::setMessageHandler(MessageHandler handler) {
    m_message = std::move(handler);
}

void OptionsDialog::okClicked() {
    // Rescaling even the largest buffer (kMaxBufferSize samples) takes a few
    // hundredths of a second, so it runs in one go.
    const OptionsResult result =
        applyOptions(m_state, form(), IniFile(m_state.context.settings), m_graphHeight);
    // A message does not always mean refusal: when only the file write failed, applied is still
    // true, and the dialog closes after showing the reason.
    if (!result.message.empty())
        m_message(QString::fromStdString(result.message));
    if (!result.applied)
        return;
    emit redrawRequested();
    accept();
}

} // namespace zrm
