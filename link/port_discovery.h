#pragma once

#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>

// Where the link looks for the target on Linux, in this order:
//   1. the ports named by the caller (--port PATH, repeatable; --simulate adds the simulator's pty),
//   2. the ports in the environment variable PELMAR_PORTS (colon-separated paths),
//   3. the system's USB serial ports (ttyACM*, ttyUSB*) as QSerialPortInfo lists them.
// Named ports are probed on every search whatever they are called; on-board UARTs (ttyS*) and
// other devices are never probed unless named. A port reached by two routes is probed once.

constexpr char kPortsEnvironmentVariable[] = "PELMAR_PORTS";

struct SystemSerialPort {
    QString portName;       // "ttyACM0"
    QString systemLocation; // "/dev/ttyACM0"
};

// USB virtual serial ports take the place of the Windows registry's "VCP" entries.
bool isUsbSerialPortName(const QString &portName);

QStringList candidatePorts(const QStringList &extraPorts, const QString &environmentPorts,
                           const QList<SystemSerialPort> &systemPorts);

// The system's serial ports as QSerialPortInfo lists them (some milliseconds: it walks udev/sysfs).
QList<SystemSerialPort> systemSerialPorts();

// candidatePorts() with PELMAR_PORTS and the given enumeration.
QStringList discoverPorts(const QStringList &extraPorts, const QList<SystemSerialPort> &systemPorts);

// The ports the user named: the caller's (--port, --simulate) and those in PELMAR_PORTS.
QStringList namedPorts(const QStringList &extraPorts);

// The status-bar text for a port that would not open, with its remedy; empty for failures that are
// no business of the user (a port that vanished, a device that is no serial port).
// `accessible`: the user may read and write the device file.
QString portOpenFailureText(const QString &path, QSerialPort::SerialPortError error, bool accessible);

// What stands at a port's path.
enum class PortFileKind { Missing, Directory, RegularFile, Device };
PortFileKind portFileKind(const QString &path);

// The status-bar text for a port the user named that would not open: always a reason, since the
// user asked for that port. `errorText` is the port's own description of the failure.
QString namedPortFailureText(const QString &path, PortFileKind kind, QSerialPort::SerialPortError error,
                             bool accessible, const QString &errorText);
// The status-bar text for a port the user named that opened but where no target answered the probe.
QString noTargetAnswerText(const QString &path);
