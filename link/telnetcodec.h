#pragma once

#include "meter/linesettings.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zrm {

// The Telnet side of an rfc2217:// port: what ZRM sends to ask a serial
// server for the meter's line settings and modem lines, and the unwrapping
// of what the server sends back, so that only the meter's bytes reach the
// framer. No sockets here: bytes in, bytes and events out.
namespace telnet {

inline constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251,
                              kSb = 250, kSe = 240;
inline constexpr std::uint8_t kBinary = 0, kSuppressGoAhead = 3, kComPortOption = 44;

// The com port option's requests; a server answers each with its code + 100
// and the value it took.
enum class ComPortCommand : std::uint8_t {
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
};

// Values of SetControl for the modem lines.
inline constexpr std::uint8_t kDtrOn = 8, kDtrOff = 9, kRtsOn = 11, kRtsOff = 12;

// What the meter needs of the server: its line and its modem lines (many
// meter cables draw their power from DTR and RTS).
struct ComPortRequest {
    LineSettings line;
    bool dtr = true;
    bool rts = false;
};

// The bytes that open the session: the offer of the com port option, binary
// both ways and no go-ahead, then the line settings in the order servers
// expect (speed, data size, parity, stop size) and DTR and RTS. A value
// byte 255 is doubled, as inside any Telnet subnegotiation.
std::vector<std::uint8_t> openingBytes(const ComPortRequest& request);

// What the server said besides the meter's bytes.
struct Event {
    enum class Kind {
        ComPortAccepted, // DO COM-PORT-OPTION
        ComPortRefused,  // DONT COM-PORT-OPTION
        Answer,          // a com port answer: command and the value the server took
    };
    Kind kind;
    ComPortCommand command{};
    std::vector<std::uint8_t> value;
};

// Reads the server's stream in pieces of any size: IAC IAC becomes one 255,
// negotiations and subnegotiations are taken out and answered, everything
// else is the meter's.
class Decoder {
  public:
    // Appends the meter's bytes of `bytes` to data, the replies the server
    // must get (refusals of options ZRM does not use) to replies, and what
    // the server said to events.
    void feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& data,
              std::vector<std::uint8_t>& replies, std::vector<Event>& events);

  private:
    enum class State { Data, Command, Option, Subnegotiation, SubnegotiationIac };
    void negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& replies,
                   std::vector<Event>& events);
    void endSubnegotiation(std::vector<Event>& events);

    State m_state = State::Data;
    std::uint8_t m_verb = 0;
    std::vector<std::uint8_t> m_sub;
};

// Whether an answer took what was asked: the name of the setting the server
// refused or changed ("speed 2400 (the server set 9600)"), or nothing.
std::optional<std::string> refusalOf(const ComPortRequest& request, const Event& answer);

} // namespace telnet
} // namespace zrm
