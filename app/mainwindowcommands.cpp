// The main window's load step, its commands and the view updates of a pass.
#include "app/mainwindow.h"

#include "app/helpwindow.h"
#include "app/opencommand.h"
#include "app/publishcontrol.h"
#include "base/inifile.h"
#include "base/regularfile.h"
#include "dialogs/aboutdialog.h"
#include "dialogs/colordialog.h"
#include "dialogs/colorrows.h"
#include "dialogs/optionsdialog.h"
#include "dialogs/portdialog.h"
#include "dialogs/publishdialog.h"
#include "files/branding.h"
#include "meter/acquire.h"
#include "meter/meterstate.h"
#include "meter/statistics.h"
#include "views/analogmeterview.h"
#include "views/digitaldisplayview.h"
#include "views/graphwindow.h"
#include "views/listwindow.h"
#include "views/qtcolor.h"
#include "views/statuspanel.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <system_error>

namespace zrm {

namespace {

// Three roles are set because widget kinds paint their background from different ones: frames from
// Window, line edits from Base, push buttons from Button. Starting from the widget's own palette
// keeps its other roles, such as the text colour. Without autoFillBackground a plain child widget
// would let its parent show through.
void setBackground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Button, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Only a regular file is read: a FIFO in the picture's place would hold up
// the start for ever.
QPixmap readPicture(const std::filesystem::path& path) {
    RegularFile regular(path.string());
    if (!regular.isOpen())
        return {};
    QFile file;
    // release() gives up the handle and AutoCloseHandle makes the QFile close it, so exactly one
    // object owns it at a time.
    if (!file.open(regular.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {};
    // The reader decodes from the open file, which must stay in scope until read() returns. A
    // picture that cannot be decoded gives a null image and so a null pixmap, the same result as
    // the early returns above.
    return QPixmap::fromImage(QImageReader(&file).read());
}

} // namespace

void MainWindow::setMessageHandler(MessageHandler handler) {
    m_message = std::move(handler);
}

// The checks run when the returned function is called, not when it is made, so one wrapper built
// with the menus follows every later change of state. It captures this and must not outlive the
// window. A run is tested first, so only one message appears even if both conditions hold.
std::function<void()> MainWindow::guarded(std::function<void()> action) {
    return [this, action = std::move(action)] {
        if (m_run->running())
            message(QStringLiteral("Please stop first!"));
        else if (m_open->isReading()) // the buffers are being filled
            message(QStringLiteral("Please wait until the file is read."));
        else
            action();
    };
}

// Only the branding file can make this return false; a failed logo, data folder or settings file
// lets the start go on. setDemoMode() has to come first, because the search for an unsaved
// recording below depends on m_demo.
bool MainWindow::load() {
    const std::filesystem::path folder = m_state.context.settings.ProgramFolder;

    // A missing or unreadable logo leaves the picture empty; the rest works.
    m_logo = logoPicture();
    m_analog->setLogo(m_logo);

    // Only inside a program folder that exists: a mistyped --home must not
    // leave folders behind (the missing branding file then ends the program).
    const std::filesystem::path data = folder / "data";
    // The conditions stop at the first that settles the matter. create_directory() also returns
    // false, with no error, when the folder has appeared in the meantime, hence the last test of
    // error: only a real failure is reported, with the code that call left.
    std::error_code error;
    if (std::filesystem::is_directory(folder, error) &&
        !std::filesystem::is_directory(data, error) &&
        !std::filesystem::create_directory(data, error) && error)
        message(QStringLiteral("Cannot create the data folder %1: %2")
                    .arg(QString::fromStdString(data.string()),
                         QString::fromStdString(error.message())));

    m_digital->setTemperatureLetter(QString::fromStdString(m_state.reading.TempUnitLetter));

    const BrandingReadResult branding = readBrandingAtStartup(folder / "ZRM.inf");
    if (branding.status == BrandingStatus::Missing) {
        message(QStringLiteral("File ZRM.INF not found!"));
        return false;
    }
    if (branding.status == BrandingStatus::Invalid) {
        message(QStringLiteral("Invalid ZRM.INF file!"));
        return false;
    }
    // Reached only after both checks, so a failed load leaves the context's branding untouched.
    m_state.context.branding = branding.texts;

    const IniFile settingsFile = IniFile(m_state.context.settings).loaded();
    if (const std::string problem = settingsFile.problem(); !problem.empty())
        message(
            QStringLiteral("The settings file %1 cannot be read: %2. ZRM uses the default "
                           "settings.")
                .arg(QString::fromStdString(settingsFile.path()), QString::fromStdString(problem)));
    applyColors(readColorSettings(settingsFile));

    // The demo's own recordings are only ever replaced by the next demo.
    if (!m_demo && m_recorder->adoptUnsavedRecording()) {
        const QString folder = QString::fromStdString(m_recorder->dataFolder());
        setPanelText(1, QStringLiteral("An unsaved recording is in %1: File › Save Data File "
                                       "keeps it")
                            .arg(folder));
        // setPanelText() counts panels from 1 and the array from 0, so this is the same panel 1.
        // The notice is not permanent: an empty link status puts the broker's text and detail in
        // its place.
        m_panels[0]->setToolTip(
            QStringLiteral("The working log files in %1 hold a recording that was not saved "
                           "(the program ended before, or zrm-cli record made it). Save Data "
                           "File keeps it; Begin asks before it is replaced.")
                .arg(folder));
    }
    return true;
}

// The folder is appended to the present one, "data" becoming "data/demo", so a second call would
// nest another level.
void MainWindow::setDemoMode() {
    m_demo = true;
    m_recorder->setDataFolder(m_recorder->dataFolder() + "/demo");
    m_publishing->setEnabled(false);
}

void MainWindow::applyColors(const ColorSettings& colors) {
    // Stored before anything else, since applyTimeBoxColors() below reads m_colors and not the
    // argument.
    m_colors = colors;
    m_state.context.settings.TimeBackColorText = colors.timeBackText;
    const QPalette& base = palette();
    auto color = [&](ColorSlot slot) { return toQColor(colors[slot], base); };

    setBackground(m_picture1, color(ColorSlot::Back));
    m_digital->setColors(color(ColorSlot::DigitalFore), color(ColorSlot::DigitalBack));
    m_analog->setColors(color(ColorSlot::AnalogFore), color(ColorSlot::AnalogBack));
    // The fifth view button, One at index 4, is left out and keeps its own background.
    for (QPushButton* button : {m_btnWork, m_dMode[0], m_dMode[1], m_dMode[2], m_dMode[3]})
        setBackground(button, color(ColorSlot::Button));
    // Only the text colour is set here. The background also depends on the Continue tick, so
    // applyTimeBoxColors() sets it, both from here and whenever the tick changes.
    for (QLineEdit* box : {m_txtTime, m_txtInterval}) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Text, color(ColorSlot::TimeFore));
        box->setPalette(palette);
    }
    applyTimeBoxColors();
    m_graph->setColors(color(ColorSlot::GraphBack), color(ColorSlot::GraphFore));
    // The colours are matched by position, so this order must stay in step with the type
    // setGridColors() takes.
    m_list->setGridColors({color(ColorSlot::GridBack), color(ColorSlot::GridBackOutside),
                           color(ColorSlot::GridBackFixed), color(ColorSlot::GridBackSelected),
                           color(ColorSlot::GridFore), color(ColorSlot::GridForeFixed),
                           color(ColorSlot::GridForeSelected), color(ColorSlot::GridLines),
                           color(ColorSlot::GridLinesFixed)});
}

void MainWindow::applyTimeBoxColors() {
    const ColorValue value = timeBoxBackColor(m_colors, m_chkContinue->isChecked());
    const QColor back = toQColor(value, palette());
    for (QLineEdit* box : {m_txtTime, m_txtInterval}) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, back);
        palette.setColor(QPalette::Window, back);
        box->setPalette(palette);
    }
}

