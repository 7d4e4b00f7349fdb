#pragma once

#include "link/bytesource.h"
#include "link/portsettings.h"
#include "meter/meterprotocol.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace zrm {

// The meter's link: the bytes of a source, cut into frames by the meter
// family's framer and handed to the frame handler one by one. The source is
// made afresh at every open from the port settings, so a reconnect opens what
// the settings name.
class MeterLink : public QObject {
    Q_OBJECT

  public:
    // Returns whether the frame was accepted; a rejected frame makes the link
    // discard everything buffered, so framing starts afresh.
    using FrameHandler = std::function<bool(std::span<const std::uint8_t>)>;

    explicit MeterLink(const MeterProtocol& protocol, QObject* parent = nullptr);
    ~MeterLink() override;

    void setFrameHandler(FrameHandler handler) { m_handler = std::move(handler); }

    // Opens the source the settings name. On failure returns false with a
    // message naming the source and the reason in plain words.
    bool open(const PortSettings& settings, QString* error);
    void close();
    bool isOpen() const;
    // The source as messages name it; the last one opened.
    QString device() const { return m_device; }

  signals:
    // Bytes came in, whether or not they make a packet.
    void bytesArrived();
    // The source went away during use; it is already closed.
    void lost(const QString& reason);
    // The source has something to say that does not end the link.
    void notice(const QString& text);

  private:
    void take(const QByteArray& bytes);

    const MeterProtocol& m_protocol;
    std::unique_ptr<ByteSource> m_source;
    std::unique_ptr<Framer> m_framer;
    FrameHandler m_handler;
    QString m_device;
};

} // namespace zrm
