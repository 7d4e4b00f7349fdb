/*
 * Checks the Telnet byte stream of a com port session without a network. One side builds the
 * opening request from line settings; the other takes a received stream apart into meter data,
 * replies to send back and events. A last group compares a server's answers with the request and
 * names the setting that was not taken.
 */
#include "link/telnetcodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zrm::telnet {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects what the decoder appends over all its feeds, so results can be compared whatever the
// piece size.
struct Decoded {
    Bytes data, replies;
    std::vector<Event> events;
};

// Feeds the stream in pieces of `piece` bytes, as the network may split it.
Decoded decode(const Bytes& stream, std::size_t piece) {
    // One decoder serves the whole stream, because a command cut off at the end of a piece must be
    // continued in the next. A new decoder for each piece would lose that state.
    Decoder decoder;
    Decoded out;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
        // The last piece may be shorter: 10 bytes in pieces of 7 are fed as 7 and then 3. The
        // piece size must not be 0, or the loop would never advance.
        const std::size_t size = std::min(piece, stream.size() - at);
        decoder.feed(std::span(stream).subspan(at, size), out.data, out.replies, out.events);
    }
    return out;
}

TEST(TelnetCodec, TheOpeningAsksForTheLineAndTheModemLinesInOrder) {
    ComPortRequest request;
    request.line = {19200, 7, Parity::Odd, StopBits::One};
    request.dtr = true;
    request.rts = false;
    // The speed is sent as four bytes, highest first: 19200 is 0x4b00, so 00 00 4b 00. The
    // comparison is exact, so the order of the requests is fixed too.
    const Bytes expected = {
        kIac, kWill, 44, kIac, kWill, 0,    kIac, kDo,  0,    kIac, kDo, 3, //
        kIac, kSb,   44, 1,    0x00,  0x00, 0x4b, 0x00, kIac, kSe,          // 19200 bit/s
        kIac, kSb,   44, 2,    7,     kIac, kSe,                            // 7 data bits
        kIac, kSb,   44, 3,    2,     kIac, kSe,                            // odd parity
        kIac, kSb,   44, 4,    1,     kIac, kSe,                            // one stop bit
        kIac, kSb,   44, 5,    8,     kIac, kSe,                            // DTR on
        kIac, kSb,   44, 5,    12,    kIac, kSe,                            // RTS off
    };
    EXPECT_EQ(openingBytes(request), expected);

    // A speed with a byte 255 in it has that byte doubled.
    request.line.baud = 0x0001ff00;
    const Bytes opening = openingBytes(request);
    const Bytes speed = {kIac, kSb, 44, 1, 0x00, 0x01, kIac, kIac, 0x00, kIac, kSe};
    // Only the speed request is searched for, as the rest of the opening is checked above.
    // Undoubled, the 255 would read as the start of a command inside the request.
    EXPECT_NE(std::search(opening.begin(), opening.end(), speed.begin(), speed.end()),
              opening.end());
}

TEST(TelnetCodec, OnlyTheMetersBytesComeThroughHoweverTheStreamIsSplit) {
    const Bytes stream = {
        0x10, kIac,  kIac, 0x20,          // a doubled 255 is one data byte
        kIac, kDo,   44,                  // com port option accepted
        kIac, kWill, 0,    kIac, kDo,  3, // binary and no go-ahead: ours
        kIac, kDo,   24,                  // terminal type: refused
        kIac, kWill, 1,                   // echo: refused
        kIac, kWont, 5,    kIac, 241,     // a refusal and a NOP: nothing to say
        kIac, kSb,   44,   101,  0,    0,    0x09, 0x60, kIac, kSe, // the speed taken: 2400
        kIac, kSb,   44,   102,  kIac, kIac, kIac, kSe,             // a data size of 255 (escaped)
        kIac, kSb,   24,   1,    kIac, kSe,                         // another option's: dropped
        0x30, 0x0d,  0x0a,
    };
    // Pieces of 1 cut every sequence apart, 2, 3 and 7 cut at shifting places, and 1000 is longer
    // than the stream, so it arrives whole.
    for (std::size_t piece : {1u, 2u, 3u, 7u, 1000u}) {
        SCOPED_TRACE(piece);
        const Decoded out = decode(stream, piece);
        EXPECT_EQ(out.data, (Bytes{0x10, kIac, 0x20, 0x30, 0x0d, 0x0a}));
        // Only options 24 and 1 are answered. Options the opening already asked for need no reply.
        EXPECT_EQ(out.replies, (Bytes{kIac, kWont, 24, kIac, kDont, 1}));
        // The three events are the accepted option, the speed and the data size. Option 24's block
        // leaves neither an event nor data.
        ASSERT_EQ(out.events.size(), 3u);
        EXPECT_EQ(out.events[0].kind, Event::Kind::ComPortAccepted);
        EXPECT_EQ(out.events[1].kind, Event::Kind::Answer);
        EXPECT_EQ(out.events[1].command, ComPortCommand::SetBaudRate);
        EXPECT_EQ(out.events[1].value, (Bytes{0, 0, 0x09, 0x60}));
        EXPECT_EQ(out.events[2].command, ComPortCommand::SetDataSize);
        // The doubled 255 counts as one value byte, and the block ends only at the kSe that
        // follows a single kIac.
        EXPECT_EQ(out.events[2].value, (Bytes{kIac}));
    }
}

TEST(TelnetCodec, ARefusedOptionOrSettingIsNamed) {
    EXPECT_EQ(decode({kIac, kDont, 44}, 1).events.at(0).kind, Event::Kind::ComPortRefused);

    // The requested side of every row below: each answer is judged against these values.
    ComPortRequest request;
    request.line = {2400, 8, Parity::None, StopBits::One};
    request.dtr = true;
    request.rts = false;
    const auto answer = [](ComPortCommand command, Bytes value) {
        return Event{Event::Kind::Answer, command, std::move(value)};
    };
    // An answer is refused when it differs from the request, not because of its value: RTS on is a
    // refusal here only because the request has it off. The speed answers 0x0960 and 0x2580 are
    // 2400 and 9600. An empty speed answer is a refusal as well, but has no server value to name.
    const struct {
        Event answer;
        const char* refused; // "" when the server took what was asked
    } cases[] = {
        {answer(ComPortCommand::SetBaudRate, {0, 0, 0x09, 0x60}), ""},
        {answer(ComPortCommand::SetBaudRate, {0, 0, 0x25, 0x80}),
         "the speed 2400 (the server set 9600)"},
        {answer(ComPortCommand::SetBaudRate, {}), "the speed 2400"},
        {answer(ComPortCommand::SetDataSize, {8}), ""},
        {answer(ComPortCommand::SetDataSize, {7}), "8 data bits"},
        {answer(ComPortCommand::SetParity, {1}), ""},
        {answer(ComPortCommand::SetParity, {3}), "the parity"},
        {answer(ComPortCommand::SetStopSize, {2}), "the stop bits"},
        {answer(ComPortCommand::SetControl, {kDtrOn}), ""},
        {answer(ComPortCommand::SetControl, {kDtrOff}), "DTR on"},
        {answer(ComPortCommand::SetControl, {kRtsOff}), ""},
        {answer(ComPortCommand::SetControl, {kRtsOn}), "RTS off"},
    };
    for (const auto& c : cases) {
        const auto refused = refusalOf(request, c.answer);
        // refusalOf returns no value when the setting was taken; value_or turns that into the
        // table's empty text.
        EXPECT_EQ(refused.value_or(""), c.refused) << c.refused;
    }
}

} // namespace
} // namespace zrm::telnet
