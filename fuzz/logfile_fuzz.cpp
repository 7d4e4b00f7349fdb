#include "base/numbertext.h"
#include "files/logformat.h"
#include "files/logreader.h"
#include "meter/meterstate.h"

#include "fuzz/fuzzcheck.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The log file reader on any file: the whole file through the reader the
// Open command uses, each line through the record parser, and the texts the
// recorder writes parsed back to what was written (record lines, US date and
// time, list times).

using namespace zrm;
using namespace std::chrono;

namespace {

struct CountingViews : RecordingViews {
    std::size_t rows = 0;
    void clearList() override { rows = 0; }
    void addListRow(std::string_view) override { ++rows; }
    void setPanelText(int panel, const std::string&) override {
        FUZZ_CHECK(panel >= 1 && panel <= 4);
    }
};

// The reader opens files by name: the input goes to a file in memory that is
// opened through /proc, so no disk is touched.
const std::string& memoryFile(int& fd) {
    static std::string path;
    static int held = -1;
    if (held < 0) {
        held = memfd_create("zrm-log-fuzz", MFD_CLOEXEC);
        FUZZ_CHECK(held >= 0);
        path = "/proc/self/fd/" + std::to_string(held);
    }
    fd = held;
    return path;
}

void checkWholeFile(std::string_view bytes, std::int32_t bufferSize) {
    int fd = -1;
    const std::string& path = memoryFile(fd);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));

    AppContext context;
    MeterState state{context};
    state.context.settings.BufferSize = bufferSize;
    CountingViews views;
    ReadSummary summary;
    const OpenResult result = ReadLogFile(state, views, path, &summary);
    if (result.status != OpenStatus::Opened) {
        FUZZ_CHECK(result.status == OpenStatus::WrongFormat);
        FUZZ_CHECK(state.samples.FileRecordCount == 0);
        return;
    }
    const Samples& samples = state.samples;
    FUZZ_CHECK(summary.readError.empty());
    FUZZ_CHECK(summary.records == samples.FileRecordCount);
    FUZZ_CHECK(samples.FileRecordCount >= 0 && samples.FileRecordCount <= bufferSize);
    FUZZ_CHECK(views.rows == static_cast<std::size_t>(samples.FileRecordCount));
    // The buffers hold index 0 and every record read, nothing more.
    const auto held = static_cast<std::size_t>(samples.FileRecordCount) + 1;
    FUZZ_CHECK(samples.SampleValues.size() == held && samples.SampleTimes.size() == held &&
               samples.SampleAC.size() == held && samples.SampleUnits.size() == held);
    FUZZ_CHECK(summary.skippedLines >= 0);
}

void checkLine(std::string_view line) {
    const std::vector<std::string> fields = splitLogFields(line);
    const auto record = logRecordFields(line);
    FUZZ_CHECK(record.has_value() == (fields.size() == 5));
    if (const auto parsed = parseLogRecord(line)) {
        FUZZ_CHECK(record.has_value());
        FUZZ_CHECK(parsed->number >= 0);
        FUZZ_CHECK(parsed->valueText == record->valueText);
        FUZZ_CHECK(parsed->unitText == record->unitText);
        FUZZ_CHECK(parsed->ac == (parsed->acMarker.find("AC") != std::string::npos));
        // A parsed time writes back to a text that parses to the same time.
        FUZZ_CHECK(parseUsDateTime(usDateTimeText(parsed->time)) == parsed->time);
    }
    if (const auto time = parseUsDateTime(line))
        FUZZ_CHECK(parseUsDateTime(usDateTimeText(*time)) == *time);
    if (const auto time = parseListTime(line)) {
        FUZZ_CHECK(time->month >= 1 && time->month <= 12 && time->day >= 1 && time->day <= 31);
        FUZZ_CHECK(time->hour <= 23 && time->minute <= 59 && time->second <= 59);
    }
    const std::string text(line);
    (void)formatMinMax(std::strtod(text.c_str(), nullptr));
}

template <typename T> T take(std::string_view& bytes) {
    T value{};
    const std::size_t n = std::min(sizeof value, bytes.size());
    std::memcpy(&value, bytes.data(), n);
    bytes.remove_prefix(n);
    return value;
}

// What the recorder writes reads back as written.
void checkRoundTrip(std::string_view bytes) {
    const auto secondsIn = take<std::uint64_t>(bytes);
    // Any second of the years 0 to 9999, the years a four-digit field holds.
    const auto first = local_days{year{0} / 1 / 1};
    const auto last = local_days{year{9999} / 12 / 31} + days{1};
    const auto span = static_cast<std::uint64_t>(duration_cast<seconds>(last - first).count());
    const DateTime time = first + seconds{static_cast<std::int64_t>(secondsIn % span)};

    FUZZ_CHECK(parseUsDateTime(usDateTimeText(time)) == time);
    const auto list = parseListTime(listTimeText(time));
    const year_month_day date{floor<days>(time)};
    const hh_mm_ss clock{time - floor<days>(time)};
    FUZZ_CHECK(list.has_value());
    FUZZ_CHECK(list->month == static_cast<int>(unsigned(date.month())));
    FUZZ_CHECK(list->day == static_cast<int>(unsigned(date.day())));
    FUZZ_CHECK(list->hour == clock.hours().count() && list->minute == clock.minutes().count() &&
               list->second == clock.seconds().count());

    const auto number = static_cast<std::int32_t>(take<std::uint32_t>(bytes) & 0x7FFFFFFF);
    const auto flags = take<std::uint8_t>(bytes);
    const double value = take<double>(bytes);
    // Units are short texts without quotes or line ends.
    std::string unit;
    for (const char c : bytes.substr(0, 8))
        unit += static_cast<char>(' ' + static_cast<unsigned char>(c) % 95);
    std::erase(unit, '"');
    const bool ac = flags & 1;
    const bool overload = flags & 2;
    const std::string line = recordLine(number, ac, value, overload, unit, time);
    const auto parsed = parseLogRecord(line);
    FUZZ_CHECK(parsed.has_value());
    FUZZ_CHECK(parsed->number == number && parsed->ac == ac && parsed->time == time);
    FUZZ_CHECK(parsed->valueText == valueFieldText(value, overload));
    FUZZ_CHECK(parsed->unitText == unit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte sets the buffer size, so that the cut at BufferSize is met.
    const std::int32_t bufferSize = size > 0 ? 1 + data[0] % 64 : 1;
    checkWholeFile(bytes, bufferSize);

    std::string_view rest = bytes;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        checkLine(rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    checkRoundTrip(bytes);
    return 0;
}
