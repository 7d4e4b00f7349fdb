#pragma once

#include "app/unsavedquestion.h"
#include "base/colorsettings.h"
#include "run/acquisitionrun.h"
#include "run/metersession.h"
#include "views/messagebox.h"
#include "views/pacer.h"

#include <QMainWindow>
#include <QPixmap>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace zrm {

struct MeterState;
struct PacketOutcome;
class AnalogMeterView;
class DigitalDisplayView;
class GraphWindow;
class HelpWindow;
class ListWindow;
class ExportCommand;
class OpenCommand;
class ReaderWindowViews;
class Printing;
class PublishControl;
class SaveCommand;
class StatusPanel;

// frmMain: the two built-in views, the controls of a run, the view buttons,
// the status bar and the menus. It lives for the whole program; closing it
// ends the program.
class MainWindow : public QMainWindow, private RunHost {
    Q_OBJECT

  public:
    // Shows session, the program's first meter, for the window's whole life.
    // The displays, statistics and tool windows are paced by clock, which
    // must outlive the window.
    MainWindow(MeterSession& session, QWidget* parent = nullptr,
               PaceClock& clock = PaceClock::system());
    ~MainWindow() override;

    // The load step: logo, data folder, temperature letter, branding file,
    // colours, and the notice of an unsaved recording an earlier process left
    // in the data folder (Save works on it, Begin asks). False when the
    // branding file is missing or invalid; the message has been shown and the
    // program must end.
    bool load();

    // Everything a decoded packet changes on screen, in the order of a pass:
    // the graph frame, the analog scale when its full scale changed, the
    // refreshes a sign or unit change asks for, then both displays.
    void showReading(const PacketOutcome& outcome);

    // The demo: records into a data folder of its own (data/demo) and never
    // publishes, so simulated readings reach neither the user's working files
    // nor a broker. Before load().
    void setDemoMode();
    // The device to use instead of the settings file's port (--port, --demo).
    void setPortOverride(const QString& device);
    // Ticks or clears "Continue" as a click would.
    void setContinueTicked(bool ticked);
    void setIntervalText(const QString& seconds);
    AcquisitionRun& run() { return *m_run; }
    Recorder& recorder() { return *m_recorder; }

    void setPanelText(int panel, const QString& text); // panels 1 to 5
    QString panelText(int panel) const;

    // Where the program's messages go; a message box unless replaced (tests).
    void setMessageHandler(MessageHandler handler);
    // Asked before Begin or the end of the program throws away an unsaved
    // recording; a message box unless replaced (tests).
    void setUnsavedQuestion(UnsavedQuestion question);
    SaveCommand& saveCommand() { return *m_save; }

    DigitalDisplayView* digitalView() const { return m_digital; }
    AnalogMeterView* analogView() const { return m_analog; }
    GraphWindow* graphWindow() const { return m_graph; }
    ListWindow* listWindow() const { return m_list; }
    const ColorSettings& colors() const { return m_colors; }
    void applyColors(const ColorSettings& colors);

  signals:
    // The "One" button asked for a sample during a run.
    void oneSampleRequested();
    // The guarded commands that other parts carry out, once allowed.
    void openRequested();
    void saveRequested();
    void printSetupRequested();
    void printListRequested();
    void printGraphRequested();
    void portDialogRequested();
    void optionsDialogRequested();
    void colorDialogRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing the main window (Quit too) ends the program with the list,
    // graph and help windows, once an unsaved recording has been saved or
    // given up; a run still going is stopped and its file closed first.
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void buildMenus();
    void buildStatusBar();
    QAction* addCommand(QMenu* menu, const char* name, const QString& text,
                        std::function<void()> action);
    void addSeparator(QMenu* menu, const char* name);
    // Runs the command unless a run is active, which gets "Please stop first!".
    std::function<void()> guarded(std::function<void()> action);

