/*
 * Works the real main window in a temporary program folder through its actions, buttons and
 * panels, and checks what it shows, reports and signals. A test puts the branding and settings
 * files in place first, because start() opens the window and loads them at once; it then looks at
 * the window, the session's state and the collected messages. Runs use pseudo-terminals instead of
 * a device: a silent one keeps a run in its waiting phase, and a demo meter supplies readings.
 * Where timing matters, the test moves a clock by hand and lets the event loop deliver the rest.
 */
#include "app/mainwindow.h"
#include "base/startup.h"
#include "dialogs/aboutdialog.h"
#include "files/branding.h"
#include "meter/meterstate.h"
#include "meter/statistics.h"
#include "sim/demometer.h"
#include "sim/pseudoterminal.h"
#include "tests/app/programparts.h"
#include "views/analogmeterview.h"
#include "views/digitaldisplayview.h"
#include "views/graphwindow.h"
#include "views/listwindow.h"
#include "views/statuspanel.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "tests/eventwait.h"
#include "tests/manualclock.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;

class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { home = test::makeTempFolder("zrm-main"); }
    void TearDown() override {
        // The window goes while messages still exists, since its handler appends there. Left to
        // the order of the members, messages would be destroyed before the window.
        window.reset();
        fs::remove_all(home);
    }

    void writeBranding() {
        ASSERT_EQ(writeBrandingFile(home / "ZRM.inf", "Acme Meters", "acme.example"), "");
    }

    // Gives back the result of load(), where false means that the program cannot go on. The
    // message handler is set between opening and loading, so complaints made by load() land in
    // messages. A test may call this more than once; state is then taken from the new session.
    bool start(PaceClock& clock = PaceClock::system()) {
        test::openMainWindow(home.string(), context, session, window, clock);
        state = &session->state();
        window->setMessageHandler([this](const QString& text) { messages << text; });
        return window->load();
    }

    // Begins a run on a pseudo-terminal that sends nothing: the run waits
    // for its first packet, as long as the test needs.
    void beginWaiting() {
        std::string reason;
        auto opened = PseudoTerminal::open(&reason);
        ASSERT_TRUE(opened) << reason;
        // Kept in a member because the terminal must stay open after this method returns, for as
        // long as the run waits on it.
        silentMeter = std::make_unique<PseudoTerminal>(std::move(*opened));
        window->setPortOverride(QString::fromStdString(silentMeter->slavePath()));
        ASSERT_TRUE(window->run().begin()) << messages.join("; ").toStdString();
    }

    QAction* action(const char* name) {
        return window->findChild<QAction*>(QString::fromLatin1(name));
    }
    QPushButton* button(const char* name) {
        return window->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    fs::path home;
    test::ManualClock clock; // for the tests that pace the window themselves
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MeterSession> session;
    MeterState* state = nullptr;
    std::unique_ptr<PseudoTerminal> silentMeter;
    std::unique_ptr<MainWindow> window;
    QStringList messages;
};

// A first start with nothing but the branding file: the data folder is made, while the colours
// come from the defaults because there is no ZRM.ini.
TEST_F(MainWindowTest, LoadCreatesDataFolderAndReadsBrandingAndDefaultColours) {
    writeBranding();
    ASSERT_TRUE(start());
    EXPECT_TRUE(fs::is_directory(home / "data"));
    EXPECT_EQ(state->context.branding.CompanyName, "Acme Meters");
    EXPECT_EQ(state->context.branding.WebAddress, "acme.example");
    EXPECT_EQ(window->colors()[ColorSlot::Back], 0x808080u);
    EXPECT_EQ(window->colors()[ColorSlot::Button], 0xFFC0C0u);
    EXPECT_EQ(state->context.settings.TimeBackColorText.trimmed(), "&HC0FFC0");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(fs::exists(home / "ZRM.ini")); // nothing written at start-up
}

TEST_F(MainWindowTest, AMissingProgramFolderIsNotCreated) {
    const fs::path missing = home / "typo";
    // Opens the window directly, since start() would use home, which exists. The missing folder is
    // reported with the same message as a missing branding file.
    test::openMainWindow(missing.string(), context, session, window);
    window->setMessageHandler([this](const QString& text) { messages << text; });
    EXPECT_FALSE(window->load());
    EXPECT_EQ(messages, QStringList{"File ZRM.INF not found!"});
    EXPECT_FALSE(fs::exists(missing));
}

