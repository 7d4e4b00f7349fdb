#include "app/mainwindow.h"
#include "run/metersession.h"

#include "base/colorsettings.h"
#include "base/inifile.h"
#include "base/startup.h"
#include "dialogs/colordialog.h"
#include "tests/dialogs/settingsfolder.h"
#include "views/digitaldisplayview.h"

#include <QAbstractButton>
#include <QLabel>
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

    // The colour a swatch of the dialog shows.
    static QColor swatchColor(const ColorDialog& dialog, int row) {
        return dialog.swatch(row)->palette().color(QPalette::Window);
    }

    ColorSettings m_live;
};

// The main window takes the dialog's colours: the Button row leaves "One"
// alone and the digital fore colour reaches only the digits, points and minus.
TEST_F(MainWindowColors, TakesTheChosenColours) {
    AppContext context;
    initialiseContext(context, m_dir.string());
    MeterSession session(context, kFirstMeterName);
    MainWindow window(session);
    window.applyColors(m_live);
    auto* one = window.findChild<QPushButton*>(QStringLiteral("dMode4"));
    auto* digital = window.findChild<QPushButton*>(QStringLiteral("dMode0"));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(digital, nullptr);
    const QColor oneBefore = one->palette().color(QPalette::Button);
    const QColor digitalBack = window.digitalView()->palette().color(QPalette::Window);

    auto dialog = std::make_unique<ColorDialog>(m_settings, window.colors());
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

// A time box colour chosen while "Continue" is off: kept in the settings,
// shown by the boxes once enabled and by the dialog when it opens again, and
// not overwritten by the greyed look at the next OK.
TEST_F(MainWindowColors, TheTimeBoxColourChosenIsKeptAndShown) {
    AppContext context;
    initialiseContext(context, m_dir.string());
    MeterSession session(context, kFirstMeterName);
    MainWindow window(session);
    window.applyColors(m_live);
    auto* time = window.findChild<QWidget*>(QStringLiteral("txtTime"));
    auto* interval = window.findChild<QWidget*>(QStringLiteral("txtInterval"));
    auto* cont = window.findChild<QAbstractButton*>(QStringLiteral("chkContinue"));
    const QColor greyed = time->palette().color(QPalette::Base);
    const QColor chosen(200, 10, 20);

    auto pick = [&](std::optional<QColor> colour) {
        ColorDialog dialog(m_settings, window.colors());
        QObject::connect(&dialog, &ColorDialog::colorsAccepted, &window, &MainWindow::applyColors);
        dialog.setColorPicker([&](const QColor&) { return colour; });
        if (colour)
            dialog.changeButton(8)->click();
        const QColor shown = swatchColor(dialog, 8);
        dialog.btnOK()->click();
        return shown;
    };
    pick(chosen);
    EXPECT_NE(iniText().find("\nTimeBColor=&H140AC8\n"), std::string::npos) << iniText();
    EXPECT_EQ(context.settings.TimeBackColorText.trimmed(), "&H140AC8");
    EXPECT_EQ(time->palette().color(QPalette::Base), greyed) << "greyed while Continue is off";

    EXPECT_EQ(pick(std::nullopt), chosen) << "the dialog shows the stored choice";
    EXPECT_NE(iniText().find("\nTimeBColor=&H140AC8\n"), std::string::npos) << iniText();

    cont->click();
    EXPECT_EQ(time->palette().color(QPalette::Base), chosen);
    EXPECT_EQ(interval->palette().color(QPalette::Base), chosen);
    pick(QColor(0, 0, 255)); // with the boxes enabled the choice shows at once
    EXPECT_EQ(time->palette().color(QPalette::Base), QColor(0, 0, 255));
}

} // namespace
} // namespace zrm
