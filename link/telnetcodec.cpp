/*
 * Builds the Telnet bytes that ask a serial server for the line settings, and takes the server's
 * stream apart again. openingBytes writes the whole request at once; Decoder::feed then walks the
 * incoming bytes through a small state machine that sorts them into data, replies and events. The
 * state, the pending verb and the partial subnegotiation stay in the Decoder between calls, so one
 * Decoder has to see the bytes of one connection, in order. refusalOf finally compares an answer
 * event with the request, which must be the one the opening bytes were made from.
 */
#include "link/telnetcodec.h"

namespace zrm::telnet {

namespace {

constexpr std::uint8_t kAnswerOffset = 100;
constexpr std::size_t kMaxSubnegotiation = 64; // longer ones are not the option's and are dropped

// These codes are the protocol's, not the values of the Parity enum. The same function serves the
// request and the check of the answer in refusalOf, so the two cannot drift apart.
std::uint8_t parityCode(Parity parity) {
    switch (parity) {
    case Parity::None:
        return 1;
    case Parity::Odd:
        return 2;
    case Parity::Even:
        return 3;
    case Parity::Mark:
        return 4;
    case Parity::Space:
        return 5;
    }
    return 1;
}

// One and a half stop bits come after two here: the code is a label, not a count or a size order.
std::uint8_t stopCode(StopBits stop) {
    switch (stop) {
    case StopBits::One:
        return 1;
    case StopBits::Two:
        return 2;
    case StopBits::OneAndHalf:
        return 3;
    }
    return 1;
}

void command(std::vector<std::uint8_t>& out, std::uint8_t verb, std::uint8_t option) {
    out.insert(out.end(), {kIac, verb, option});
}

// IAC SE ends the block, so a lone 255 in the value would be taken for the start of a command. The
// speed 65280 has the bytes 0, 0, 255, 0 and goes out as 0, 0, 255, 255, 0 between the header and
// the end mark.
void subnegotiation(std::vector<std::uint8_t>& out, ComPortCommand what,
                    std::initializer_list<std::uint8_t> value) {
    out.insert(out.end(), {kIac, kSb, kComPortOption, static_cast<std::uint8_t>(what)});
    for (const std::uint8_t byte : value) {
        out.push_back(byte);
        if (byte == kIac)
            out.push_back(kIac);
    }
    out.insert(out.end(), {kIac, kSe});
}

// The bytes 0, 0, 9, 96 give 9 * 256 + 96 = 2400. Beyond four bytes the first ones would be
// shifted out of the 32 bits, so callers check the size before they trust the number.
std::uint32_t bigEndian(const std::vector<std::uint8_t>& value) {
    std::uint32_t number = 0;
    for (const std::uint8_t byte : value)
        number = number << 8 | byte;
    return number;
}

} // namespace

std::vector<std::uint8_t> openingBytes(const ComPortRequest& request) {
    std::vector<std::uint8_t> out;
    command(out, kWill, kComPortOption);
    command(out, kWill, kBinary);
    command(out, kDo, kBinary);
    command(out, kDo, kSuppressGoAhead);
    // The speed takes four bytes, highest first, and each cast keeps the low eight bits of the
    // shifted number: 9600 becomes 0, 0, 37, 128.
    const auto baud = static_cast<std::uint32_t>(request.line.baud);
    subnegotiation(out, ComPortCommand::SetBaudRate,
                   {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
                    static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)});
    subnegotiation(out, ComPortCommand::SetDataSize,
                   {static_cast<std::uint8_t>(request.line.dataBits)});
    subnegotiation(out, ComPortCommand::SetParity, {parityCode(request.line.parity)});
    subnegotiation(out, ComPortCommand::SetStopSize, {stopCode(request.line.stopBits)});
    subnegotiation(out, ComPortCommand::SetControl, {request.dtr ? kDtrOn : kDtrOff});
    subnegotiation(out, ComPortCommand::SetControl, {request.rts ? kRtsOn : kRtsOff});
    return out;
}

