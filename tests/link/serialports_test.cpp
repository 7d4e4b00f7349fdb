/*
 * Checks how a raw list of serial devices becomes the list of meter ports. A temporary folder
 * stands in for the device folder and its by-id links, so no real hardware is needed. Entries go
 * in unsorted and must come out filtered, sorted and paired with their stable link names.
 */
#include "link/serialports.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// Failure messages show QStrings as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zrm {
namespace {

namespace fs = std::filesystem;

TEST(SerialPorts, MeterPortsSortedWithTheirStableNames) {
    const fs::path root = test::makeTempFolder("zrm-ports");
    fs::create_directories(root / "dev");
    fs::create_directories(root / "by-id");
    for (const char* name : {"ttyS0", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyAMA0", "rfcomm0"})
        std::ofstream(root / "dev" / name);
    // The targets are relative to the by-id folder, so each link has to be resolved from there
    // before it can match a device.
    fs::create_symlink("../dev/ttyUSB2", root / "by-id" / "usb-FTDI_FT232R_A5B1-if00-port0");
    fs::create_symlink("../dev/ttyACM0", root / "by-id" / "usb-Meter_Link_77-if00");
    // This link points to a device that does not exist and must not add a port.
    fs::create_symlink("../dev/gone", root / "by-id" / "usb-Gone_1-if00");

    QList<SerialPortEntry> found;
    for (const char* name : {"ttyUSB10", "ttyS0", "ttyAMA0", "ttyACM0", "rfcomm0", "ttyUSB2"})
        found.append({QString::fromStdString((root / "dev" / name).string()), {}, "", "", ""});
    // Index 5 is ttyUSB2, last in the unsorted input; its details must follow it to index 2 of the
    // result.
    found[5].manufacturer = "FTDI";
    found[5].serialNumber = "A5B1";

    const QList<SerialPortEntry> ports =
        meterPortEntries(found, QString::fromStdString((root / "by-id").string()));
    const QString dev = QString::fromStdString((root / "dev").string()) + "/";
    const QString byId = QString::fromStdString((root / "by-id").string()) + "/";
    // Six devices go in and four come out: ttyAMA0 and rfcomm0 are left out. Numbers sort by
    // value, so ttyUSB2 comes before ttyUSB10, which plain text order would reverse.
    ASSERT_EQ(ports.size(), 4);
    EXPECT_EQ(ports[0].device, dev + "ttyACM0");
    EXPECT_EQ(ports[0].path, byId + "usb-Meter_Link_77-if00");
    EXPECT_EQ(ports[1].device, dev + "ttyS0");
    EXPECT_EQ(ports[1].path, dev + "ttyS0") << "no stable name: the device itself";
    EXPECT_EQ(ports[2].device, dev + "ttyUSB2");
    EXPECT_EQ(ports[2].path, byId + "usb-FTDI_FT232R_A5B1-if00-port0");
    EXPECT_EQ(ports[2].manufacturer, "FTDI");
    EXPECT_EQ(ports[2].serialNumber, "A5B1");
    EXPECT_EQ(ports[3].device, dev + "ttyUSB10");
    fs::remove_all(root);
}

} // namespace
} // namespace zrm