// Each opening shows logo.gif as it is then: changed, or gone.
TEST_F(MainWindowTest, AboutShowsTheLogoAsItIsNow) {
    writeBranding();
    const auto writeLogo = [this](QColor colour) {
        QImage logo(6, 4, QImage::Format_RGB32);
        logo.fill(colour);
        // Qt writes no GIF; the picture is read by its content.
        ASSERT_TRUE(logo.save(QString::fromStdString((home / "logo.gif").string()), "PNG"));
    };
    writeLogo(Qt::red);
    ASSERT_TRUE(start());
    const auto shownLogo = [this] {
        QImage shown;
        // The dialog is modal, so trigger() returns only after it has closed. The timer is
        // therefore set beforehand: it fires in the dialog's own event loop, copies the picture
        // and closes the dialog, which lets trigger() return.
        QTimer::singleShot(0, [&] {
            if (auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget())) {
                shown = about->picLogo()->pixmap().toImage();
                about->reject();
            }
        });
        action("menu_about")->trigger();
        return shown;
    };
    EXPECT_EQ(shownLogo().pixelColor(1, 1), QColor(Qt::red));
    writeLogo(Qt::blue);
    EXPECT_EQ(shownLogo().pixelColor(1, 1), QColor(Qt::blue));
    fs::remove(home / "logo.gif");
    EXPECT_TRUE(shownLogo().isNull());
}

TEST_F(MainWindowTest, ColoursComeFromTheSettingsFile) {
    writeBranding();
    std::ofstream(home / "ZRM.ini") << "[ZRM]\r\nBackColor=&HFF\r\nBtnColor=&HFF00\r\n";
    ASSERT_TRUE(start());
    // The settings keep red in the lowest byte: &HFF becomes QColor(255, 0, 0), and &HFF00 becomes
    // pure green.
    EXPECT_EQ(window->findChild<QWidget*>("Picture1")->palette().color(QPalette::Window),
              QColor(255, 0, 0));
    for (const char* name : {"btnWork", "dMode0", "dMode1", "dMode2", "dMode3"})
        EXPECT_EQ(button(name)->palette().color(QPalette::Button), QColor(0, 255, 0)) << name;
    // The One button is left out of BtnColor and keeps another colour.
    EXPECT_NE(button("dMode4")->palette().color(QPalette::Button), QColor(0, 255, 0));
}

TEST_F(MainWindowTest, BrandingFileMissingOrInvalidEndsTheProgram) {
    EXPECT_FALSE(start());
    EXPECT_EQ(messages, QStringList{"File ZRM.INF not found!"});

    messages.clear();
    // Now the file exists but its content is no branding, which gives a different message from a
    // missing file. The second start() opens a new window on the same folder.
    std::ofstream(home / "ZRM.inf", std::ios::binary) << std::string(1030, 'x');
    EXPECT_FALSE(start());
    EXPECT_EQ(messages, QStringList{"Invalid ZRM.INF file!"});
}

TEST_F(MainWindowTest, SpecialFilesInPlaceOfBrandingOrLogoDoNotHoldUpTheStart) {
    {
        // Opening a FIFO for reading normally blocks until a writer appears, so a plain open at
        // start-up would hang. The inner block ends this guard before the path is cleared for a
        // real branding file.
        const test::FifoGuard fifo(home / "ZRM.inf");
        EXPECT_FALSE(start());
        EXPECT_EQ(messages, QStringList{"Invalid ZRM.INF file!"});
        EXPECT_FALSE(fifo.stuck());
    }
    fs::remove(home / "ZRM.inf");
    writeBranding();
    messages.clear();
    // With good branding, a FIFO in place of the logo neither stops the start nor causes a
    // message.
    const test::FifoGuard fifo(home / "logo.gif");
    EXPECT_TRUE(start());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(fifo.stuck());
}

