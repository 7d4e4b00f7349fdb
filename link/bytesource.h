#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace zrm {

struct PortSettings;

// Where a meter's bytes come from. The link opens a source, takes the bytes
// as they arrive and hears when it goes away; reconnecting is opening it
// again. Nothing is sent to the meter (a network source talks to its server).
class ByteSource : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // False on failure, with a message that names the source and the reason
    // in plain words.
    virtual bool open(QString* error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Throws away what has arrived but not been delivered yet: after a
    // rejected frame, framing starts afresh with bytes still to come.
    virtual void discardPending() {}
    // The source as messages name it: a serial port's device path, a
    // network port's URL.
    virtual QString description() const = 0;

  signals:
    void bytesArrived(const QByteArray& bytes);
    // The source went away during use (device unplugged, peer closed, read
    // failure); it is already closed.
    void lost(const QString& reason);
    // Something the user should know that does not end the link: a network
    // serial server that did not take a line setting.
    void notice(const QString& text);
};

// The source the port settings name: a network port for a URL (checked by
// readPortSettings), else the serial port.
std::unique_ptr<ByteSource> makeByteSource(const PortSettings& settings);

} // namespace zrm
