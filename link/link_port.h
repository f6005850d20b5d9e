#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <functional>
#include <memory>

// What the link needs of a serial port, and no more: the link is given its ports through a factory
// (as it is given its clock), so a test can stall a write, fail an open or report an error without
// a device. The calls mean what QSerialPort's calls of the same name mean.
class LinkPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens for reading and writing at `baudRate`; on failure error() and errorString() say why.
    virtual bool open(qint32 baudRate) = 0;
    virtual void close() = 0;
    virtual qint64 write(const QByteArray &bytes) = 0;
    // Bytes written but not yet gone to the line.
    virtual qint64 bytesToWrite() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual qint64 read(char *data, qint64 maxSize) = 0;
    // Reads and drops up to `count` bytes.
    virtual void skip(qint64 count) = 0;
    virtual QByteArray peek(qint64 maxSize) = 0;
    virtual QByteArray readAll() = 0;
    // Drops what has arrived and not been read, in the system's buffers as well as ours.
    virtual void clearInput() = 0;
    virtual QSerialPort::SerialPortError error() const = 0;
    virtual QString errorString() const = 0;

signals:
    void readyRead();
    // `reason` is the port's own description of the error.
    void errorOccurred(QSerialPort::SerialPortError error, const QString &reason);
};

// Makes the port at a system location, not yet open.
using LinkPortFactory = std::function<std::unique_ptr<LinkPort>(const QString &path)>;

// Errors after which the port is gone (the device unplugged, the pty's other side closed): a vanished
// device shows as a read error as often as as a resource error.
bool meansPortGone(QSerialPort::SerialPortError error);
