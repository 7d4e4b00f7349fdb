/*
 * Decodes raw meter bytes from a file or standard input and prints one line per packet. Arguments
 * are checked first, then the input is opened and the program's context and meter state are set
 * up. The default family is then read here in fixed-size packets, while another family goes
 * through its own framer. Both paths run accepted readings through AcquireReading on one shared
 * state, print "rejected" for the others and report bytes left over at the end. Usage errors
 * return 2, and failures to open, read or set up return 1.
 */
#include "base/numbertext.h"
#include "base/startup.h"
#include "cli/commands.h"
#include "cli/decodeline.h"
#include "cli/options.h"
#include "meter/acquire.h"
#include "meter/lcdpacketprotocol.h"
#include "meter/meterprotocol.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <span>
#include <stdexcept>

namespace zrm::cli {

namespace {

// Prints the state as AcquireReading left it, as tab-separated name=value fields on one line, so
// it must be called after that step.
void printReading(const CurrentReading& r, std::ostream& out) {
    // The int casts make byte-sized fields print as numbers and not as characters.
    out << "flags=" << lcdFlagsOf(r.meter) << "\tdp=" << int(decimalPosOf(r.meter)) << "\tdigits=";
    for (std::size_t i = 0; i < r.meter.digitCount; ++i)
        out << (i ? "," : "") << int(r.meter.digits[i]);
    out << "\treading=" << plainNumber(r.meter.value) << "\tunit=" << r.ReadingUnit
        << "\tvalue=" << plainNumber(r.LastValue) << "\tlimit_unit=" << r.UnitText
        << "\tfull_scale=" << r.AnalogFullScale << "\tneedle=" << plainNumber(r.NeedlePercent)
        << "\n";
}

// Lets one unique_ptr hold either an opened file, which it closes, or stdin, which it leaves open
// because this command did not open it.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != stdin)
            std::fclose(file);
    }
};

// The frames of another family, cut by its framer, one line each.
void decodeFrames(const MeterProtocol& family, std::FILE* input, MeterState& state,
                  std::ostream& out) {
    const auto framer = family.makeFramer();
    std::array<std::uint8_t, 4096> chunk{};
    // A zero count ends the loop both at the end of input and on a read error, so the caller tells
    // them apart with ferror.
    while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), input)) {
        framer->append(std::span(chunk.data(), got));
        while (const auto frame = framer->next()) {
            if (const auto reading = family.decode(*frame)) {
                AcquireReading(state, *reading);
                out << neutralReadingLine(state.reading.meter);
            } else {
                out << "rejected\n";
                framer->discard();
            }
        }
    }
    // Bytes still in the framer at the end belong to a frame that was never completed.
    if (const std::size_t left = framer->buffered())
        out << "incomplete " << left << "\n";
}

} // namespace

int runDecode(const Args& args, std::ostream& out, std::ostream& err) {
    std::string home;
    Args files;
    const MeterProtocol* family = &lcdPacketProtocol();
    try {
        home = optionValue(args, "--home").value_or("");
        // The option names are passed along so that their values are not mistaken for input files.
        files = positionalArgs(args, {"--home", "--family"});
        if (const auto name = optionValue(args, "--family")) {
            family = findMeterFamily(*name);
            if (!family)
                throw std::invalid_argument("no meter family \"" + *name + "\"");
        }
    } catch (const std::invalid_argument& e) {
        err << "zrm-cli decode: " << e.what() << "\n";
        return 2;
    }
    if (files.size() > 1) {
        err << "zrm-cli decode: more than one input file\n";
        return 2;
    }

    const std::string name = files.empty() ? "standard input" : files[0];
    // If fopen fails the pointer is null, and unique_ptr does not call its closer on null.
    std::unique_ptr<std::FILE, FileCloser> input(files.empty() ? stdin
                                                               : std::fopen(name.c_str(), "rb"));
    if (!input) {
        err << "zrm-cli decode: cannot open " << name << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    const std::optional<std::string> folder = programFolder(home, "decode", err);
    if (!folder)
        return 1;
    // The state is built on the context, so the context is initialised first and, being declared
    // first, is also destroyed last.
    auto context = std::make_unique<AppContext>();
    initialiseContext(*context, *folder);
    auto state = std::make_unique<MeterState>(MeterState{*context});
    initialiseMeter(*state);

    // Families are compared by address, so naming the default family takes the packet loop below
    // only if the lookup returns this same object.
    if (family != &lcdPacketProtocol()) {
        decodeFrames(*family, input.get(), *state, out);
        if (std::ferror(input.get())) {
            err << "zrm-cli decode: cannot read " << name << ": " << std::strerror(errno) << "\n";
            return 1;
        }
        out.flush();
        return 0;
    }
    Packet packet{};
    std::size_t filled = 0;
    for (;;) {
        // Asks only for the bytes still missing: with 5 held, the read lands at offset 5 and asks
        // for 5 fewer. The request is never for zero bytes, because a full packet resets the count
        // below.
        const std::size_t got =
            std::fread(packet.data() + filled, 1, packet.size() - filled, input.get());
        filled += got;
        if (filled == packet.size()) {
            if (const auto reading = decodeLcdPacket(packet)) {
                AcquireReading(*state, *reading);
                printReading(state->reading, out);
            } else {
                // A rejected packet is dropped whole and reading goes on at the next packet
                // boundary, with no search for a new start inside it.
                out << "rejected\n";
            }
            filled = 0;
        }
        if (got == 0)
            break;
    }
    // Checked before the leftover bytes, so a read error is not reported as an incomplete packet.
    if (std::ferror(input.get())) {
        err << "zrm-cli decode: cannot read " << name << ": " << std::strerror(errno) << "\n";
        return 1;
    }
    if (filled > 0)
        out << "incomplete " << filled << "\n";
    out.flush();
    return 0;
}

} // namespace zrm::cli
