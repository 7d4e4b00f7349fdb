#pragma once

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <vector>

namespace zrm {

// Shows a widget and records the regions of the paint events it gets, so a
// test can see what an update repaints.
class PaintSpy : public QObject {
  public:
    explicit PaintSpy(QWidget& widget) : m_widget(widget) {
        widget.installEventFilter(this);
        widget.show();
        settle();
    }

    // Delivers what is pending and forgets the paints so far.
    void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        regions.clear();
    }

    // The regions painted since the last settle, after pending events ran.
    const std::vector<QRegion>& painted() {
        QApplication::processEvents();
        return regions;
    }

    std::vector<QRegion> regions;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_widget && event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }

  private:
    QWidget& m_widget;
};

// What the screen shows of a shown top-level widget, and what a whole paint
// of a widget gives, in one format to compare.
inline QImage onScreen(QWidget& widget) {
    return widget.screen()->grabWindow(widget.winId()).toImage().convertToFormat(
        QImage::Format_RGB32);
}
inline QImage paintedWhole(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of a region, to compare it with the widget's area.
inline long long areaOf(const QRegion& region) {
    long long area = 0;
    for (const QRect& r : region)
        area += static_cast<long long>(r.width()) * r.height();
    return area;
}

} // namespace zrm
