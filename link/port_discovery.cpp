/*
 * Finds the serial ports the link probes and words the status-bar texts for ports that fail.
 * candidatePorts merges three sources in order: the caller's ports, the colon-separated
 * environment list and the USB-named system ports. It drops blanks and ports reached twice.
 * discoverPorts feeds it the environment variable, while namedPorts gathers only the first two
 * sources. portFileKind and portOpenFailureText classify a failed open, so namedPortFailureText
 * can give a reason for every kind of path.
 */
#include "link/port_discovery.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>

bool isUsbSerialPortName(const QString &portName)
{
    // Matches the short port name by prefix only, so on-board UARTs such as ttyS0 are never added
    // from the system list.
    return portName.startsWith(QLatin1String("ttyACM")) || portName.startsWith(QLatin1String("ttyUSB"));
}

QStringList candidatePorts(const QStringList &extraPorts, const QString &environmentPorts,
                           const QList<SystemSerialPort> &systemPorts)
{
    QStringList ordered = extraPorts;
    // SkipEmptyParts drops the gaps left by "::" or a leading or trailing colon.
    ordered += environmentPorts.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const SystemSerialPort &port : systemPorts) {
        if (isUsbSerialPortName(port.portName))
            ordered += port.systemLocation;
    }

    QStringList result;
    QSet<QString> seen;
    for (const QString &path : qAsConst(ordered)) {
        const QString trimmed = path.trimmed();
        if (trimmed.isEmpty())
            continue;
        // A symlink (udev's by-id names, the simulator's --link) and its target are one port.
        const QString canonical = QFileInfo(trimmed).canonicalFilePath();
        const QString key = canonical.isEmpty() ? trimmed : canonical;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // The first route's spelling is kept. A by-id link named before /dev/ttyACM0 stays, and
        // the ttyACM0 entry that resolves to the same file is dropped.
        result += trimmed;
    }
    return result;
}

QList<SystemSerialPort> systemSerialPorts()
{
    QList<SystemSerialPort> systemPorts;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        systemPorts.append({info.portName(), info.systemLocation()});
    return systemPorts;
}

QStringList discoverPorts(const QStringList &extraPorts, const QList<SystemSerialPort> &systemPorts)
{
    return candidatePorts(extraPorts, qEnvironmentVariable(kPortsEnvironmentVariable), systemPorts);
}

QStringList namedPorts(const QStringList &extraPorts)
{
    QStringList named;
    // Unlike candidatePorts, repeats are kept here; only blank entries are removed.
    const QStringList all = extraPorts + qEnvironmentVariable(kPortsEnvironmentVariable).split(QLatin1Char(':'));
    for (const QString &path : all) {
        if (!path.trimmed().isEmpty())
            named += path.trimmed();
    }
    return named;
}

QString portOpenFailureText(const QString &path, QSerialPort::SerialPortError error, bool accessible)
{
    // Only permission errors get a user-facing remedy; every other error yields an empty text.
    if (error != QSerialPort::PermissionError)
        return {};
    // Qt also reports a port locked by another program as a permission error.
    if (accessible)
        return QCoreApplication::translate("PortDiscovery", "Cannot open %1: it is in use by another program.")
            .arg(path);
    return QCoreApplication::translate("PortDiscovery",
                                       "Cannot open %1: permission denied. Add your user to the dialout group "
                                       "(sudo usermod -aG dialout $USER) and log in again.")
        .arg(path);
}

PortFileKind portFileKind(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return PortFileKind::Missing;
    if (info.isDir())
        return PortFileKind::Directory;
    if (info.isFile())
        return PortFileKind::RegularFile;
    // Anything that exists and is neither a directory nor a regular file, such as a character
    // device or pseudo-terminal, counts as a device.
    return PortFileKind::Device;
}

QString namedPortFailureText(const QString &path, PortFileKind kind, QSerialPort::SerialPortError error,
                             bool accessible, const QString &errorText)
{
    switch (kind) {
    case PortFileKind::Missing:
        return QCoreApplication::translate("PortDiscovery",
                                           "Cannot open %1: no such device. Check the port name and the cable.")
            .arg(path);
    case PortFileKind::Directory:
        return QCoreApplication::translate("PortDiscovery", "Cannot open %1: it is a directory, not a serial port.")
            .arg(path);
    case PortFileKind::RegularFile:
        return QCoreApplication::translate("PortDiscovery", "Cannot open %1: it is a regular file, not a serial port.")
            .arg(path);
    case PortFileKind::Device:
        break;
    }
    // A device that failed tries the permission wording first, then the port's own error text,
    // then a bare sentence when that text is empty.
    const QString remedy = portOpenFailureText(path, error, accessible);
    if (!remedy.isEmpty())
        return remedy;
    if (errorText.isEmpty())
        return QCoreApplication::translate("PortDiscovery", "Cannot open %1.").arg(path);
    return QCoreApplication::translate("PortDiscovery", "Cannot open %1: %2.").arg(path, errorText);
}

QString noTargetAnswerText(const QString &path)
{
    return QCoreApplication::translate("PortDiscovery", "No target answers on %1.").arg(path);
}
