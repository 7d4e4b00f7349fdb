/*
 * Feeds text from memory or a temporary folder through LineReader and LogExporter and compares
 * what comes out. readLines() runs a string through a reader with a chosen buffer size. In the
 * LogExport fixture the sink appends exported text to pieces, and written() joins it for
 * comparison. A FailingFile behind fopencookie delivers text up to a chosen byte and then errors,
 * which places a read failure inside a known record. Both exporter tests call check() first, then
 * exportSome() until it returns false.
 */
#include "files/linereader.h"
#include "files/logexport.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;

const std::string kHeader = "\"ZRM log file!!!\"\r\n";

// The last digit of n becomes the second, so records 1 to 6 lie one second apart and 10 would fall
// back to second 0.
std::string record(int n, const char* end = "\r\n") {
    return std::to_string(n) + ",\"\",\" " + std::to_string(n) + "\",\"V\",\"7/3/2026 12:00:0" +
           std::to_string(n % 10) + " PM\"" + end;
}

// Every line of text read through a buffer of bufferBytes.
std::vector<std::string> readLines(const std::string& text, std::size_t bufferBytes) {
    // fmemopen takes a non-const pointer and reads from this memory directly, so the copy has to
    // outlive the reading.
    std::string copy = text;
    std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
    LineReader reader(file, bufferBytes);
    std::vector<std::string> lines;
    std::string_view line;
    for (LineReader::Kind kind; (kind = reader.next(line)) != LineReader::Kind::None;)
        lines.push_back(kind == LineReader::Kind::Line ? std::string(line) : "(overlong)");
    EXPECT_EQ(reader.consumed(), text.size());
    return lines;
}

TEST(LineReader, EndsLinesAtLfCrLfOrCrAloneWhereverTheBufferEnds) {
    // In "gh\r\r\n" the first CR ends "gh" and the second joins the LF to end an empty line.
    const std::string text = "ab\r\ncd\ref\ngh\r\r\nij\r";
    const std::vector<std::string> expected{"ab", "cd", "ef", "gh", "", "ij"};
    // Small buffers put a CR as the last byte read, its LF in the next read.
    for (std::size_t buffer : {3, 4, 5, 6, 7, 8, 9, 4096}) {
        SCOPED_TRACE(buffer);
        EXPECT_EQ(readLines(text, buffer), expected);
    }
    // The last line has no line end and still counts.
    EXPECT_EQ(readLines("a\rb\r\rc", 4096), (std::vector<std::string>{"a", "b", "", "c"}));
}

// A file that reads as text and then fails with EIO, as a disk with a bad
// block does.
struct FailingFile {
    std::string text;
    // Offset of the first byte that cannot be read; pos is the next byte to hand out.
    std::size_t failAt = 0;
    std::size_t pos = 0;
};

ssize_t readFailing(void* cookie, char* buffer, std::size_t size) {
    auto& file = *static_cast<FailingFile*>(cookie);
    // Bytes before failAt went out in earlier calls, so the error comes only once they are used
    // up. The message expected later takes its "Input/output error" from this errno.
    if (file.pos >= file.failAt) {
        errno = EIO;
        return -1;
    }
    // Stops the read at failAt: with failAt 100 and pos 90, a request for 4096 bytes gets 10.
    const std::size_t n = std::min(size, file.failAt - file.pos);
    file.text.copy(buffer, n, file.pos);
    file.pos += n;
    return static_cast<ssize_t>(n);
}

// The stream owns its FailingFile, so closing the stream frees it.
int closeFailing(void* cookie) {
    delete static_cast<FailingFile*>(cookie);
    return 0;
}

class LogExport : public ::testing::Test {
  protected:
    void SetUp() override { home = test::makeTempFolder("zrm-logexport"); }
    void TearDown() override { fs::remove_all(home); }

    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(home / name, std::ios::binary) << text;
        return (home / name).string();
    }

    ExportSink sink() {
        return [this](std::string_view text) {
            pieces.emplace_back(text);
            return std::string();
        };
    }
    std::string written() const {
        std::string all;
        for (const std::string& piece : pieces)
            all += piece;
        return all;
    }

    // Held as a member to last the whole test; the expected +02:00 is Berlin summer time.
    const test::ZoneGuard zone{test::kBerlinZone};
    fs::path home;
    std::vector<std::string> pieces;
};

TEST_F(LogExport, RowsReachTheOutputAsTheyAreReadAndAReadErrorNamesItsLine) {
    std::string text = kHeader;
    for (int n = 1; n <= 6; ++n)
        text += record(n);
    const std::string path = write("run.000", text);
    // Lines 1 to 5 read; line 6, the fifth record, meets the bad block.
    const std::size_t failAt = text.find("5,");
    const LogFileOpener failing = [&](const std::string& name) -> std::FILE* {
        // A new object for each open, so reading starts at byte 0 again.
        auto* file = new FailingFile{text, failAt};
        if (name != path) {
            delete file;
            return nullptr;
        }
        return fopencookie(file, "rb", {readFailing, nullptr, nullptr, closeFailing});
    };

    LogExporter exporter({path}, {}, sink(), "out.csv", failing);
    ASSERT_TRUE(exporter.check()) << exporter.error();
    ASSERT_TRUE(exporter.exportSome(3));
    // One slice of three has already put three rows out. Elapsed time counts from the first
    // record: 12:00:03 less 12:00:01 is 2.
    EXPECT_EQ(written(), "time,elapsed_s,number,value,unit,base_value,base_unit,ac,overload\n"
                         "2026-07-03T12:00:01+02:00,0,1,1,V,1,V,0,0\n"
                         "2026-07-03T12:00:02+02:00,1,2,2,V,2,V,0,0\n"
                         "2026-07-03T12:00:03+02:00,2,3,3,V,3,V,0,0\n");
    while (exporter.exportSome(3)) {
    }
    EXPECT_EQ(exporter.error(), "Cannot read " + path + ", line 6: Input/output error");
    EXPECT_EQ(test::splitLines(written()).size(), 5u); // the header and four rows
    EXPECT_TRUE(exporter.files().empty());
}

TEST_F(LogExport, CrAloneEndsALine) {
    std::string text = kHeader;
    for (int n = 1; n <= 3; ++n)
        text += record(n, "\r");
    // The last two bytes of the header are its CR LF; one CR replaces them.
    const std::string path = write("mac.000", text.replace(kHeader.size() - 2, 2, "\r"));
    LogExporter exporter({path}, {ExportFormat::JsonLines, CsvDialect::Data}, sink(), "out");
    ASSERT_TRUE(exporter.check()) << exporter.error();
    while (exporter.exportSome(100)) {
    }
    // exportSome() returns false at the end as well as on failure, and error() tells the two
    // apart.
    EXPECT_EQ(exporter.error(), "");
    ASSERT_EQ(exporter.files().size(), 1u);
    EXPECT_EQ(exporter.files()[0].rows, 3);
    EXPECT_EQ(exporter.files()[0].skippedLines, 0);
}

} // namespace
} // namespace zrm
