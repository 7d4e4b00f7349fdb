#pragma once

#include "base/datetime.h"
#include "base/fixedtext.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zrm {

// The program's one store of shared state. main() creates the only instance
// and hands it by reference to whatever needs it. Fields carry the names the
// rest of the program and its documentation use; the groups say who owns them.

// Settings and paths, loaded at start-up and changed by the options dialog.
struct Settings {
    std::string IniSection;
    std::string IniPath;
    std::string ProgramFolder;
    FixedText<20> BaudText;

    // Index of the limit unit chosen per quantity (voltage, current,
    // capacitance, resistance, frequency, temperature).
    std::int16_t UnitSelV = 0, UnitSelA = 0, UnitSelF = 0, UnitSelO = 0, UnitSelHz = 0,
                 UnitSelC = 0;

    // Range limits, whole numbers in the limit unit of the quantity; P is the
    // duty cycle in per cent, C the temperature.
    std::int16_t LimitLowV = 0, LimitLowA = 0, LimitLowF = 0, LimitLowO = 0, LimitLowHz = 0,
                 LimitLowP = 0, LimitLowC = 0;
    std::int16_t LimitHighV = 0, LimitHighA = 0, LimitHighF = 0, LimitHighO = 0, LimitHighHz = 0,
                 LimitHighP = 0, LimitHighC = 0;

    // "mV"/"V", "mA"/"A", "nF"/"uF", "ohm"/"kohm"/"Mohm", "Hz"/"kHz"/"MHz",
    // "C"/"F"; empty when the stored index is out of range.
    std::string LimitUnitV, LimitUnitA, LimitUnitF, LimitUnitO, LimitUnitHz, LimitUnitC;

    bool TempKType = false;   // temperatures pass through the K-type table
    bool FreqAdapter = false; // frequencies are multiplied by 128

    // Records per log file and length of the sample buffers, 1 to kMaxBufferSize.
    std::int32_t BufferSize = 0;
    FixedText<20> TimeBackColorText;
};

// Control of the acquisition run.
struct RunControl {
    bool StopFlag = false;
    bool Running = false;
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

struct Branding {
    std::string CompanyName;
    std::string WebAddress; // UTF-8
};

struct ThermocoupleEntry {
    std::int16_t temperature = 0; // degrees Celsius
    double voltage = 0.0;         // millivolts
};

struct Tables {
    // K-type reference from -270 °C to 1370 °C in steps of 10 °C; entry 0 is -270 °C.
    std::array<ThermocoupleEntry, 165> KTypeTable{};
};

struct State {
    Settings settings;
    RunControl run;
    CurrentReading reading;
    Statistics stats;
    Samples samples;
    Graph graph;
    Branding branding;
    Tables tables;
};

} // namespace zrm