TEST_F(MainWindowTest, OversizedSettingsFileGivesDefaultsAndAMessage) {
    writeBranding();
    // Valid entries stand at the head of a file of about 2 MB, over the 1 MB limit. None of them
    // may be used: the buffer size stays 1000 rather than 5 and the back colour grey rather than
    // red. Unlike bad branding, this does not end the program.
    std::ofstream(home / "ZRM.ini", std::ios::binary)
        << "[ZRM]\r\nvFileSize=5\r\nBackColor=&HFF\r\n;" << std::string(2'000'000, 'x');
    ASSERT_TRUE(start());
    EXPECT_EQ(state->context.settings.BufferSize, 1000);
    EXPECT_EQ(window->colors()[ColorSlot::Back], 0x808080u);
    EXPECT_EQ(messages, QStringList{QStringLiteral("The settings file %1 cannot be read: The file "
                                                   "is larger than 1 MB. ZRM uses the default "
                                                   "settings.")
                                        .arg(QString::fromStdString((home / "ZRM.ini").string()))});
}

TEST_F(MainWindowTest, GuardedCommandsRefuseDuringARun) {
    writeBranding();
    ASSERT_TRUE(start());
    int emitted = 0;
    // These eight commands only emit a signal, so one counter can tell whether the guard let any
    // of them through.
    for (auto signal : {&MainWindow::openRequested, &MainWindow::saveRequested,
                        &MainWindow::printSetupRequested, &MainWindow::printListRequested,
                        &MainWindow::printGraphRequested, &MainWindow::portDialogRequested,
                        &MainWindow::optionsDialogRequested, &MainWindow::colorDialogRequested}) {
        // Only the guard is under test: the dialogs behind the commands stay shut.
        QObject::disconnect(window.get(), signal, nullptr, nullptr);
        QObject::connect(window.get(), signal, [&] { ++emitted; });
    }

    beginWaiting();
    // Eleven commands: the eight that emit the signals above, and the list, graph and about
    // commands, which are checked by the message and, for the two windows, by their staying
    // hidden.
    const char* guardedCommands[] = {"menu_open",   "menu_save",  "menu_prints", "menu_printl",
                                     "menu_printg", "menu_list",  "menu_graph",  "menu_port",
                                     "menu_config", "menu_color", "menu_about"};
    for (const char* name : guardedCommands) {
        messages.clear();
        ASSERT_NE(action(name), nullptr) << name;
        action(name)->trigger();
        // Comparing the whole list also rules out a second message for the same command.
        EXPECT_EQ(messages, QStringList{"Please stop first!"}) << name;
    }
    EXPECT_EQ(emitted, 0);
    EXPECT_FALSE(window->listWindow()->isVisible());
    EXPECT_FALSE(window->graphWindow()->isVisible());

    messages.clear();
    // Widgets inside a hidden window never count as visible, so without show() the two checks
    // below would hold even if the commands did nothing.
    window->show();
    action("menu_digi")->trigger();
    action("menu_analog")->trigger();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(window->digitalView()->isVisible());
    EXPECT_FALSE(window->analogView()->isVisible());

    window->run().stop();
    // With the run stopped, each of the eight must emit exactly once, which brings the count from
    // 0 to 8.
    for (const char* name : {"menu_open", "menu_save", "menu_prints", "menu_printl", "menu_printg",
                             "menu_port", "menu_config", "menu_color"})
        action(name)->trigger();
    EXPECT_EQ(emitted, 8);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindowTest, ViewButtonsToggleTheirViews) {
    writeBranding();
    ASSERT_TRUE(start());
    window->show();
    // The digital display starts visible, so the first click hides it; the list and graph windows
    // start hidden, so there the first click or command shows them.
    button("dMode0")->click();
    EXPECT_FALSE(window->digitalView()->isVisible());
    button("dMode0")->click();
    EXPECT_TRUE(window->digitalView()->isVisible());
    button("dMode2")->click();
    EXPECT_TRUE(window->listWindow()->isVisible());
    button("dMode2")->click();
    EXPECT_FALSE(window->listWindow()->isVisible());
    action("menu_graph")->trigger();
    EXPECT_TRUE(window->graphWindow()->isVisible());
    // The button hides what the menu command showed: both act on the same window and the same
    // visibility.
    button("dMode3")->click(); // view buttons work during a run too
    EXPECT_FALSE(window->graphWindow()->isVisible());
}

