#pragma once

#include "app/colorsettings.h"

#include <QMainWindow>
#include <QPixmap>

#include <array>
#include <functional>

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

struct State;
struct PacketOutcome;
class AnalogMeterView;
class DigitalDisplayView;
class GraphWindow;
class HelpWindow;
class ListWindow;

// frmMain: the two built-in views, the controls of a run, the view buttons,
// the status bar and the menus. It lives for the whole program; closing it
// ends the program.
class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    MainWindow(State& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The load step: logo, data folder, temperature letter, branding file and
    // colours. False when the branding file is missing or invalid; the message
    // has been shown and the program must end.
    bool load();

    // Everything a decoded packet changes on screen, in the order of a pass:
    // the graph frame, the analog scale when its full scale changed, the
    // refreshes a sign or unit change asks for, then both displays.
    void showReading(const PacketOutcome& outcome);

    void setPanelText(int panel, const QString& text); // panels 1 to 5
    QString panelText(int panel) const;

    // Where the program's messages go; a message box unless replaced (tests).
    void setMessageHandler(std::function<void(const QString&)> handler);

    DigitalDisplayView* digitalView() const { return m_digital; }
    AnalogMeterView* analogView() const { return m_analog; }
    GraphWindow* graphWindow() const { return m_graph; }
    ListWindow* listWindow() const { return m_list; }
    const ColorSettings& colors() const { return m_colors; }
    void applyColors(const ColorSettings& colors);

  signals:
    // btnWork clicked: Begin when idle, Stop during a run.
    void beginStopClicked();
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

  private:
    void buildControls();
    void buildMenus();
    void buildStatusBar();
    QAction* addCommand(QMenu* menu, const char* name, const QString& text,
                        std::function<void()> action);
    void addSeparator(QMenu* menu, const char* name);
    // Runs the command unless a run is active, which gets "Please stop first!".
    std::function<void()> guarded(std::function<void()> action);
    void message(const QString& text);

    void pressViewButton(int index);
    void toggleWindow(QWidget* window);
    void continueClicked();
    void recordClicked();
    void showAbout();
    void showHelp();
    void resetStatistics();
    void applyTimeBoxColors();
    void updateClock();

    State& m_state;
    ColorSettings m_colors;
    QPixmap m_logo;
    std::function<void(const QString&)> m_message;

    QFrame* m_picture1 = nullptr;
    DigitalDisplayView* m_digital = nullptr;
    AnalogMeterView* m_analog = nullptr;
    QPushButton* m_btnWork = nullptr;
    QCheckBox* m_chkRecord = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QCheckBox* m_chkContinue = nullptr;
    QLineEdit* m_txtTime = nullptr;
    QLineEdit* m_txtInterval = nullptr;
    std::array<QPushButton*, 5> m_dMode{};
    std::array<QLabel*, 5> m_panels{};
    QTimer* m_timer3 = nullptr;
    GraphWindow* m_graph = nullptr;
    ListWindow* m_list = nullptr;
    HelpWindow* m_help = nullptr;
};

} // namespace zrm
