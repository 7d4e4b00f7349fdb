#include "app/mainwindow.h"

#include "base/colorsettings.h"
#include "base/inifile.h"
#include "base/startup.h"
#include "dialogs/colordialog.h"
#include "tests/dialogs/settingsfolder.h"
#include "views/digitaldisplayview.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zrm {
namespace {

class MainWindowColors : public SettingsFolder {
  protected:
    void SetUp() override {
        SettingsFolder::SetUp();
        m_live = readColorSettings(IniFile(m_settings));
    }

    ColorSettings m_live;
};

// The main window takes the dialog's colours: the Button row leaves "One"
// alone and the digital fore colour reaches only the digits, points and minus.
TEST_F(MainWindowColors, TakesTheChosenColours) {
    State state;
    initialiseState(state, m_dir.string());
    MainWindow window(state);
    window.applyColors(m_live);
    auto* one = window.findChild<QPushButton*>(QStringLiteral("dMode4"));
    auto* digital = window.findChild<QPushButton*>(QStringLiteral("dMode0"));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(digital, nullptr);
    const QColor oneBefore = one->palette().color(QPalette::Button);
    const QColor digitalBack = window.digitalView()->palette().color(QPalette::Window);

    auto dialog = std::make_unique<ColorDialog>(m_settings, window.colors(), false);
    dialog->setColorPicker([](const QColor&) { return std::optional<QColor>(QColor(9, 99, 199)); });
    QObject::connect(dialog.get(), &ColorDialog::colorsAccepted, &window, &MainWindow::applyColors);
    dialog->changeButton(6)->click();
    dialog->changeButton(1)->click();
    dialog->btnOK()->click();

    EXPECT_EQ(digital->palette().color(QPalette::Button), QColor(9, 99, 199));
    EXPECT_EQ(one->palette().color(QPalette::Button), oneBefore);
    EXPECT_EQ(window.digitalView()->foreColor(), QColor(9, 99, 199));
    EXPECT_EQ(window.digitalView()->palette().color(QPalette::Window), digitalBack);
}

} // namespace
} // namespace zrm