    void workClicked();
    // Asks about an unsaved recording that is about to go; true to go on.
    // Save stops a run first, so that the copy holds its last records;
    // Discard gives the recording up for good.
    bool mayDropUnsavedRecording();
    // logo.gif of the program folder as it is now; null when unreadable.
    QPixmap logoPicture() const;

    void pressViewButton(int index);
    void toggleWindow(QWidget* window);
    void continueClicked();
    void recordClicked();
    void showAbout();
    void showPortDialog();
    void showOptionsDialog();
    void showColorDialog();
    void showPublishDialog();
    void showHelp();
    void resetStatistics();
    void applyTimeBoxColors();
    void updateClock();
    void showPendingStatistics();
    void showDisplays();

    // The run's configuration as the controls now say it, handed to the run.
    void pushRunConfig();

    // What the run and the recorder tell the window, in standard strings
    // turned into the window's own at this edge.
    void showStatistics(const StatisticsPanels& panels) override;
    void showLinkStatus(const std::string& utf8) override;
    void setRunningCaption(bool running) override;
    void message(const std::string& text) override;
    void message(const QString& text);
    void tooManyFiles() override;
    void clearList() override;
    void addListRow(std::string_view tabText) override;
    void setPanelText(int panel, const std::string& text) override;
    void repaintGraph() override;
    void plotGraphPoint(std::int32_t n) override;

    MeterSession& m_session;
    MeterState& m_state;
    PaceClock& m_paceClock;
    Recorder* m_recorder;
    AcquisitionRun* m_run;
    bool m_demo = false;
    ColorSettings m_colors;
    QPixmap m_logo;
    MessageHandler m_message;
    UnsavedQuestion m_unsavedQuestion;

    // The window's controls keep the short names the settings, help and tests
    // know them by.
    QFrame* m_picture1 = nullptr; // sunken frame around the digital display
    DigitalDisplayView* m_digital = nullptr;
    AnalogMeterView* m_analog = nullptr;
    QPushButton* m_btnWork = nullptr;
    QCheckBox* m_chkRecord = nullptr;
    QGroupBox* m_frame1 = nullptr; // "Continue", Time and Sample interval
    QCheckBox* m_chkContinue = nullptr;
    QLineEdit* m_txtTime = nullptr;
    QLineEdit* m_txtInterval = nullptr;
    // View buttons Digital, Analog, List, Graph, and One (index 4).
    std::array<QPushButton*, 5> m_dMode{};
    std::array<StatusPanel*, 5> m_panels{}; // status bar: message, min, max, average, clock
    QTimer* m_timer3 = nullptr;             // once a second: the clock in panel 5
    qint64 m_clockSecond = -1;              // the second panel 5 shows, since the epoch
    static constexpr int kClockLateMs = 300;
    // Statistics texts not yet shown. Panels 2 to 4 change twice a second at
    // most, with a reading (every other one of the meter's four a second), in
    // the same repaint as the displays; the last texts always show.
    std::optional<StatisticsPanels> m_pendingStatistics;
    Pacer m_statistics{m_paceClock, std::chrono::milliseconds(500),
                       [this] { showPendingStatistics(); }, std::chrono::milliseconds(300)};
    // The digital and analog displays follow the packets at most 25 times a
    // second; the newest reading is always shown.
    Pacer m_displays{m_paceClock, std::chrono::milliseconds(40), [this] { showDisplays(); }};
    GraphWindow* m_graph = nullptr;
    ListWindow* m_list = nullptr;
    HelpWindow* m_help = nullptr;
    std::unique_ptr<ReaderWindowViews> m_readerViews;
    std::unique_ptr<OpenCommand> m_open;
    std::unique_ptr<SaveCommand> m_save;
    std::unique_ptr<ExportCommand> m_export;
    Printing* m_printing = nullptr;
    PublishControl* m_publishing = nullptr;
    // The broker's state as the publisher last told it, shown again in panel
    // 1 when a link status gives way.
    QString m_brokerText, m_brokerDetail;
};

} // namespace zrm
