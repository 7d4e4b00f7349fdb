/*
 * Joins a byte source to a framer: open builds the source and connects its signals, take feeds
 * arriving bytes to the framer and passes each finished frame to the handler. Closing replaces the
 * framer, so a half-received frame never runs on into the next connection.
 */
#include "link/meterlink.h"

namespace zrm {

MeterLink::MeterLink(const MeterProtocol& protocol, QObject* parent)
    : QObject(parent), m_protocol(protocol), m_framer(protocol.makeFramer()) {}

MeterLink::~MeterLink() {
    close();
}

bool MeterLink::open(const PortSettings& settings, QString* error) {
    close();
    m_device = settings.device;
    m_source = makeByteSource(settings);
    connect(m_source.get(), &ByteSource::bytesArrived, this, &MeterLink::take);
    connect(m_source.get(), &ByteSource::lost, this, &MeterLink::lost);
    connect(m_source.get(), &ByteSource::notice, this, &MeterLink::notice);
    if (m_source->open(error))
        return true;
    m_source.reset();
    return false;
}

// The source is closed but not destroyed, because the frame handler may call this while the
// source's own signal is still being delivered.
void MeterLink::close() {
    if (m_source)
        m_source->close();
    // Whatever comes after an open starts a frame of its own.
    m_framer = m_protocol.makeFramer();
}

bool MeterLink::isOpen() const {
    return m_source && m_source->isOpen();
}

void MeterLink::take(const QByteArray& bytes) {
    emit bytesArrived();
    m_framer->append(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())));
    // The handler may stop the run and close the source in the middle.
    while (isOpen()) {
        const auto frame = m_framer->next();
        if (!frame)
            break;
        // Only a rejected frame leads to discard, and the source drops its pending input only when
        // discard returns true.
        if (m_handler && !m_handler(*frame) && m_framer->discard())
            m_source->discardPending();
    }
}

} // namespace zrm