TEST_F(MainWindowTest, OneRecordsOnlyDuringARun) {
    writeBranding();
    ASSERT_TRUE(start());
    int requests = 0;
    QObject::connect(window.get(), &MainWindow::oneSampleRequested, [&] { ++requests; });
    QPushButton* one = button("dMode4");
    ASSERT_TRUE(one->isEnabled());
    // The button is enabled without a run, yet the click must have no effect: no signal, and no
    // request left over that a later run would take up.
    one->click();
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(state->run.OneSampleRequest);
    beginWaiting();
    one->click(); // the run takes the request (and, having no recording yet, drops it)
    EXPECT_EQ(requests, 1);
}

TEST_F(MainWindowTest, DoubleClickOnAPanelRestartsTheStatistics) {
    writeBranding();
    ASSERT_TRUE(start());
    // Made-up statistics of three readings. The restart counts from the last reading, 3, and not
    // from nothing: minimum, maximum and average become 3 and the count 1.
    state->stats.StatMin = 1;
    state->stats.StatMax = 5;
    state->stats.StatAverage = 3;
    state->stats.StatCount = 3;
    state->reading.LastValue = 3;
    auto* panel = window->statusBar()->findChild<QLabel*>("panel3");
    ASSERT_NE(panel, nullptr);
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the label, so the test depends on neither the pointer's position nor the
    // window being shown.
    QApplication::sendEvent(panel, &click);
    EXPECT_EQ(state->stats.StatMin, 3);
    EXPECT_EQ(state->stats.StatMax, 3);
    EXPECT_EQ(state->stats.StatAverage, 3);
    EXPECT_EQ(state->stats.StatCount, 1);
}

TEST_F(MainWindowTest, LinkStatusTakesTheStatisticsRoomAndShortensALongDevice) {
    writeBranding();
    auto pty = PseudoTerminal::open();
    ASSERT_TRUE(pty);
    // A name too long for panel 1 that still leads to a working port: the link points to the
    // pseudo-terminal.
    const fs::path link =
        home / "usb-Prolific_Technology_Inc._USB-Serial_Controller_D_0123456789-if00-port0";
    fs::create_symlink(pty->slavePath(), link);
    ASSERT_TRUE(start());
    window->setPortOverride(QString::fromStdString(link.string()));
    window->show();
    auto* panel1 = window->statusBar()->findChild<StatusPanel*>("panel1");
    auto* panel3 = window->statusBar()->findChild<QLabel*>("panel3");
    // Taken before the run, to show later that the long notice did not widen the window.
    const int windowWidth = window->width();

    button("btnWork")->click();
    ASSERT_EQ(window->run().phase(), AcquisitionRun::Phase::Waiting)
        << messages.join("; ").toStdString();
    const QString full = "Waiting for the meter on " + QString::fromStdString(link.string()) + "…";
    EXPECT_EQ(panel1->toolTip(), full);
    EXPECT_TRUE(panel3->isHidden());
    // The layout is renewed only when events are handled, so the widths are not valid before this.
    QApplication::processEvents();
    // The hidden panel 3 keeps its last width and serves as a measure for the room panel 1 has
    // gained.
    EXPECT_GT(panel1->width(), 3 * panel3->width());
    const QString shown = panel1->shownText();
    EXPECT_TRUE(shown.startsWith("Waiting for the meter on ")) << shown.toStdString();
    // The cut falls inside the device name: the start of the sentence and the end that tells one
    // port from another both stay readable.
    EXPECT_TRUE(shown.endsWith("-if00-port0…")) << shown.toStdString();
    EXPECT_LT(shown.size(), full.size());
    EXPECT_EQ(window->width(), windowWidth);

    // The same button stops the run, which clears the notice and gives the statistics their place
    // back.
    button("btnWork")->click();
    EXPECT_EQ(panel1->text(), "");
    EXPECT_FALSE(panel3->isHidden());
}

