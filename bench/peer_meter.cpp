// A small peer to weigh the program's processor share against: a meter on a
// pseudo-terminal sends a 14-byte packet four times a second, the peer reads
// it as it comes and shows a number from it in one 505 x 153 widget, repainted
// whole per packet, with Qt's defaults for everything else. Run beside the
// program under the same X server, it tells what the machine asks of such a
// program at that moment: shares read on this virtual machine wander by half
// between days.
#include "sim/pseudoterminal.h"

#include <QApplication>
#include <QPainter>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>

namespace {

class Reading : public QWidget {
  public:
    void showValue(int value) {
        m_value = value;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::green);
        QFont font = painter.font();
        font.setPixelSize(96);
        painter.setFont(font);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_value / 1000.0, 'f', 3));
    }

  private:
    int m_value = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string reason;
    auto line = zrm::PseudoTerminal::open(&reason);
    if (!line) {
        std::fprintf(stderr, "zrm_bench_peer: %s\n", reason.c_str());
        return 1;
    }

    Reading reading;
    reading.setWindowTitle(QStringLiteral("peer"));
    reading.resize(505, 153);
    // Clear of the program's window, whose controls the benchmark clicks.
    reading.move(760, 860);
    reading.show();

    std::array<std::uint8_t, 14> packet{};
    int count = 0;
    QTimer meter;
    QObject::connect(&meter, &QTimer::timeout, [&] {
        ++count;
        for (std::size_t i = 0; i < packet.size(); ++i)
            packet[i] = static_cast<std::uint8_t>(((i + 1) << 4) | ((count >> (i % 4)) & 0x0f));
        line->sendStep(packet, 1024);
    });
    meter.start(250);

    QSocketNotifier incoming(line->slaveFd(), QSocketNotifier::Read);
    std::array<std::uint8_t, 256> bytes{};
    int value = 0;
    QObject::connect(&incoming, &QSocketNotifier::activated, [&] {
        const ssize_t got = ::read(line->slaveFd(), bytes.data(), bytes.size());
        for (ssize_t i = 0; i < got; ++i)
            value = value * 7 + (bytes[static_cast<std::size_t>(i)] & 0x0f);
        if (got > 0)
            reading.showValue(value % 100000);
    });
    return app.exec();
}
