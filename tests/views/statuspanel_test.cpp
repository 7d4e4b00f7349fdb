#include "views/statuspanel.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>

#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace zrm {
namespace {

// A status panel looks like the label it stands for: sunken frame, texts
// that fit or are cut, a new text, disabled.
TEST(StatusPanel, DrawsAsALabelDoes) {
    const QString texts[] = {QStringLiteral("Average:-1234.5678kohm"), QStringLiteral("Min: 0 V"),
                             QStringLiteral("12/13 07:17:41"), QString(),
                             QStringLiteral("A message far longer than the panel has room for")};
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    for (bool enabled : {true, false})
        for (const QString& text : texts) {
            QLabel label;
            StatusPanel panel;
            for (QLabel* l : {&label, static_cast<QLabel*>(&panel)}) {
                l->setStyle(fusion.get());
                l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                l->setFixedSize(150, 22);
                l->setEnabled(enabled);
            }
            label.setText(text);
            panel.showText(QStringLiteral("an earlier text"));
            panel.grab();
            panel.showText(text);
            EXPECT_EQ(panel.text(), text);
            EXPECT_EQ(panel.grab().toImage(), label.grab().toImage()) << text.toStdString();
            EXPECT_NEAR(panel.textWidth(), label.fontMetrics().horizontalAdvance(text), 1.0);
        }
}

// In a main window's status bar, which paints nothing under a panel of its
// own, a panel shows what a label there shows.
TEST(StatusPanel, InAStatusBarLooksAsALabelThere) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow withLabel;
    QMainWindow withPanel;
    auto* label = new QLabel(QStringLiteral("Max:125.8mV"));
    auto* panel = new StatusPanel;
    panel->showText(QStringLiteral("Max:125.8mV"));
    for (auto [window, l] : {std::pair<QMainWindow*, QLabel*>{&withLabel, label},
                             std::pair<QMainWindow*, QLabel*>{&withPanel, panel}}) {
        window->setStyle(fusion.get());
        window->statusBar()->setStyle(fusion.get());
        l->setStyle(fusion.get());
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setFixedSize(120, 20);
        window->statusBar()->addWidget(l);
        window->resize(300, 80);
    }
    const auto onScreen = [](QMainWindow& window) {
        window.show();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        return window.screen()->grabWindow(window.winId()).toImage();
    };
    EXPECT_EQ(onScreen(withPanel), onScreen(withLabel));
    // A new text repaints inside the frame; the screen shows the same.
    label->setText(QStringLiteral("Max:130.1mV"));
    panel->showText(QStringLiteral("Max:130.1mV"));
    EXPECT_EQ(onScreen(withPanel), onScreen(withLabel));
}

} // namespace
} // namespace zrm
