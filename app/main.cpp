/*
 * Starts the windowed program. It settles the command line and the program folder with plain
 * stderr output first, then creates the application, the context, the meter session and the main
 * window, in that order because each is built on the ones before. With --demo it also starts a
 * simulated meter and points the window at its device. The exit status is 2 for a wrong command
 * line, 1 when the folder, the window or the demo cannot be set up, and otherwise that of the
 * event loop.
 */
#include "app/mainwindow.h"
#include "base/inifile.h"
#include "base/programfolder.h"
#include "base/startup.h"
#include "meter/meterstate.h"
#include "run/metersession.h"
#include "sim/demometer.h"
#include "sim/scenarios.h"
#include "views/messagebox.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("ZRM shows and records the readings of a digital multimeter on a serial "
                       "port.\nThe program folder holds ZRM.ini, ZRM.inf, ZRM.hlp, logo.gif "
                       "and data/."));
    // Help and version are ordinary options answered further down, since the help text gains a
    // line about the chosen folder.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this text."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version."));
    parser.addOption(help);
    parser.addOption(version);
    const QCommandLineOption home(
        QStringLiteral("home"),
        QStringLiteral("Use DIR as the program folder. Without it: $ZRM_HOME, else the folder "
                       "of the zrm executable when it holds ZRM.inf and is writable (a build), "
                       "else $XDG_DATA_HOME/zrm (default ~/.local/share/zrm), which is created "
                       "and given the shipped files it lacks."),
        QStringLiteral("DIR"));
    parser.addOption(home);
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Open DEVICE (e.g. /dev/ttyUSB0) for this session instead of the port "
                       "the settings name; the settings file is not changed."),
        QStringLiteral("DEVICE"));
    parser.addOption(port);
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Run with a simulated meter on a pseudo-terminal and start recording at "
                       "once, so every view can be tried without a meter. The demo records "
                       "into data/demo/ and never publishes."));
    parser.addOption(demo);
    // Because of the default, value() gives "tour" when the option is absent; isSet() is what
    // tells whether the user gave it.
    const QCommandLineOption scenario(
        QStringLiteral("scenario"),
        QStringLiteral("With --demo: what the simulated meter measures (tour, volts, "
                       "millivolts, current, resistance, capacitance, frequency, duty, "
                       "temperature, overload, hold, lowbattery, garbled; default tour)."),
        QStringLiteral("NAME"), QStringLiteral("tour"));
    parser.addOption(scenario);
    // The options are read before the window system is touched, so --help
    // and --version work without a display.
    QStringList arguments;
    // The program name at index 0 is kept, as parse() expects it there and skips it.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // parse() returns errors instead of ending the program as process() would, and needs no
    // application object.
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "zrm: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    // Chosen before the help is answered, because the help names the folder. The same choice is
    // checked and prepared further down.
    const zrm::ProgramFolderChoice folder =
        zrm::chooseProgramFolder(zrm::currentProgramFolderInputs(parser.value(home).toStdString()));
    // Comes before the remaining checks, so help is shown even with stray arguments or an unusable
    // folder.
    if (parser.isSet(help)) {
        parser.setApplicationDescription(
            parser.applicationDescription() + QLatin1Char('\n') +
            QString::fromStdString(zrm::describeProgramFolder(folder)) + QLatin1Char('.'));
        // Without an application object the parser does not know the program's name and leaves
        // this placeholder in the usage line.
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                        QStringLiteral("zrm"))),
                   stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("zrm %s\n", ZRM_VERSION);
        return 0;
    }
    if (const QStringList stray = parser.positionalArguments(); !stray.isEmpty()) {
        std::fprintf(stderr, "zrm: unexpected argument \"%s\" (see zrm --help)\n",
                     qPrintable(stray.first()));
        return 2;
    }
    if (parser.isSet(scenario) && !parser.isSet(demo)) {
        std::fprintf(stderr, "zrm: --scenario chooses what the demo meter measures; it needs "
                             "--demo\n");
        return 2;
    }
    // Checked without --demo too, where it is the default name; the demo meter below is built with
    // it in either case.
    const std::string scenarioName = parser.value(scenario).toStdString();
    if (!zrm::isScenario(scenarioName)) {
        std::fprintf(stderr, "zrm: no scenario \"%s\"\n", scenarioName.c_str());
        return 2;
    }
    // Reported on stderr, as no message box can be shown before the application exists.
    if (const std::string problem = zrm::programFolderProblem(folder); !problem.empty()) {
        std::fprintf(stderr, "zrm: %s\n", problem.c_str());
        return 1;
    }

    // Under X, a repaint through shared memory first waits for the server to
    // be done with the last one: a round trip for every packet in every
    // window. The views send small regions, as quick in the request itself.
    qputenv("QT_XCB_NO_MITSHM", "1");
    // The platform plugin is loaded in this constructor, so the variable above must be set by now.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zrm"));
    QApplication::setApplicationVersion(QStringLiteral(ZRM_VERSION));
    // Lets the desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("zrm"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("zrm")));
    // Fusion honours the button and box colours the settings give.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // Problems and readiness are separate results: with problems but a ready folder, the message
    // is shown and the start goes on.
    std::string problems;
    const bool folderReady = zrm::prepareProgramFolder(folder, problems);
    if (!problems.empty())
        zrm::showMessage(nullptr, QString::fromStdString(problems));
    if (!folderReady)
        return 1;

    // The session, and the window through it, work on this context by reference. It is declared
    // before them and so is destroyed after them.
    auto context = std::make_unique<zrm::AppContext>();
    zrm::initialiseContext(*context, folder.folder);
    zrm::MeterSession session(*context,
                              zrm::firstMeterName(zrm::IniFile(context->settings).loaded()));

    // The window's destructor still calls the session, so the session must be declared first.
    zrm::MainWindow window(session);
    if (parser.isSet(demo))
        window.setDemoMode();
    // Demo mode is already set when this runs; the port override and the demo's control values are
    // applied after it.
    if (!window.load())
        return 1;
    if (parser.isSet(port))
        window.setPortOverride(parser.value(port));

    // Constructed in any case but started just for --demo. As a local of main() it lives until the
    // event loop has returned.
    zrm::DemoMeter demoMeter(nullptr, scenarioName);
    if (parser.isSet(demo)) {
        QString error;
        if (!demoMeter.start(&error)) {
            zrm::showMessage(&window, QStringLiteral("The demo meter cannot start: %1").arg(error));
            return 1;
        }
        // The device path is asked for once the meter has started. Set after the --port override,
        // so with both options the demo's device is the last one given.
        window.setPortOverride(demoMeter.devicePath());
        // Every packet is a sample, so the list and the graph fill at once.
        window.setContinueTicked(true);
        window.setIntervalText(QStringLiteral("0"));
        // Runs when the event loop starts, after show(), so the window is already up if begin()
        // has something to report.
        QTimer::singleShot(0, &window, [&window] { window.run().begin(); });
    }
    window.show();
    return QApplication::exec();
}