// The run speaks standard strings; the window must take every one of them, not
// leave a panel or a message to the empty defaults of its views.
TEST_F(MainWindowTest, BeginClearsPanel1AndShowsWhyThePortWillNotOpen) {
    writeBranding();
    ASSERT_TRUE(start());
    state->reading.ActiveLimitHigh = 100; // a graph frame without a range error
    window->setPortOverride(QStringLiteral("/dev/zrm-no-such-port"));
    // Left over from an earlier action; beginning a run must remove it even though the port then
    // fails to open.
    window->setPanelText(1, QStringLiteral("Saved 7 records as old.000"));
    button("btnWork")->click();
    EXPECT_EQ(window->run().phase(), AcquisitionRun::Phase::Idle);
    EXPECT_EQ(window->panelText(1), "") << window->panelText(1).toStdString();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("/dev/zrm-no-such-port")) << messages[0].toStdString();
}

TEST_F(MainWindowTest, RecordingAndContinueSteerTheRunControls) {
    writeBranding();
    ASSERT_TRUE(start());
    auto* time = window->findChild<QWidget*>("txtTime");
    auto* cont = window->findChild<QAbstractButton*>("chkContinue");
    auto* record = window->findChild<QAbstractButton*>("chkRecord");
    EXPECT_FALSE(time->isEnabled());
    // Recording is ticked from the start. Ticking Continue opens the interval field, in its
    // default colour, and turns off One, because samples are then taken by interval.
    cont->click();
    EXPECT_TRUE(time->isEnabled());
    EXPECT_FALSE(button("dMode4")->isEnabled());
    EXPECT_EQ(time->palette().color(QPalette::Base), QColor(0xC0, 0xFF, 0xC0));
    record->click(); // off: Continue goes off and the recording frame with it
    EXPECT_FALSE(cont->isChecked());
    EXPECT_FALSE(cont->isEnabled());
    // Continue is off again, which alone would free One; it stays disabled because recording is
    // off as well.
    EXPECT_FALSE(button("dMode4")->isEnabled());
    EXPECT_FALSE(time->isEnabled());
}

// Qt cancels a quit when a window refuses to close, and whether the list or
// the graph window is asked first depends on the order Qt keeps its windows
// in: fresh windows each try, with a run waiting on a silent port whose
// notice has taken the statistics' room.
TEST_F(MainWindowTest, QuitEndsTheProgramWithTheToolWindowsOpen) {
    writeBranding();
    auto pty = PseudoTerminal::open();
    ASSERT_TRUE(pty);
    // Even attempts leave by the menu and odd ones by the close box, so each way gets four tries.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const bool byMenu = attempt % 2 == 0;
        SCOPED_TRACE(byMenu ? "Quit" : "close box");
        ASSERT_TRUE(start());
        window->show();
        button("dMode2")->click();
        button("dMode3")->click();
        action("menu_contents")->trigger();
        ASSERT_TRUE(window->listWindow()->isVisible());
        ASSERT_TRUE(window->graphWindow()->isVisible());
        // The run measures the silence on this clock, which moves only when the test moves it.
        auto silence = std::chrono::steady_clock::now();
        window->run().setLinkClock([&silence] { return silence; });
        // The check itself still runs on real time, so a short interval lets it see the moved
        // clock soon.
        window->run().setLinkCheckInterval(std::chrono::milliseconds(10));
        window->setPortOverride(QString::fromStdString(pty->slavePath()));
        button("btnWork")->click();
        ASSERT_EQ(window->run().phase(), AcquisitionRun::Phase::Waiting)
            << messages.join("; ").toStdString();
        // Four seconds of silence in one step bring up the \"No data\" notice without a real wait.
        silence += std::chrono::seconds(4);
        ASSERT_TRUE(test::waitFor([&] { return window->panelText(1).startsWith("No data"); }))
            << window->panelText(1).toStdString();
        // Quitting has to happen inside exec(), so it is queued and runs once the loop has
        // started.
        QTimer::singleShot(0, window.get(), [&] {
            if (byMenu)
                action("menu_quit")->trigger();
            else
                window->close();
        });
        QTimer fallback;
        fallback.setSingleShot(true);
        // If a window refuses to close, exec() would not return; this ends it after two seconds
        // with 7, which the check for 0 tells apart from a real quit.
        QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        fallback.start(2000);
        ASSERT_EQ(QApplication::exec(), 0);
    }
}

