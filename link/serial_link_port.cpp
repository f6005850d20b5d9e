/*
 * Implements LinkPort by forwarding each call to one QSerialPort opened on the given device path,
 * and relays the port's readyRead and its error codes as LinkPort's own signals.
 */
#include "link/serial_link_port.h"

SerialLinkPort::SerialLinkPort(const QString &path, QObject *parent) : LinkPort(parent), m_port(path)
{
    connect(&m_port, &QSerialPort::readyRead, this, &LinkPort::readyRead);
    // Only codes other than NoError are passed on, together with the port's current error text.
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError)
            emit errorOccurred(error, m_port.errorString());
    });
}

std::unique_ptr<LinkPort> SerialLinkPort::create(const QString &path)
{
    return std::make_unique<SerialLinkPort>(path);
}

bool SerialLinkPort::open(qint32 baudRate)
{
    // The rate is set before open so the device is opened at it; open returns false when the
    // device cannot be opened.
    m_port.setBaudRate(baudRate);
    return m_port.open(QIODevice::ReadWrite);
}

void SerialLinkPort::close()
{
    m_port.close();
}

qint64 SerialLinkPort::write(const QByteArray &bytes)
{
    return m_port.write(bytes);
}

qint64 SerialLinkPort::bytesToWrite() const
{
    return m_port.bytesToWrite();
}

qint64 SerialLinkPort::bytesAvailable() const
{
    return m_port.bytesAvailable();
}

qint64 SerialLinkPort::read(char *data, qint64 maxSize)
{
    return m_port.read(data, maxSize);
}

void SerialLinkPort::skip(qint64 count)
{
    // Reads count bytes and throws them away, which drops them from the input buffer; fewer go if
    // fewer are buffered.
    m_port.read(count);
}

QByteArray SerialLinkPort::peek(qint64 maxSize)
{
    return m_port.peek(maxSize);
}

QByteArray SerialLinkPort::readAll()
{
    return m_port.readAll();
}

void SerialLinkPort::clearInput()
{
    m_port.clear(QSerialPort::Input);
}

QSerialPort::SerialPortError SerialLinkPort::error() const
{
    return m_port.error();
}

QString SerialLinkPort::errorString() const
{
    return m_port.errorString();
}
