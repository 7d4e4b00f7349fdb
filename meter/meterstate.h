#pragma once

#include "base/appcontext.h"
#include "base/datetime.h"
#include "base/fixedtext.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zrm {

// The times of a meter's run. Whether a run is going is the run's own
// business (AcquisitionRun::phase).
struct RunTimes {
    // The run's times are monotonic: record time stamps are the wall clock's.
    MonotonicTime StartTime{};
    std::int16_t SampleInterval = 0; // seconds between samples; 0 or less: every pass
    MonotonicTime NextSampleTime{};
    bool ScaleChanged = false; // sign or unit changed: analog meter and graph redraw
    bool OneSampleRequest = false;
};

// The current reading, from the packet through the unit arithmetic.
struct CurrentReading {
    std::array<std::uint8_t, 14> PacketBytes{};
    std::int32_t LcdFlags = 0;            // annunciator bit set, bits in meter/packet.h
    std::uint8_t DecimalPos = 0;          // 0 ddd.d, 1 dd.dd, 2 d.ddd, 255 no point
    std::array<std::uint8_t, 4> Digits{}; // 0-9, 10 letter L, 12 blank, 255 no digit
    double Reading = 0.0;                 // as the meter shows it; 99999 marks overload
    std::string ReadingUnit;              // prefix and unit as shown ("mV", "Kohm", "%", "C")
    std::string TempUnitLetter;           // "C" or "F"
    std::string UnitText;                 // limit unit of the current quantity
    std::int32_t ActiveLimitLow = 0, ActiveLimitHigh = 0;
    double LastValue = 0.0;           // Reading expressed in UnitText
    std::int16_t AnalogFullScale = 0; // right end of the analog scale, in ReadingUnit
    double NeedlePercent = 0.0;       // per cent of AnalogFullScale; 101 means over range
    double NeedleLast = 0.0;
};

struct Statistics {
    double StatMin = 0.0, StatMax = 0.0;
    double StatAverage = 0.0; // a running average, not a sum
    std::int32_t StatCount = 0;
    std::string PrevUnitText; // unit of the sample counted last
};

// Sample buffers of the current recording, indices 0 to BufferSize (0 unused),
// and the working log files.
struct Samples {
    std::vector<DateTime> SampleTimes;
    std::vector<double> SampleValues; // in UnitText
    // Each buffered value is its sample's value in its own unit (SampleUnits)
    // times this: RescaleSamples multiplies the whole buffer into a new unit,
    // whatever unit each sample had. 1 whenever the buffers are filled anew.
    double SampleScale = 1.0;
    std::vector<std::int16_t> SampleAC; // 1 for an AC reading
    std::vector<FixedText<5>> SampleUnits;
    std::int32_t FileRecordCount = 0; // samples held; index of the newest
    bool LogFileClosed = false;
    std::int16_t LogFileNumber = 0; // 0 to 999
    bool RecordingUnsaved = false;
};

// Zooms of the trend graph, in twips. Where a frame puts the axes is no
// shared state: each drawing surface computes its own layout.
struct Graph {
    double GraphXZoom = 0.0; // twips between samples
    double GraphYZoom = 0.0; // twips per unit of UnitText
    double GraphXScale = 0.0;
    double GraphPrevValue = 0.0;
};

// The default name of the first meter, when the settings give none.
inline constexpr const char* kFirstMeterName = "M1";

// What one meter has: its reading, statistics, samples and graph, beside the
// program's context that every meter shares. A session owns one, and the
// windows that show that meter read it.
struct MeterState {
    explicit MeterState(AppContext& shared, std::string meterName = kFirstMeterName)
        : context(shared), name(std::move(meterName)) {}

    AppContext& context;
    std::string name; // letters, digits and '_'
    RunTimes run;
    CurrentReading reading;
    Statistics stats;
    Samples samples;
    Graph graph;
};

} // namespace zrm
