// zrm-cli record through a real serial server: the meter's pseudo-terminal
// is served by ser2net on a loopback port, raw and with RFC 2217.
#include "cli/commands.h"
#include "sim/pseudoterminal.h"
#include "sim/scenarios.h"
#include "tests/serialserver.h"
#include "tests/support.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using Mode = test::SerialServer::Mode;

class RecordOverNetwork : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::SerialServer::available())
            GTEST_SKIP() << "ser2net is not installed (scripts/setup installs it)";
        home = test::makeTempFolder("zrm-network");
        auto opened = PseudoTerminal::open();
        ASSERT_TRUE(opened);
        meter.emplace(std::move(*opened));
        // The meter sends its packets whether or not anyone listens.
        QObject::connect(&feed, &QTimer::timeout,
                         [this] { meter->sendStep(scenarioStep("volts", step++), 14 * 8); });
        feed.start(10);
    }
    void TearDown() override { fs::remove_all(home); }

    int record(const std::string& url, std::vector<std::string> extra) {
        cli::Args args = {"--home", home.string(), "--port", url};
        args.insert(args.end(), extra.begin(), extra.end());
        return cli::runRecord(args, out, err);
    }

    fs::path home;
    std::optional<PseudoTerminal> meter;
    QTimer feed;
    std::size_t step = 0;
    std::ostringstream out, err;
};

TEST_F(RecordOverNetwork, ARawPortOfARealSerialServerRecordsTheMetersPackets) {
    test::SerialServer server(home, meter->slavePath(), Mode::Raw);
    server.start();
    ASSERT_EQ(record(server.url(), {"--samples", "5"}), 0) << err.str();
    const auto rows = test::splitLines(out.str());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(test::fileLines(home / "data" / "ZRM.000").size(), 6u);
    EXPECT_EQ(test::splitLines(err.str()).front(),
              "zrm-cli record: Waiting for the meter on " + server.url() + "…");
}

// The server's own line for the device is 9600 8N1; the meter needs what
// ZRM.ini says. The pseudo-terminal holds the speed and stop bits the server
// set; it keeps 8 data bits without parity whatever it is told (as it has no
// modem lines), so those two are shown by the server's answers: ZRM names
// any setting the server did not take, and says nothing here.
TEST_F(RecordOverNetwork, AnRfc2217PortSetsTheLineTheSettingsAskFor) {
    std::ofstream(home / "ZRM.ini") << "[ZRM]\nBaud=4800\nParity=Even\nDataBit=7\nStopBit=2\n";
    test::SerialServer server(home, meter->slavePath(), Mode::Rfc2217, "9600n81");
    server.start();
    std::optional<termios> line;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (line || test::splitLines(out.str()).empty())
            return;
        const int fd = ::open(meter->slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        termios now{};
        if (fd >= 0 && ::tcgetattr(fd, &now) == 0)
            line = now;
        if (fd >= 0)
            ::close(fd);
    });
    look.start(5);
    ASSERT_EQ(record(server.url(), {"--samples", "10"}), 0) << err.str();
    ASSERT_TRUE(line) << "no row came while the session was open";
    EXPECT_EQ(::cfgetospeed(&*line), speed_t(B4800));
    EXPECT_TRUE(line->c_cflag & CSTOPB);
    EXPECT_EQ(test::splitLines(out.str()).size(), 10u);
    EXPECT_EQ(
        test::splitLines(err.str()),
        std::vector<std::string>{"zrm-cli record: Waiting for the meter on " + server.url() + "…"});
}

} // namespace
} // namespace zrm
