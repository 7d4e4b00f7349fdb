#include "app/mainwindow.h"

#include "app/exportcommand.h"
#include "app/helpwindow.h"
#include "app/opencommand.h"
#include "app/publishcontrol.h"
#include "app/readerwindowviews.h"
#include "app/savecommand.h"
#include "base/datetime.h"
#include "files/logformat.h"
#include "meter/meterstate.h"
#include "meter/samplingschedule.h"
#include "views/analogmeterview.h"
#include "views/canvas.h"
#include "views/digitaldisplayview.h"
#include "views/graphwindow.h"
#include "views/listwindow.h"
#include "views/messagebox.h"
#include "views/printing.h"
#include "views/statuspanel.h"
#include "views/twiplayout.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTimer>

#include <cmath>

namespace zrm {

namespace {

// The window's layout in twips, as the views are drawn.
constexpr TwipRect kPicture1{240, 105, 8175, 6855};
constexpr TwipRect kPicDigital{240, 240, 7575, 2295};
constexpr TwipRect kPicAnalog{240, 2760, 7575, 3735};
constexpr int kControlsLeft = 8640;
constexpr int kControlsWidth = 1815;
constexpr int kClientWidth = kControlsLeft + kControlsWidth + 240;
constexpr int kClientHeight = kPicture1.top + kPicture1.height + 120;

const char* const kViewCaptions[5] = {"Digital", "Analog", "List", "Graph", "One"};

} // namespace

MainWindow::MainWindow(MeterSession& session, QWidget* parent, PaceClock& clock)
    : QMainWindow(parent), m_session(session), m_state(session.state()), m_paceClock(clock),
      m_recorder(&session.recorder()), m_run(&session.run()), m_message(messageBoxHandler(this)),
      m_unsavedQuestion([this] { return askAboutUnsavedRecording(this); }) {
    setWindowTitle(QStringLiteral("ZRM"));
    buildControls();
    buildMenus();
    buildStatusBar();
    // The list and graph windows exist from the start, hidden, so their rows
    // and frame are kept while they are not shown.
    m_graph = new GraphWindow(m_state, this, m_paceClock);
    m_list = new ListWindow(this, m_paceClock);
    connect(m_graph, &GraphWindow::rangeError, this,
            [this](const QString& text) { setPanelText(1, text); });
    // A range error of an earlier quantity must not stay once the meter
    // measures one whose limits are fine; other panel 1 texts stay.
    connect(m_graph, &GraphWindow::rangeValid, this, [this] {
        if (panelText(1).startsWith(QStringLiteral("Range error:")))
            setPanelText(1, QString());
    });

    m_session.showIn(*this);
    connect(m_run, &AcquisitionRun::readingAcquired, this, &MainWindow::showReading);
    pushRunConfig();
    connect(m_btnWork, &QPushButton::clicked, this, &MainWindow::workClicked);
    connect(this, &MainWindow::oneSampleRequested, m_run, &AcquisitionRun::recordOneSample);
    m_publishing = new PublishControl(
        m_state.context, *m_run,
        [this](const QString& text, const QString& detail) {
            m_brokerText = text;
            m_brokerDetail = detail;
            setPanelText(1, text);
            m_panels[0]->setToolTip(detail);
        },
        this);

    m_readerViews = std::make_unique<ReaderWindowViews>(
        *m_list, *m_graph, [this](int panel, const QString& text) { setPanelText(panel, text); });
    m_open = std::make_unique<OpenCommand>(m_state, *m_recorder, *m_readerViews, this);
    m_save = std::make_unique<SaveCommand>(m_state, *m_recorder, this);
    m_save->setStatusHandler([this](const QString& text) { setPanelText(1, text); });
    m_printing = new Printing(m_state, this, m_graph);
    connect(this, &MainWindow::openRequested, m_open.get(), &OpenCommand::run);
    connect(this, &MainWindow::saveRequested, this, [this] { m_save->run(); });
    m_export = std::make_unique<ExportCommand>(
        *m_recorder, [this](int panel, const QString& text) { setPanelText(panel, text); }, this);
    connect(m_open.get(), &OpenCommand::fileOpened, m_export.get(), &ExportCommand::showFile);
    connect(m_run, &AcquisitionRun::phaseChanged, m_export.get(),
            [this](AcquisitionRun::Phase phase) {
                if (phase == AcquisitionRun::Phase::Running)
                    m_export->showRecording();
            });
    connect(this, &MainWindow::printSetupRequested, m_printing, &Printing::printSetup);
    connect(this, &MainWindow::printListRequested, m_printing, &Printing::printList);
    connect(this, &MainWindow::printGraphRequested, m_printing, &Printing::printGraph);
    connect(this, &MainWindow::portDialogRequested, this, &MainWindow::showPortDialog);
    connect(this, &MainWindow::optionsDialogRequested, this, &MainWindow::showOptionsDialog);
    connect(this, &MainWindow::colorDialogRequested, this, &MainWindow::showColorDialog);
}

MainWindow::~MainWindow() {
    m_session.showNowhere();
}

void MainWindow::buildControls() {
    auto* central = new QWidget(this);
    const double scale = Canvas::pixelsPerTwip(*this);
    central->setFixedSize(twipsToPixels(kClientWidth, scale), twipsToPixels(kClientHeight, scale));

    m_picture1 = new QFrame(central);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setFrameShape(QFrame::StyledPanel);
    m_picture1->setAutoFillBackground(true);
    placeTwips(m_picture1, kPicture1);

    m_digital = new DigitalDisplayView(m_state.reading, m_picture1);
    m_digital->setObjectName(QStringLiteral("picDigital"));
    placeTwips(m_digital, kPicDigital);
    m_analog = new AnalogMeterView(m_state, m_picture1, m_paceClock);
    m_analog->setObjectName(QStringLiteral("picAnalog"));
    placeTwips(m_analog, kPicAnalog);

    const int x = kControlsLeft, w = kControlsWidth;
    m_btnWork = new QPushButton(QStringLiteral("Begin"), central);
    m_btnWork->setObjectName(QStringLiteral("btnWork"));
    placeTwips(m_btnWork, {x, 240, w, 600});

    m_chkRecord = new QCheckBox(QStringLiteral("Recording"), central);
    m_chkRecord->setObjectName(QStringLiteral("chkRecord"));
    m_chkRecord->setChecked(true);
    placeTwips(m_chkRecord, {x, 1000, w, 300});
    connect(m_chkRecord, &QCheckBox::clicked, this, &MainWindow::recordClicked);

    m_frame1 = new QGroupBox(central);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    placeTwips(m_frame1, {x, 1360, w, 1020});
    m_chkContinue = new QCheckBox(QStringLiteral("Continue"), m_frame1);
    m_chkContinue->setObjectName(QStringLiteral("chkContinue"));
    placeTwips(m_chkContinue, {120, 90, w - 240, 300});
    connect(m_chkContinue, &QCheckBox::clicked, this, &MainWindow::continueClicked);

    auto* digitsOnly =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto timeBox = [&, this](const char* name, const QString& caption, int top) {
        auto* label = new QLabel(caption, central);
        placeTwips(label, {x, top, w, 270});
        auto* box = new QLineEdit(QStringLiteral("0"), central);
        box->setObjectName(QString::fromLatin1(name));
        box->setValidator(digitsOnly);
        box->setAutoFillBackground(true);
        placeTwips(box, {x, top + 280, 1300, 330});
        auto* unit = new QLabel(QStringLiteral("s"), central);
        placeTwips(unit, {x + 1400, top + 300, 300, 300});
        return box;
    };
    m_txtTime = timeBox("txtTime", QStringLiteral("Time:"), 2520);
    m_txtInterval = timeBox("txtInterval", QStringLiteral("Sample interval:"), 3240);
    m_txtInterval->setText(QStringLiteral("1"));
    // Enter and leaving the box both take the interval, also during a run.
    connect(m_txtInterval, &QLineEdit::editingFinished, this, [this] { m_run->applyInterval(); });
    for (QLineEdit* box : {m_txtTime, m_txtInterval})
        connect(box, &QLineEdit::textChanged, this, &MainWindow::pushRunConfig);

    for (int i = 0; i < 5; ++i) {
        QWidget* parent = i == 4 ? static_cast<QWidget*>(m_frame1) : central;
        m_dMode[i] = new QPushButton(QString::fromLatin1(kViewCaptions[i]), parent);
        m_dMode[i]->setObjectName(QStringLiteral("dMode%1").arg(i));
        connect(m_dMode[i], &QPushButton::clicked, this, [this, i] { pressViewButton(i); });
    }
    placeTwips(m_dMode[4], {120, 480, w - 240, 420});
    for (int i = 0; i < 4; ++i)
        placeTwips(m_dMode[i], {x, 4200 + i * 660, w, 540});

    setCentralWidget(central);
    continueClicked();
}

QAction* MainWindow::addCommand(QMenu* menu, const char* name, const QString& text,
                                std::function<void()> action) {
    QAction* item = menu->addAction(text);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return item;
}

void MainWindow::addSeparator(QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    addCommand(file, "menu_open", QStringLiteral("&Open Data File..."),
               guarded([this] { emit openRequested(); }));
    addCommand(file, "menu_save", QStringLiteral("&Save Data File..."),
               guarded([this] { emit saveRequested(); }));
    addCommand(file, "menu_export", QStringLiteral("&Export..."),
               guarded([this] { m_export->run(); }));
    addSeparator(file, "a2");
    addCommand(file, "menu_prints", QStringLiteral("P&rint Setup..."),
               guarded([this] { emit printSetupRequested(); }));
    QMenu* print = file->addMenu(QStringLiteral("&Print"));
    print->menuAction()->setObjectName(QStringLiteral("menu_print"));
    addCommand(print, "menu_printl", QStringLiteral("&List"),
               guarded([this] { emit printListRequested(); }));
    addCommand(print, "menu_printg", QStringLiteral("&Graph"),
               guarded([this] { emit printGraphRequested(); }));
    addSeparator(file, "a0");
    addCommand(file, "menu_quit", QStringLiteral("&Quit"), [this] { close(); });

    QMenu* display = menuBar()->addMenu(QStringLiteral("&Display"));
    addCommand(display, "menu_digi", QStringLiteral("&Digital"), [this] { pressViewButton(0); });
    addCommand(display, "menu_analog", QStringLiteral("&Analog"), [this] { pressViewButton(1); });
    addSeparator(display, "a1");
    addCommand(display, "menu_list", QStringLiteral("&List"),
               guarded([this] { pressViewButton(2); }));
    addCommand(display, "menu_graph", QStringLiteral("&Graph"),
               guarded([this] { pressViewButton(3); }));

    QMenu* option = menuBar()->addMenu(QStringLiteral("&Option"));
    addCommand(option, "menu_port", QStringLiteral("Com &Port..."),
               guarded([this] { emit portDialogRequested(); }));
    addCommand(option, "menu_config", QStringLiteral("&Configure..."),
               guarded([this] { emit optionsDialogRequested(); }));
    addSeparator(option, "a4");
    addCommand(option, "menu_color", QStringLiteral("Colo&r..."),
               guarded([this] { emit colorDialogRequested(); }));
    addCommand(option, "menu_publish", QStringLiteral("P&ublish..."),
               guarded([this] { showPublishDialog(); }));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    addCommand(help, "menu_contents", QStringLiteral("Contents..."), [this] { showHelp(); });
    addCommand(help, "menu_about", QStringLiteral("&About..."), guarded([this] { showAbout(); }));
}

void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sBar"));
    bar->setSizeGripEnabled(false);
    // Panels 2 to 5 are as wide as their longest usual text, a four-digit
    // value with four decimals in the longest unit, and keep that size: a new
    // text then repaints its own panel without laying out the status bar, and
    // the clock keeps its place. A longer text widens its panel at the cost of
    // panel 1, which takes the rest and shows its whole text as a tip.
    const char* const longest[5] = {nullptr, "Min:-1234.5678kohm", "Max:-1234.5678kohm",
                                    "Average:-1234.5678kohm", "00/00 00:00:00"};
    const auto shaper = std::make_shared<PlainShaper>();
    for (int i = 0; i < 5; ++i) {
        auto* panel = new StatusPanel(bar);
        panel->shareShaper(shaper);
        m_panels[i] = panel;
        panel->setObjectName(QStringLiteral("panel%1").arg(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->installEventFilter(this);
        const int height = panel->sizeHint().height();
        if (longest[i]) {
            const int frame = 2 * panel->frameWidth() + 2 * panel->margin() + 8;
            panel->setFixedSize(
                panel->fontMetrics().horizontalAdvance(QString::fromLatin1(longest[i])) + frame,
                height);
            bar->addWidget(panel);
        } else {
            // A long text is shortened, not allowed to widen the window: a
            // path or address gives up its middle, so its end shows.
            panel->setShortenedToFit(true);
            panel->setMinimumWidth(0);
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            bar->addWidget(new StatusPanelSlot(panel), 1);
        }
    }
    m_timer3 = new QTimer(this);
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    m_timer3->setSingleShot(true);
    connect(m_timer3, &QTimer::timeout, this, &MainWindow::updateClock);
    updateClock();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The statistics start again from the last reading on a double click on
    // any panel; a single click is too easily made by accident.
    if (event->type() == QEvent::MouseButtonDblClick)
        for (QLabel* panel : m_panels)
            if (watched == panel) {
                resetStatistics();
                return true;
            }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::setPanelText(int panel, const QString& text) {
    if (panel < 1 || panel > 5)
        return;
    StatusPanel* label = m_panels[panel - 1];
    // Every packet may set the same text again; only a new one is shown.
    if (label->text() == text)
        return;
    label->showText(text);
    // Panel 1 may hold more than it has room for (a long file name): the
    // tip shows it whole.
    if (panel == 1) {
        label->setToolTip(text);
        return;
    }
    const int needed = static_cast<int>(std::ceil(label->textWidth()));
    if (needed > label->contentsRect().width())
        label->setFixedWidth(label->width() + needed - label->contentsRect().width() + 8);
}

QString MainWindow::panelText(int panel) const {
    return panel >= 1 && panel <= 5 ? m_panels[panel - 1]->text() : QString();
}

void MainWindow::updateClock() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now / 1000 != m_clockSecond) {
        m_clockSecond = now / 1000;
        // The C library's local time, as the samples are stamped: Qt's
        // looks at the zone file again for every conversion.
        setPanelText(5, QString::fromStdString(listTimeText(localTimeOf(now / 1000))));
    } else if (m_timer3->isActive()) {
        // Within the second shown the tick already waits for the next one.
        return;
    }
    // The tick comes a little after the second turns. While the meter sends,
    // a reading has shown the new second by then, in the same repaint as its
    // own, and the tick finds nothing to change.
    m_timer3->start(static_cast<int>(1000 - now % 1000 + kClockLateMs));
}

} // namespace zrm
