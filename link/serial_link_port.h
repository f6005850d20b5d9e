/*
 * Declares the QSerialPort-backed LinkPort; create hands out a new, parentless one behind the
 * LinkPort interface.
 */
#pragma once

#include "link/link_port.h"

#include <QSerialPort>

// The link's port on a real serial device (or a pty): a QSerialPort.
class SerialLinkPort : public LinkPort
{
    Q_OBJECT
public:
    explicit SerialLinkPort(const QString &path, QObject *parent = nullptr);

    static std::unique_ptr<LinkPort> create(const QString &path);

    bool open(qint32 baudRate) override;
    void close() override;
    qint64 write(const QByteArray &bytes) override;
    qint64 bytesToWrite() const override;
    qint64 bytesAvailable() const override;
    qint64 read(char *data, qint64 maxSize) override;
    void skip(qint64 count) override;
    QByteArray peek(qint64 maxSize) override;
    QByteArray readAll() override;
    void clearInput() override;
    QSerialPort::SerialPortError error() const override;
    QString errorString() const override;

private:
    // Held by value, so it is destroyed with this object, which closes it.
    QSerialPort m_port;
};
