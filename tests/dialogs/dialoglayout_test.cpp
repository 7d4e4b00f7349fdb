/*
 * Builds the four dialogs one after another, shows each and walks its widget tree, gathering a
 * sentence for every control that leaves its parent or overlaps a sibling. The walk calls itself
 * for each child, so nested groups are covered as well. A dialog passes when its list stays empty,
 * and a failure prints the names gathered.
 */
#include "base/colorsettings.h"
#include "base/inifile.h"
#include "base/startup.h"
#include "dialogs/colordialog.h"
#include "dialogs/optionsdialog.h"
#include "dialogs/portdialog.h"
#include "dialogs/publishdialog.h"
#include "settingsfolder.h"
#include "tests/testmeter.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>

namespace zrm {
namespace {

QString nameOf(const QWidget* widget) {
    return widget->objectName() + '(' + widget->metaObject()->className() + ')';
}

// Every shown control lies inside its parent and clear of its siblings.
std::vector<QString> layoutFaults(QWidget* parent) {
    std::vector<QString> faults;
    QList<QWidget*> children;
    for (QObject* object : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        // Child windows are skipped because their geometry is in screen coordinates, not the
        // parent's.
        if (widget && widget->isVisible() && !widget->isWindow())
            children << widget;
    }
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (!parent->rect().contains(children[i]->geometry()))
            faults.push_back(nameOf(children[i]) + " leaves " + nameOf(parent));
        // Starting at i + 1 reports a pair once: three children give the pairs 0-1, 0-2 and 1-2.
        for (qsizetype j = i + 1; j < children.size(); ++j) {
            if (children[i]->geometry().intersects(children[j]->geometry()))
                faults.push_back(nameOf(children[i]) + " overlaps " + nameOf(children[j]));
        }
        const std::vector<QString> inner = layoutFaults(children[i]);
        faults.insert(faults.end(), inner.begin(), inner.end());
    }
    return faults;
}

class DialogLayout : public SettingsFolder {};

TEST_F(DialogLayout, NoControlOverlapsAnother) {
    AppContext context;
    MeterState state{context};
    test::initialise(state, m_dir.string());
    const ColorSettings colors = readColorSettings(IniFile(state.context.settings));
    // The factories borrow state and colors by reference, so both must outlive the loop.
    const std::function<std::unique_ptr<QDialog>()> dialogs[] = {
        [&] { return std::make_unique<PortDialog>(state.context.settings); },
        [&] { return std::make_unique<OptionsDialog>(state); },
        [&] { return std::make_unique<ColorDialog>(state.context.settings, colors); },
        [&] { return std::make_unique<PublishDialog>(state.context.settings); },
    };
    for (const auto& make : dialogs) {
        const std::unique_ptr<QDialog> dialog = make();
        // Children of an unshown dialog are not visible, so without this the walk would skip them
        // all and find nothing.
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(layoutFaults(dialog.get()), std::vector<QString>())
            << nameOf(dialog.get()).toStdString();
    }
}

} // namespace
} // namespace zrm