// Only appends to the three vectors; emptying them between calls is up to the caller. A piece may
// end anywhere, even between the two halves of a doubled 255, because the next call goes on in the
// stored state.
void Decoder::feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& data,
                   std::vector<std::uint8_t>& replies, std::vector<Event>& events) {
    for (const std::uint8_t byte : bytes) {
        switch (m_state) {
        case State::Data:
            if (byte == kIac)
                m_state = State::Command;
            else
                data.push_back(byte);
            break;
        case State::Command:
            if (byte == kIac) {
                data.push_back(kIac);
                m_state = State::Data;
            } else if (byte == kWill || byte == kWont || byte == kDo || byte == kDont) {
                // Kept in a member because the option byte may arrive only with the next piece.
                m_verb = byte;
                m_state = State::Option;
            } else if (byte == kSb) {
                m_sub.clear();
                m_state = State::Subnegotiation;
            } else {
                m_state = State::Data; // a two-byte command (NOP, go-ahead, …): nothing to do
            }
            break;
        case State::Option:
            negotiate(m_verb, byte, replies, events);
            m_state = State::Data;
            break;
        case State::Subnegotiation:
            // Bytes over the limit are swallowed, not passed on as data: the state is left only at
            // an IAC, so a long block costs no more memory than a short one.
            if (byte == kIac)
                m_state = State::SubnegotiationIac;
            else if (m_sub.size() < kMaxSubnegotiation)
                m_sub.push_back(byte);
            break;
        case State::SubnegotiationIac:
            if (byte == kSe) {
                endSubnegotiation(events);
                m_state = State::Data;
            } else {
                // A doubled IAC is one 255 of the value. After an IAC with any other byte but SE,
                // both are dropped and the subnegotiation goes on.
                if (byte == kIac && m_sub.size() < kMaxSubnegotiation)
                    m_sub.push_back(kIac);
                m_state = State::Subnegotiation;
            }
            break;
        }
    }
}

void Decoder::negotiate(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& replies,
                        std::vector<Event>& events) {
    // DO and DONT are the server's reply to the offer made in the opening, so they become events
    // and get no answer; WILL and WONT for this option change nothing.
    if (option == kComPortOption) {
        if (verb == kDo)
            events.push_back({Event::Kind::ComPortAccepted, {}, {}});
        else if (verb == kDont)
            events.push_back({Event::Kind::ComPortRefused, {}, {}});
        return;
    }
    // Binary and no go-ahead were offered and asked for in the opening; any
    // other option the server wants is refused, and refusals and agreements
    // are not answered, so that no negotiation can loop.
    const bool ours = option == kBinary || option == kSuppressGoAhead;
    // A refusal mirrors the verb: DO 24 is answered with WONT 24, and WILL 24 with DONT 24.
    if (verb == kDo && !ours)
        command(replies, kWont, option);
    else if (verb == kWill && !ours)
        command(replies, kDont, option);
}

// The first byte is the option and the second the answer code, with the value behind them. Codes
// 101 to 105 pass, and 101 - 100 = 1 gives SetBaudRate; others are dropped without an event. The
// value may be empty, so refusalOf has to check its length.
void Decoder::endSubnegotiation(std::vector<Event>& events) {
    if (m_sub.size() < 2 || m_sub[0] != kComPortOption)
        return;
    const std::uint8_t code = m_sub[1];
    if (code <= kAnswerOffset ||
        code > kAnswerOffset + static_cast<std::uint8_t>(ComPortCommand::SetControl))
        return;
    Event answer{Event::Kind::Answer, static_cast<ComPortCommand>(code - kAnswerOffset),
                 std::vector<std::uint8_t>(m_sub.begin() + 2, m_sub.end())};
    events.push_back(std::move(answer));
}

std::optional<std::string> refusalOf(const ComPortRequest& request, const Event& answer) {
    if (answer.kind != Event::Kind::Answer)
        return std::nullopt;
    const std::vector<std::uint8_t>& value = answer.value;
    // An answer of the wrong length counts as a refusal, whatever number it holds.
    const auto took = [&](std::uint32_t asked, std::uint32_t size) {
        return value.size() == size && bigEndian(value) == asked;
    };
    switch (answer.command) {
    case ComPortCommand::SetBaudRate:
        if (!took(static_cast<std::uint32_t>(request.line.baud), 4))
            return "the speed " + std::to_string(request.line.baud) +
                   (value.size() == 4 ? " (the server set " + std::to_string(bigEndian(value)) + ")"
                                      : std::string());
        break;
    case ComPortCommand::SetDataSize:
        if (!took(static_cast<std::uint32_t>(request.line.dataBits), 1))
            return std::to_string(request.line.dataBits) + " data bits";
        break;
    case ComPortCommand::SetParity:
        if (!took(parityCode(request.line.parity), 1))
            return std::string("the parity");
        break;
    case ComPortCommand::SetStopSize:
        if (!took(stopCode(request.line.stopBits), 1))
            return std::string("the stop bits");
        break;
    case ComPortCommand::SetControl:
        // DTR and RTS share this command, and only the value tells which line an answer is about,
        // so each value is compared with its own line alone. With DTR asked on, 9 is a refusal,
        // while 11 and 12 are judged by rts. Other values and lengths raise no objection.
        if (value.size() == 1) {
            const std::uint8_t v = value[0];
            if ((v == kDtrOn || v == kDtrOff) && v != (request.dtr ? kDtrOn : kDtrOff))
                return std::string(request.dtr ? "DTR on" : "DTR off");
            if ((v == kRtsOn || v == kRtsOff) && v != (request.rts ? kRtsOn : kRtsOff))
                return std::string(request.rts ? "RTS on" : "RTS off");
        }
        break;
    }
    return std::nullopt;
}

} // namespace zrm::telnet
