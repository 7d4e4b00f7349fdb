#pragma once

#include "base/appcontext.h"
#include "base/datetime.h"
#include "base/fixedtext.h"
#include "meter/metername.h"
#include "meter/meterreading.h"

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

// The current reading, from the meter's decoder through the unit arithmetic.
struct CurrentReading {
    // As the meter shows it, converted where the settings ask; its value is
    // kOverloadReading for an overload.
    MeterReading meter;
    std::string ReadingUnit;    // prefix and unit as shown ("mV", "Kohm", "%", "C")
    std::string TempUnitLetter; // "C" or "F"
    std::string UnitText;       // limit unit of the current quantity
    std::int32_t ActiveLimitLow = 0, ActiveLimitHigh = 0;
    double LastValue = 0.0;           // Reading expressed in UnitText
    std::int16_t AnalogFullScale = 0; // right end of the analog scale, in ReadingUnit
    double NeedlePercent = 0.0;       // per cent of AnalogFullScale; 101 means over range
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

// Sets the initial reading, scales and zooms of a meter from the settings of
// its context: before the first packet it shows a temperature of 0 in the
// chosen letter.
void initialiseMeter(MeterState& meter);

} // namespace zrm
