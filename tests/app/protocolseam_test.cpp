// A meter family of a few lines feeds the recorder and every view through the
// protocol seam: a new family needs nothing outside its own files and the
// family list.
#include "app/mainwindow.h"
#include "base/startup.h"
#include "files/branding.h"
#include "meter/meterprotocol.h"
#include "run/metersession.h"
#include "sim/pseudoterminal.h"
#include "views/digitaldisplayview.h"
#include "views/listwindow.h"

#include "tests/eventwait.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;

// One ASCII line per reading as the display shows it, "-12.345 V" or
// "250.00 mV": five digits, a 22,000-count meter on its 20 V or 2000 mV range.
class LineFramer : public Framer {
  public:
    void append(std::span<const std::uint8_t> bytes) override {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    std::optional<std::span<const std::uint8_t>> next() override {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_taken));
        m_taken = 0;
        const auto end = std::find(m_bytes.begin(), m_bytes.end(), '\n');
        if (end == m_bytes.end())
            return std::nullopt;
        m_taken = static_cast<std::size_t>(end - m_bytes.begin()) + 1;
        return std::span<const std::uint8_t>(m_bytes.data(), m_taken - 1);
    }
    // Every line ends a frame: the next one can be trusted.
    bool discard() override { return false; }
    std::size_t buffered() const override { return m_bytes.size() - m_taken; }

  private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_taken = 0;
};

class LineProtocol : public MeterProtocol {
  public:
    std::string_view name() const override { return "lines"; }
    LineSettings lineSettings() const override { return {9600}; }
    std::unique_ptr<Framer> makeFramer() const override { return std::make_unique<LineFramer>(); }
    std::optional<MeterReading> decode(std::span<const std::uint8_t> frame) const override {
        const std::string line(frame.begin(), frame.end());
        const auto blank = line.find(' ');
        MeterReading r;
        if (blank == std::string::npos ||
            std::from_chars(line.data(), line.data() + blank, r.value).ec != std::errc{})
            return std::nullopt;
        r.unit = line.substr(blank + 1);
        if (r.unit.size() > 1 && r.unit[0] == 'm')
            r.prefix = "m", r.unit.erase(0, 1);
        if (r.unit != "V")
            return std::nullopt;
        r.quantity = Quantity::Voltage;
        r.dc = true;
        r.light(Symbol::Volt, true);
        r.light(Symbol::Milli, !r.prefix.empty());
        r.light(Symbol::Dc, true);
        r.light(Symbol::Minus, r.value < 0);
        for (char c : line.substr(0, blank)) {
            if (c == '.')
                r.point = r.digitCount;
            else if (c >= '0' && c <= '9' && r.digitCount < 5)
                r.digits[r.digitCount++] = static_cast<std::uint8_t>(c - '0');
        }
        r.range = r.prefix.empty() ? 20 : 2000;
        r.count = 22000;
        return r;
    }
};

TEST(ProtocolSeam, AFamilyOfItsOwnFeedsTheRecorderAndTheViews) {
    const fs::path home = test::makeTempFolder("zrm-seam");
    ASSERT_EQ(writeBrandingFile(home / "ZRM.inf", "Acme Meters", "acme.example"), "");
    std::string reason;
    auto meter = PseudoTerminal::open(&reason);
    ASSERT_TRUE(meter) << reason;

    const LineProtocol protocol;
    AppContext context;
    initialiseContext(context, home.string());
    context.settings.of(Quantity::Voltage).LimitUnit = "V";
    context.settings.of(Quantity::Voltage).LimitHigh = 20;
    MeterSession session(context, "L1", {}, protocol);
    MainWindow window(session);
    QStringList messages;
    window.setMessageHandler([&messages](const QString& text) { messages << text; });
    ASSERT_TRUE(window.load());
    window.setPortOverride(QString::fromStdString(meter->slavePath()));
    window.setContinueTicked(true);
    window.setIntervalText(QStringLiteral("0"));
    ASSERT_TRUE(window.run().begin()) << messages.join("; ").toStdString();

    // The first line starts the recording; each one after it is a sample.
    const std::string lines = "stray bytes\n1.0000 V\n12.345 V\n-1.2345 V\n250.00 mV\n";
    ASSERT_EQ(
        writeAll(meter->masterFd(),
                 std::span(reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size())),
        WriteOutcome::Written);
    ASSERT_TRUE(test::waitFor([&] { return session.state().samples.FileRecordCount == 3; }))
        << messages.join("; ").toStdString();
    window.run().stop();

    const auto records = test::fileLines(home / "data" / "ZRM.000");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].substr(0, 19), "1,\"\",\" 12.345\",\"V\",") << records[1];
    EXPECT_EQ(records[2].substr(0, 19), "2,\"\",\"-1.2345\",\"V\",") << records[2];
    EXPECT_NE(records[3].find(".25\",\"V\","), std::string::npos) << records[3];
    EXPECT_EQ(window.listWindow()->rowCount(), 4); // the heading and three samples

    // Five digits on the digital display, the meter's own range on the dial.
    window.digitalView()->ShowDigitalReading();
    const DigitalImage& shown = window.digitalView()->image();
    EXPECT_EQ(shown.digitCount, 5u);
    EXPECT_EQ((std::vector<std::string>(shown.lblData.begin(), shown.lblData.begin() + 5)),
              (std::vector<std::string>{"2", "5", "0", "0", "0"}));
    EXPECT_TRUE(shown.lblDot[1]);                      // 250.00: after the third of five digits
    EXPECT_TRUE(shown.lblFlag[1] && shown.lblFlag[8]); // V and m
    EXPECT_EQ(session.state().reading.AnalogFullScale, 2000);
    EXPECT_EQ(session.state().reading.ReadingUnit, "mV");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    fs::remove_all(home);
}

} // namespace
} // namespace zrm