// Works from the tick as it stands, so repeated calls do no harm. setChecked() does not emit
// clicked(), which is why code that sets the tick itself calls this afterwards.
void MainWindow::continueClicked() {
    const bool on = m_chkContinue->isChecked();
    // One is for recording single samples: Record ticked and Continue clear enables it, both
    // ticked disables it.
    m_dMode[4]->setEnabled(!on && m_chkRecord->isChecked());
    m_txtTime->setEnabled(on);
    m_txtInterval->setEnabled(on);
    applyTimeBoxColors();
    pushRunConfig();
}

void MainWindow::recordClicked() {
    const bool on = m_chkRecord->isChecked();
    if (!on) {
        // Continue means nothing without Record, so it is cleared first; the enabling of One below
        // then sees the new tick.
        m_chkContinue->setChecked(false);
        continueClicked();
    }
    m_frame1->setEnabled(on);
    m_chkContinue->setEnabled(on);
    m_dMode[4]->setEnabled(on && !m_chkContinue->isChecked());
    pushRunConfig();
}

// The index is the button's place in m_dMode; other values do nothing.
void MainWindow::pressViewButton(int index) {
    switch (index) {
    case 0:
        m_digital->setVisible(!m_digital->isVisible());
        break;
    case 1:
        m_analog->setVisible(!m_analog->isVisible());
        break;
    case 2:
        toggleWindow(m_list);
        break;
    case 3:
        toggleWindow(m_graph);
        break;
    case 4:
        if (m_run->running()) {
            // The flag is set before the signal, so a directly connected slot already finds the
            // request. Without a run the press is ignored.
            m_state.run.OneSampleRequest = true;
            emit oneSampleRequested();
        }
        break;
    }
}

