/*
 * Lists the ports a search would look at and says for each whether it can serve. Ports from --port
 * come first, then those of the colon-separated environment list, then the system's. A map keyed
 * by canonical path marks any later entry that is the same port as an earlier one. Ports are
 * opened only when openPorts asks for it, and nothingToProbe reads the result afterwards.
 */
#include "cli/port_survey.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSerialPort>

#include <unistd.h>

namespace {

// True when this process may both read and write the path; the failure texts get it alongside the
// port's own error.
bool accessible(const QString &path)
{
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

// Opens and closes the port at once; the text says why it cannot serve, or that it can.
bool tryOpen(const QString &path, bool named, QString &reason)
{
    QSerialPort port(path);
    if (port.open(QIODevice::ReadWrite)) {
        port.close();
        reason = QCoreApplication::translate("PortSurvey", "opens as a serial port");
        return true;
    }
    reason = named ? namedPortFailureText(path, PortFileKind::Device, port.error(), accessible(path), port.errorString())
                   : portOpenFailureText(path, port.error(), accessible(path));
    // The text helpers may give nothing for an error they do not describe; then the port's own
    // error string is used.
    if (reason.isEmpty())
        reason = QCoreApplication::translate("PortDiscovery", "Cannot open %1: %2.").arg(path, port.errorString());
    return false;
}

} // namespace

QString SurveyedPort::sourceName(Source source)
{
    switch (source) {
    case Source::Option: return QStringLiteral("--port");
    case Source::Environment: return QString::fromLatin1(kPortsEnvironmentVariable);
    case Source::System: break;
    }
    return QStringLiteral("system");
}

QVector<SurveyedPort> PortSurvey::survey(const QStringList &optionPorts, const QString &environmentPorts,
                                         const QList<SystemSerialPort> &systemPorts, bool openPorts)
{
    QVector<SurveyedPort> ports;
    for (const QString &path : optionPorts)
        ports.append({path.trimmed(), SurveyedPort::Source::Option, true, false, {}});
    for (const QString &path : environmentPorts.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        ports.append({path.trimmed(), SurveyedPort::Source::Environment, true, false, {}});
    for (const SystemSerialPort &port : systemPorts)
        ports.append({port.systemLocation, SurveyedPort::Source::System, isUsbSerialPortName(port.portName), false, {}});

    // Keyed as the search keys them, so a symlink and its target are one port there and here.
    QHash<QString, QString> firstPath;
    QVector<SurveyedPort> result;
    for (SurveyedPort &port : ports) {
        if (port.path.isEmpty())
            continue;
        const QString canonical = QFileInfo(port.path).canonicalFilePath();
        // A missing path has no canonical form, so its own text is the key.
        const QString key = canonical.isEmpty() ? port.path : canonical;
        const bool named = port.source != SurveyedPort::Source::System;
        if (firstPath.contains(key)) {
            port.probed = false;
            // Example: --port /dev/serial/by-id/x, a link to /dev/ttyUSB0, followed by the
            // system's /dev/ttyUSB0: the second entry is listed but not probed, as the same port
            // as the first.
            port.reason = QCoreApplication::translate("PortSurvey", "the same port as %1").arg(firstPath.value(key));
        } else if (!port.probed) {
            port.reason = QCoreApplication::translate("PortSurvey", "not probed: not a USB serial port (name it with "
                                                                    "--port or PELMAR_PORTS to probe it)");
        } else {
            const PortFileKind kind = portFileKind(port.path);
            if (kind != PortFileKind::Device)
                port.reason = namedPortFailureText(port.path, kind, QSerialPort::NoError, false, {});
            else if (openPorts)
                port.usable = tryOpen(port.path, named, port.reason);
            else
                port.usable = true;
        }
        if (!firstPath.contains(key))
            firstPath.insert(key, port.path);
        // Duplicates and unprobed ports stay in the list with their reason, so the listing shows
        // them too.
        result.append(port);
    }
    return result;
}

// False for an empty list, for one with no probed port, and at the first probed system port or
// probed device node; true only when probed named ports exist and none of them is a device.
bool PortSurvey::nothingToProbe(const QVector<SurveyedPort> &ports)
{
    bool anyNamed = false;
    for (const SurveyedPort &port : ports) {
        if (!port.probed)
            continue;
        if (port.source == SurveyedPort::Source::System || portFileKind(port.path) == PortFileKind::Device)
            return false;
        anyNamed = true;
    }
    return anyNamed;
}