// Each statistics panel holds its longest text unclipped, and no text moves
// the clock.
TEST_F(MainWindowTest, StatusPanelsKeepTheirPlaceAndShowTheirWholeText) {
    writeBranding();
    ASSERT_TRUE(start());
    window->show();
    QApplication::processEvents();
    auto* clock = window->statusBar()->findChild<QLabel*>("panel5");
    ASSERT_NE(clock, nullptr);
    // The place with the starting texts is the reference; every set of texts below must leave it
    // as it is.
    const QRect clockPlace = clock->geometry();
    const QStringList texts[] = {
        {"", "Min:0.0V", "Max:0.0V", "Average:0.0V"},
        {"Range error: low --  0ohm  high --  0ohm  and a great deal more text besides",
         "Min:-1234.5678kohm", "Max:-1234.5678kohm", "Average:-1234.5678kohm"},
        {"recording.000: 2026/03/14 09:26:53", "Min: -0.25V", "Max:12345.6789V",
         "Avarage:4115.643V"},
        {"", "Min:-9999000000.1234ohm", "Max:0L Mohm", "Average:-9999000000.1234ohm"},
    };
    for (const QStringList& panels : texts) {
        for (int i = 0; i < 4; ++i)
            window->setPanelText(i + 1, panels[i]);
        QApplication::processEvents();
        EXPECT_EQ(clock->geometry(), clockPlace) << panels[3].toStdString();
        // Panel 1 is left out because it may shorten its text; panels 2 to 4 must have room for
        // all of theirs.
        for (int i = 2; i <= 4; ++i) {
            auto* panel = window->statusBar()->findChild<QLabel*>(QStringLiteral("panel%1").arg(i));
            EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()),
                      panel->contentsRect().width())
                << panel->text().toStdString();
        }
    }
}

// Panel 1 takes the room the other panels leave, whatever its text: a new
// message repaints it and lays out neither the status bar nor the window.
TEST_F(MainWindowTest, ANewMessageLaysOutNothing) {
    writeBranding();
    ASSERT_TRUE(start());
    window->show();
    QApplication::processEvents();
    auto* panel1 = window->statusBar()->findChild<QLabel*>("panel1");
    auto* panel2 = window->statusBar()->findChild<QLabel*>("panel2");
    ASSERT_NE(panel1, nullptr);
    // Both position and size are kept, in window coordinates, so a shift of the status bar itself
    // would show up too.
    const QRect place(panel1->mapTo(window.get(), QPoint()), panel1->size());
    EXPECT_LT(place.right(), panel2->mapTo(window.get(), QPoint()).x());
    EXPECT_GT(place.width(), panel2->width());

    // Counts the layout requests that reach the window or the status bar. Returning false passes
    // each event on, so the filter watches without changing what happens.
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    // Installed only after the first showing has been handled, so that the layout work of opening
    // the window is not counted.
    window->installEventFilter(&requests);
    window->statusBar()->installEventFilter(&requests);
    // A text too long for the panel, an empty one and a short one, so that the panel's wish for
    // room both shrinks and grows.
    for (const QString& text :
         {QStringLiteral("Range error: low --  0V  high --  0V — Fit Y in the graph, or set "
                         "limits in Option › Configure, and a great deal more text besides"),
          QString(), QStringLiteral("recording.000: 2026/03/14 09:26:53")}) {
        window->setPanelText(1, text);
        QApplication::processEvents();
        EXPECT_EQ(panel1->text(), text);
        EXPECT_EQ(QRect(panel1->mapTo(window.get(), QPoint()), panel1->size()), place);
    }
    EXPECT_EQ(requests.count, 0);
}