void MainWindow::toggleWindow(QWidget* window) {
    if (window->isVisible()) {
        window->hide();
    } else {
        // show() alone may leave the window behind others, hence raise().
        window->show();
        window->raise();
    }
}

QPixmap MainWindow::logoPicture() const {
    return readPicture(std::filesystem::path(m_state.context.settings.ProgramFolder) / "logo.gif");
}

void MainWindow::showAbout() {
    // The logo as it is now: it may have been changed or removed since start-up.
    AboutDialog about(m_state.context.settings.ProgramFolder, logoPicture(), this);
    about.exec();
}

void MainWindow::showPortDialog() {
    PortDialog dialog(m_state.context.settings, this);
    dialog.exec();
}

void MainWindow::showOptionsDialog() {
    OptionsDialog dialog(m_state, this);
    dialog.setGraphHeight(m_graph->pictureHeightTwips());
    // Both views redraw whenever the dialog asks, even before it is accepted; the connections end
    // with the dialog.
    connect(&dialog, &OptionsDialog::redrawRequested, m_analog, &AnalogMeterView::refresh);
    connect(&dialog, &OptionsDialog::redrawRequested, m_graph, &GraphWindow::refresh);
    // A reading on display keeps the letter it was taken in; the new letter
    // comes with the next temperature reading.
    if (dialog.exec() == QDialog::Accepted)
        m_digital->setTemperatureLetter(QString::fromStdString(m_state.reading.TempUnitLetter));
}

void MainWindow::showColorDialog() {
    ColorDialog dialog(m_state.context.settings, m_colors, this);
    // New colours arrive through the signal, so the result of exec() is not needed.
    connect(&dialog, &ColorDialog::colorsAccepted, this, &MainWindow::applyColors);
    dialog.exec();
}

void MainWindow::showPublishDialog() {
    PublishDialog dialog(m_state.context.settings, this);
    dialog.exec();
}

void MainWindow::showHelp() {
    // Made on first use and then kept; as its parent, the main window deletes it.
    if (!m_help)
        m_help = new HelpWindow(this);
    m_help->showContents(
        QString::fromStdString(m_state.context.settings.ProgramFolder + "/ZRM.hlp"));
}

void MainWindow::resetStatistics() {
    ResetStatistics(m_state.stats, m_state.reading.LastValue);
}

void MainWindow::showReading(const PacketOutcome& outcome) {
    m_graph->DrawGraphFrame();
    // A meter may change scale with every packet; the dial and the graph are
    // drawn anew at most five times a second.
    if (outcome.fullScaleChanged)
        m_analog->showNewScale();
    // This flag concerns both views, unlike the packet's own full scale change above, which
    // touches the dial alone. It is cleared here so that the next packet does not ask for the same
    // redraw again.
    if (m_state.run.ScaleChanged) {
        m_analog->showNewScale();
        m_graph->showNewScale();
        m_state.run.ScaleChanged = false;
    }
    // The meter sends four packets a second and each shows at once; a faster
    // line shows the newest reading 25 times a second, which is all an eye
    // can follow, instead of repainting for every packet.
    m_displays.request();
}

// Called by the m_displays pacer, at most once in 40 ms: at 100 packets a second, about one
// request in four leads to a drawing. No reading is passed along, so skipped requests leave
// nothing stale to show. Updating the clock here lets panel 5 change in the same repaint as the
// displays.
void MainWindow::showDisplays() {
    m_digital->ShowDigitalReading();
    m_analog->DrawAnalogMeter();
    updateClock();
}

} // namespace zrm
