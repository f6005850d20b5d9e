#include "link/port_discovery.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>

bool isUsbSerialPortName(const QString &portName)
{
    return portName.startsWith(QLatin1String("ttyACM")) || portName.startsWith(QLatin1String("ttyUSB"));
}

QStringList candidatePorts(const QStringList &extraPorts, const QString &environmentPorts,
                           const QList<SystemSerialPort> &systemPorts)
{
    QStringList ordered = extraPorts;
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

QString portOpenFailureText(const QString &path, QSerialPort::SerialPortError error, bool accessible)
{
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
