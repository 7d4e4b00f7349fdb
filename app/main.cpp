#include "app/mainwindow.h"
#include "app/programfolder.h"
#include "app/startup.h"
#include "app/state.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStyleFactory>

#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zrm"));
    QApplication::setApplicationVersion(QStringLiteral(ZRM_VERSION));
    // Fusion honours the button and box colours the settings give.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("ZRM shows and records the readings of a digital multimeter on a serial "
                       "port.\nThe program folder holds ZRM.ini, ZRM.inf, ZRM.hlp, logo.gif "
                       "and data/."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption home(
        QStringLiteral("home"),
        QStringLiteral("Use DIR as the program folder (default: $ZRM_HOME, else the folder of "
                       "the zrm executable)."),
        QStringLiteral("DIR"));
    parser.addOption(home);
    parser.process(app);

    auto state = std::make_unique<zrm::State>();
    zrm::initialiseState(*state, zrm::resolveProgramFolder(parser.value(home).toStdString()));

    zrm::MainWindow window(*state);
    if (!window.load())
        return 1;
    window.show();
    return QApplication::exec();
}
