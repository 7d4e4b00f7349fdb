// The main window as the host of an acquisition run and of the recorder.
#include "app/mainwindow.h"

#include "app/state.h"
#include "views/graphwindow.h"
#include "views/listwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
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

bool MainWindow::continueTicked() const {
    return m_chkContinue->isChecked();
}

QString MainWindow::intervalText() const {
    return m_txtInterval->text();
}

QString MainWindow::timeText() const {
    return m_txtTime->text();
}

void MainWindow::showStatistics(const StatisticsPanels& panels) {
    m_pendingStatistics = panels;
    if (m_statisticsTimer->isActive())
        return;
    if (!m_statisticsShown.isValid() || m_statisticsShown.elapsed() >= kStatisticsIntervalMs)
        showPendingStatistics();
    else
        m_statisticsTimer->start(
            static_cast<int>(kStatisticsIntervalMs - m_statisticsShown.elapsed()));
}

void MainWindow::showPendingStatistics() {
    if (!m_pendingStatistics)
        return;
    setPanelText(2, QString::fromStdString(m_pendingStatistics->min));
    setPanelText(3, QString::fromStdString(m_pendingStatistics->max));
    setPanelText(4, QString::fromStdString(m_pendingStatistics->average));
    m_pendingStatistics.reset();
    m_statisticsShown.start();
}

void MainWindow::setPanel1(const QString& text) {
    setPanelText(1, text);
}

void MainWindow::setRunningCaption(bool running) {
    m_btnWork->setText(running ? QStringLiteral("Stop") : QStringLiteral("Begin"));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    QCoreApplication::quit();
}

void MainWindow::tooManyFiles() {
    message(QStringLiteral("Too many files!"));
    QCoreApplication::exit(1);
}

void MainWindow::clearList() {
    m_list->clearRows();
}

void MainWindow::addListRow(const std::string& tabText) {
    m_list->addRowUtf8(tabText);
}

void MainWindow::repaintGraph() {
    m_graph->refresh();
}

void MainWindow::plotGraphPoint(std::int32_t n) {
    m_graph->PlotGraphPoint(n);
}

} // namespace zrm
