/*
 * Checks the default device name: a local path gives the host name, a colon and the last part of
 * the path, while a URL comes back unchanged.
 */
#include "publish/runpublisher.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace zrm {
namespace {

TEST(RunPublisherDevice, ASerialMeterIsNamedByItsComputerANetworkMeterByItsUrl) {
    const std::string host = QSysInfo::machineHostName().toStdString();
    EXPECT_EQ(RunPublisher::defaultDevice(QStringLiteral("/dev/ttyUSB0")), host + ":ttyUSB0");
    EXPECT_EQ(RunPublisher::defaultDevice(QStringLiteral("tcp://127.0.0.1:2000")),
              "tcp://127.0.0.1:2000");
    EXPECT_EQ(RunPublisher::defaultDevice(QStringLiteral("rfc2217://[::1]:7000")),
              "rfc2217://[::1]:7000");
}

} // namespace
} // namespace zrm