// A message longer than panel 1 gives up the middle of its path or address
// and shows its end; the tip and the panel's text keep it whole.
TEST_F(MainWindowTest, Panel1ShortensALongPathOrAddressInItsMiddle) {
    writeBranding();
    ASSERT_TRUE(start());
    window->show();
    QApplication::processEvents();
    auto* panel1 = window->statusBar()->findChild<StatusPanel*>("panel1");
    ASSERT_NE(panel1, nullptr);
    const QString path = QString::fromStdString(
        (home / "measurements of the bench" / "power-supply-ripple-tuesday.000").string());
    // Each case names the end that must survive the shortening: the file name's tail or the port
    // number.
    struct {
        QString text, end;
    } const cases[] = {
        {"Saved 37 records as " + path, "tuesday.000"},
        {"Publishing to broker-in-the-basement.lab.example.org:1883", ":1883"},
    };
    for (const auto& c : cases) {
        window->setPanelText(1, c.text);
        QApplication::processEvents();
        const QString shown = panel1->shownText();
        EXPECT_NE(shown, c.text);
        EXPECT_TRUE(shown.endsWith(c.end)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        // Shortened is not enough: the text must also fit the panel as measured in its own font.
        EXPECT_LE(panel1->fontMetrics().horizontalAdvance(shown), panel1->contentsRect().width());
        EXPECT_EQ(window->panelText(1), c.text);
        EXPECT_EQ(panel1->toolTip(), c.text);
    }
}

// The statistics follow the readings at most twice a second: at once after a
// quiet spell, then with the first reading after the half second. Once the
// readings stop, the panels show those of the last one.
TEST_F(MainWindowTest, StatisticsShowTwiceASecondAndEndOnTheLastReading) {
    writeBranding();
    DemoMeter meter(nullptr, "volts");
    // Readings come every 2 ms of real time, far more often than the panels may change.
    meter.setInterval(std::chrono::milliseconds(2));
    QString error;
    ASSERT_TRUE(meter.start(&error)) << error.toStdString();
    // The window paces itself by the fixture's manual clock, so the half second passes only
    // through advance(), however long the readings take.
    ASSERT_TRUE(start(clock));
    // Answers the question about unsaved samples at once, so that no dialog can hold up the test.
    window->setUnsavedQuestion([] { return UnsavedAnswer::Discard; });
    window->setPortOverride(meter.devicePath());
    window->setContinueTicked(true);
    window->setIntervalText(QStringLiteral("0"));
    window->show();
    // What the panels say now, as opposed to counted(), which builds the same three texts from the
    // current statistics.
    const auto shown = [this] {
        return (window->panelText(2) + '|' + window->panelText(3) + '|' + window->panelText(4))
            .toStdString();
    };
    const auto counted = [this] {
        const StatisticsPanels panels = statisticsPanels(state->stats, state->reading.UnitText);
        return panels.min + '|' + panels.max + '|' + panels.average;
    };
    // Readings keep changing the statistics while the clock stands still.
    const auto countedMovesOn = [&counted] {
        // Waits until a reading has really changed the texts. Without this, unchanged panels would
        // prove nothing, as there might have been nothing new to show.
        const std::string before = counted();
        return test::waitFor([&] { return counted() != before; });
    };
    // Ends the connection when the test returns: the lambda uses the local samples, while the
    // window lives on until TearDown().
    const QObject receiver;
    int samples = 0;
    QObject::connect(&window->run(), &AcquisitionRun::sampleRecorded, &receiver,
                     [&samples] { ++samples; });
    button("btnWork")->click();

    ASSERT_TRUE(test::waitFor([&samples] { return samples > 0; }));
    const std::string first = shown();
    EXPECT_NE(window->panelText(4), "") << "the first reading after a quiet spell";
    ASSERT_TRUE(countedMovesOn());
    EXPECT_EQ(shown(), first) << "within the half second";
    // The limit is tested from both sides: at 499 ms the panels must still hold the first texts,
    // and 1 ms later, at 500, the next reading may replace them.
    clock.advance(499);
    ASSERT_TRUE(countedMovesOn());
    EXPECT_EQ(shown(), first) << "still within the half second";
    clock.advance(1);
    ASSERT_TRUE(test::waitFor([&] { return shown() != first; }))
        << "a reading after the half second";

    const std::string second = shown();
    // Makes sure that statistics not yet shown are pending when the meter stops.
    ASSERT_TRUE(countedMovesOn());
    meter.stop();
    button("btnWork")->click(); // Stop
    EXPECT_EQ(shown(), second) << "the last statistics wait for their turn";
    // No reading follows any more, so the pending statistics must appear through the clock alone.
    // The check comes straight after, without a turn of the event loop.
    clock.advance(800);
    EXPECT_EQ(shown(), counted());
}

} // namespace
} // namespace zrm
