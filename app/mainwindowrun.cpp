// The main window as the host of an acquisition run and of the recorder.
#include "app/mainwindow.h"

#include "app/opencommand.h"
#include "app/savecommand.h"
#include "files/recorder.h"
#include "files/savepaths.h"
#include "meter/meterstate.h"
#include "meter/samplingschedule.h"
#include "views/graphwindow.h"
#include "views/listwindow.h"
#include "views/statuspanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace zrm {

void MainWindow::setPortOverride(const QString& device) {
    m_run->setPortOverride(device);
}

void MainWindow::setContinueTicked(bool ticked) {
    m_chkContinue->setChecked(ticked);
    continueClicked();
}

void MainWindow::setIntervalText(const QString& seconds) {
    m_txtInterval->setText(seconds);
}

void MainWindow::message(const QString& text) {
    m_message(text);
}

void MainWindow::message(const std::string& text) {
    message(QString::fromStdString(text));
}

void MainWindow::pushRunConfig() {
    // The controls may not all exist yet while the window is built.
    if (!m_chkRecord || !m_chkContinue || !m_txtTime || !m_txtInterval)
        return;
    RunConfig config;
    config.record = m_chkRecord->isChecked();
    config.continueTicked = m_chkContinue->isChecked();
    config.interval = wholeSecondsFromText(m_txtInterval->text().toStdString());
    config.runTime = runTimeFromText(m_txtTime->text().toStdString());
    m_run->setConfig(config);
}

void MainWindow::showStatistics(const StatisticsPanels& panels) {
    m_pendingStatistics = panels;
    m_statistics.request();
}

void MainWindow::showPendingStatistics() {
    if (!m_pendingStatistics)
        return;
    setPanelText(2, QString::fromStdString(m_pendingStatistics->min));
    setPanelText(3, QString::fromStdString(m_pendingStatistics->max));
    setPanelText(4, QString::fromStdString(m_pendingStatistics->average));
    m_pendingStatistics.reset();
}

void MainWindow::showLinkStatus(const std::string& utf8) {
    const QString text = QString::fromStdString(utf8);
    // A link message is long and the statistics panels stand still while no
    // readings come, so panel 1 takes their room while the message stands.
    for (int panel = 1; panel <= 3; ++panel)
        m_panels[panel]->setVisible(text.isEmpty());
    QLabel* panel1 = m_panels[0];
    if (text.isEmpty()) {
        setPanelText(1, m_brokerText);
        panel1->setToolTip(m_brokerDetail);
        return;
    }
    // A long device name (a by-id path) gives way in its middle.
    setPanelText(1, text);
    panel1->setToolTip(text);
}

void MainWindow::setRunningCaption(bool running) {
    m_btnWork->setText(running ? QStringLiteral("Stop") : QStringLiteral("Begin"));
}

void MainWindow::setUnsavedQuestion(UnsavedQuestion question) {
    m_unsavedQuestion = std::move(question);
}

void MainWindow::workClicked() {
    if (m_open->isReading())
        message(QStringLiteral("Please wait until the file is read."));
    else if (m_run->phase() != AcquisitionRun::Phase::Idle)
        m_run->stop();
    else if (const std::string busy = m_recorder->claimDataFolder(); !busy.empty())
        message(busy);
    else if (mayDropUnsavedRecording())
        m_run->begin();
}

bool MainWindow::mayDropUnsavedRecording() {
    if (!hasRecordingToSave(m_state.samples, m_recorder->dataFolder()))
        return true;
    switch (m_unsavedQuestion()) {
    case UnsavedAnswer::Save:
        m_run->stop();
        return m_save->run();
    case UnsavedAnswer::Discard:
        m_recorder->forgetUnsavedRecording();
        return true;
    case UnsavedAnswer::Cancel:
        break;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!mayDropUnsavedRecording()) {
        event->ignore();
        return;
    }
    m_run->stop();
    m_recorder->closeLogFile();
    event->accept();
    // Qt gives up quitting when any window refuses to close, and the list and
    // graph windows refuse (they only hide, keeping their contents). Hidden
    // windows are not asked.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->hide();
    QCoreApplication::quit();
}

void MainWindow::tooManyFiles() {
    message(QStringLiteral("Too many files!"));
    QCoreApplication::exit(1);
}

void MainWindow::clearList() {
    m_list->clearRows();
}

void MainWindow::addListRow(std::string_view tabText) {
    m_list->addRowUtf8(tabText);
}

void MainWindow::setPanelText(int panel, const std::string& text) {
    setPanelText(panel, QString::fromStdString(text));
}

void MainWindow::repaintGraph() {
    m_graph->refresh();
}

void MainWindow::plotGraphPoint(std::int32_t n) {
    m_graph->PlotGraphPoint(n);
}

} // namespace zrm
