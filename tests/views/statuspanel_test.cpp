#include "views/statuspanel.h"

#include "views/messagefit.h"

#include "paintspy.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>

#include <array>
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

// Panels that share a shaper draw as labels do, also in fonts of their own,
// one after the other.
TEST(StatusPanel, PanelsSharingAShaperDrawAsLabels) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const auto shaper = std::make_shared<PlainShaper>();
    QFont large = QApplication::font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    std::array<QLabel, 2> labels;
    std::array<StatusPanel, 2> panels;
    for (int i = 0; i < 2; ++i)
        for (QLabel* l : {&labels[i], static_cast<QLabel*>(&panels[i])}) {
            l->setStyle(fusion.get());
            l->setFixedSize(200, 30);
            if (i == 1)
                l->setFont(large);
        }
    for (StatusPanel& panel : panels)
        panel.shareShaper(shaper);
    for (const QString& text : {QStringLiteral("Min:12.34V"), QStringLiteral("Average:-0.5Vx"),
                               QStringLiteral("Max:7.07AVAV")})
        for (int i = 0; i < 2; ++i) {
            labels[i].setText(text);
            panels[i].showText(text);
            EXPECT_EQ(panels[i].grab().toImage(), labels[i].grab().toImage())
                << i << " " << text.toStdString();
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

// Panels take the places and heights labels take in a status bar, through
// new texts in the panel that stretches and in those of fixed size.
TEST(StatusPanel, LaysOutInAStatusBarAsLabelsDo) {
    QMainWindow withLabels;
    QMainWindow withPanels;
    std::array<QLabel*, 2> labels{new QLabel, new QLabel};
    std::array<StatusPanel*, 2> panels{new StatusPanel, new StatusPanel};
    for (auto [window, pair] :
         {std::pair<QMainWindow*, std::array<QLabel*, 2>>{&withLabels, labels},
          std::pair<QMainWindow*, std::array<QLabel*, 2>>{
              &withPanels, {panels[0], static_cast<QLabel*>(panels[1])}}}) {
        for (QLabel* l : pair)
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pair[0]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        pair[1]->setFixedSize(140, pair[1]->sizeHint().height());
        window->statusBar()->addWidget(pair[0], 1);
        window->statusBar()->addWidget(pair[1]);
        window->resize(400, 100);
        window->show();
    }
    const QString texts[][2] = {
        {QString(), QStringLiteral("Min:12.34V")},
        {QStringLiteral("Range error: low -- 0mA high -- 0mA"), QStringLiteral("Min:-5.678V")},
        {QStringLiteral("Two\nlines"), QStringLiteral("Min:230.5V")},
        {QString(), QStringLiteral("Min:0L")},
    };
    for (const auto& pair : texts) {
        for (int i = 0; i < 2; ++i) {
            labels[i]->setText(pair[i]);
            panels[i]->showText(pair[i]);
        }
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(panels[i]->geometry(), labels[i]->geometry()) << pair[0].toStdString();
        EXPECT_EQ(withPanels.statusBar()->height(), withLabels.statusBar()->height());
    }
    EXPECT_EQ(panels[1]->sizeHint(), panels[1]->size());
}

// A new text repaints from the last character it shares with the one shown
// to the end of the longer, and the screen then shows what a whole paint
// does; a text drawn by a layout, or not from the left, repaints the contents.
TEST(StatusPanel, ANewTextRepaintsWhereItDiffers) {
    struct Change {
        const char* before;
        const char* after;
        int percent; // of the contents repainted at most; 100: all of them
    };
    const Change changes[] = {
        {"Max:125.8mV", "Max:125.9mV", 30},       {"12/13 07:17:41", "12/13 07:17:42", 30},
        {"Max:125.8mV", "Max:1258.13mV", 50},     {"Max:1258.13mV", "Max:9mV", 75},
        {"Avg:12.7V", "Avg:12.7A", 30},           {"WAVE LTA", "WAVE LTV", 50},
        {"Max:125.8mV", "Max:125.8\u00b5V", 100}, {"Min:1", "Max:1", 100},
    };
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow window;
    auto* panel = new StatusPanel;
    window.setStyle(fusion.get());
    window.statusBar()->setStyle(fusion.get());
    panel->setStyle(fusion.get());
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setFixedSize(150, 20);
    window.statusBar()->addWidget(panel);
    window.resize(300, 80);
    window.show();
    for (bool rightAligned : {false, true}) {
        panel->setAlignment(rightAligned ? Qt::AlignRight | Qt::AlignVCenter
                                         : Qt::AlignLeft | Qt::AlignVCenter);
        for (const Change& c : changes) {
            panel->showText(QString::fromUtf8(c.before));
            PaintSpy spy(*panel);
            const QString after = QString::fromUtf8(c.after);
            panel->showText(after);
            ASSERT_EQ(spy.painted().size(), 1u) << c.after;
            const long long contents = areaOf(QRegion(panel->contentsRect()));
            if (c.percent < 100 && !rightAligned)
                EXPECT_LE(areaOf(spy.regions[0]) * 100, contents * c.percent)
                    << c.before << " to " << c.after;
            else
                EXPECT_EQ(areaOf(spy.regions[0]), contents) << c.before << " to " << c.after;
            spy.settle();
            EXPECT_EQ(onScreen(window), paintedWhole(window)) << c.before << " to " << c.after;
        }
    }
}

// A message too long for its panel gives up the middle of its path or
// address, so that the end shows; other texts are cut at their end.
TEST(StatusPanel, ALongMessageIsShortenedInTheMiddleOfItsPath) {
    const QFontMetrics metrics(QApplication::font());
    const QString tau = QString::fromUcs4(U"\U0001D70F");
    struct {
        QString text;
        QString start; // kept whole at the start
        QString end;   // kept at the end
    } const cases[] = {
        {"Saved 37 records as /home/user/measurements/2026/bench-run-of-tuesday.000",
         "Saved 37 records as /", "-tuesday.000"},
        {"Publishing to broker.example.lab:1883", "Publishing to b", ":1883"},
        {"recording-of-the-long-afternoon.000: 2026/03/14 09:26:53", "rec",
         ".000: 2026/03/14 09:26:53"},
        {"Waiting for the meter on /dev/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0\u2026",
         "Waiting for the meter on /", "-port0\u2026"},
        {"Range error: low --  0V  high --  0V \u2014 Fit Y in the graph, or set limits",
         "Range error: low", "\u2026"},
        {"Saved 1 records as /t/" + tau.repeated(30) + ".000", "Saved 1 records as /", ".000"},
        {"Saved 3 records as /home/me/bench runs of march/tuesday volts.000",
         "Saved 3 records as /", "tuesday volts.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(fittedMessage(c.text, metrics, metrics.horizontalAdvance(c.text)), c.text);
        const int width = metrics.horizontalAdvance(c.text) * 3 / 4;
        const QString shown = fittedMessage(c.text, metrics, width);
        EXPECT_LE(metrics.horizontalAdvance(shown), width);
        EXPECT_TRUE(shown.startsWith(c.start)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.end)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.isValidUtf16()) << shown.toStdString();
    }
    // Too narrow for the words before the path: they give way too.
    const QString saved = QStringLiteral("Saved 37 records as /tmp/zrm/bench.000");
    const QString narrow = fittedMessage(
        saved, metrics, metrics.horizontalAdvance(QStringLiteral("Saved 37 records as /t")));
    EXPECT_TRUE(narrow.startsWith("Sav")) << narrow.toStdString();
    EXPECT_TRUE(narrow.endsWith("bench.000")) << narrow.toStdString();
}

// Panel 1 shortens what it shows at its present width and keeps the text.
TEST(StatusPanel, ShortenedToFitFollowsItsWidth) {
    StatusPanel panel;
    panel.setShortenedToFit(true);
    panel.setFixedWidth(300);
    const QString text =
        QStringLiteral("Saved 37 records as /home/user/a/b/c/d/e/f/g/h/i/j/k/bench-run.000");
    panel.showText(text);
    EXPECT_EQ(panel.text(), text);
    EXPECT_TRUE(panel.shownText().endsWith("bench-run.000")) << panel.shownText().toStdString();
    EXPECT_TRUE(panel.shownText().contains(QChar(0x2026)));
    panel.setFixedWidth(1000);
    EXPECT_EQ(panel.shownText(), text);
}

} // namespace
} // namespace zrm
