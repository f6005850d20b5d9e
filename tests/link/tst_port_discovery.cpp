/*
 * Checks the serial-port discovery helpers: which device names count as USB serial ports, the
 * order in which candidate paths are tried, and the texts shown when a port cannot be opened.
 * candidatePorts takes named paths first, then a colon-separated environment string, then system
 * ports as name and location pairs, and the tests expect a port reached twice, even through a
 * symlink, to keep only its first place. discoverPorts is checked against the real environment
 * variable and system list. The two failure-text functions are checked against combinations of
 * error code, accessibility and what stands at the path.
 */
#include "link/port_discovery.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestPortDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void usbSerialNames_data();
    void usbSerialNames();
    void candidateOrder_data();
    void candidateOrder();
    void symlinkAndTargetAreOnePort();
    void environmentIsRead();
    void openFailureTexts_data();
    void openFailureTexts();
    void namedPortTexts_data();
    void namedPortTexts();
};

void TestPortDiscovery::usbSerialNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("probed");
    QTest::newRow("CDC ACM") << "ttyACM0" << true;
    QTest::newRow("USB UART") << "ttyUSB12" << true;
    QTest::newRow("on-board UART") << "ttyS0" << false;
    QTest::newRow("SoC UART") << "ttyAMA0" << false;
    QTest::newRow("bluetooth") << "rfcomm0" << false;
    // Only a bare device name matches; a path with a directory part is rejected even though its
    // last part would match.
    QTest::newRow("full path is no port name") << "/dev/ttyACM0" << false;
}

void TestPortDiscovery::usbSerialNames()
{
    QFETCH(QString, name);
    QFETCH(bool, probed);
    QCOMPARE(isUsbSerialPortName(name), probed);
}

void TestPortDiscovery::candidateOrder_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("environment");
    // A flat list that candidateOrder reads two entries at a time into SystemSerialPort pairs.
    QTest::addColumn<QStringList>("system"); // name, location, name, location, ...
    QTest::addColumn<QStringList>("expected");

    const QStringList system{"ttyS0", "/dev/ttyS0", "ttyUSB0", "/dev/ttyUSB0", "ttyACM0", "/dev/ttyACM0"};
    // The system list gives only its USB-style names, ttyS0 being left out, and they follow the
    // named path and the two environment entries split at the colon.
    QTest::newRow("named, then environment, then USB ports in listed order")
        << QStringList{"/dev/pts/7"} << "/tmp/sim-a:/tmp/sim-b" << system
        << QStringList{"/dev/pts/7", "/tmp/sim-a", "/tmp/sim-b", "/dev/ttyUSB0", "/dev/ttyACM0"};
    // A named path is taken whatever kind of port it is, and /dev/ttyS0 still appears only once,
    // at the front.
    QTest::newRow("a named on-board UART is probed, first")
        << QStringList{"/dev/ttyS0"} << QString() << system
        << QStringList{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0"};
    // /dev/ttyACM0 is named first, so its later environment and system places are dropped;
    // /dev/pts/3 keeps its named second place over its environment entry.
    QTest::newRow("each port once, at its first place")
        << QStringList{"/dev/ttyACM0", "/dev/pts/3"} << "/dev/pts/3:/dev/ttyACM0" << system
        << QStringList{"/dev/ttyACM0", "/dev/pts/3", "/dev/ttyUSB0"};
    // Leading, doubled and trailing colons give empty entries that must not become candidates.
    QTest::newRow("empty environment entries skipped")
        << QStringList{} << "::/tmp/sim::" << QStringList{}
        << QStringList{"/tmp/sim"};
    // With only a non-USB system port and no names or environment, the result is an empty list,
    // with no fallback entry.
    QTest::newRow("nothing at all") << QStringList{} << QString() << QStringList{"ttyS1", "/dev/ttyS1"}
                                    << QStringList{};
}

void TestPortDiscovery::candidateOrder()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, environment);
    QFETCH(QStringList, system);
    QFETCH(QStringList, expected);
    QList<SystemSerialPort> ports;
    // The condition i + 1 < size stops before an unpaired last entry, so an odd-length list cannot
    // index past its end.
    for (int i = 0; i + 1 < system.size(); i += 2)
        ports.append({system[i], system[i + 1]});
    QCOMPARE(candidatePorts(extra, environment, ports), expected);
}

void TestPortDiscovery::symlinkAndTargetAreOnePort()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString device = dir.filePath("ttyACM9");
    const QString link = dir.filePath("pelmar-sim");
    QFile file(device);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The link points at the device file, so the environment entry and the system entry for the
    // device are expected to count as the same port as the named link.
    QVERIFY(QFile::link(device, link));
    // The simulator's --link name given on the command line wins, its device is not probed again.
    QCOMPARE(candidatePorts({link}, device, {{"ttyACM9", device}}), QStringList{link});
}

void TestPortDiscovery::environmentIsRead()
{
    // Sets the real variable under its constant name so that discoverPorts reads it itself; it is
    // unset right after the call, before any check that could return early and leave it set.
    qputenv(kPortsEnvironmentVariable, "/tmp/pelmar-env-port-1:/tmp/pelmar-env-port-2");
    const QStringList ports = discoverPorts({"/tmp/pelmar-named"}, systemSerialPorts());
    qunsetenv(kPortsEnvironmentVariable);
    // The machine's own USB ports may follow, so only the first three places are fixed and the
    // rest need only pass the USB name test.
    QVERIFY(ports.size() >= 3);
    QCOMPARE(ports.mid(0, 3), (QStringList{"/tmp/pelmar-named", "/tmp/pelmar-env-port-1", "/tmp/pelmar-env-port-2"}));
    // Each extra entry's last path component must be a USB serial name, so no on-board UART can
    // appear among them.
    for (const QString &port : ports.mid(3))
        QVERIFY2(isUsbSerialPortName(port.section('/', -1)), qPrintable(port));
}

void TestPortDiscovery::openFailureTexts_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("accessible");
    QTest::addColumn<QString>("mustContain");
    // The same PermissionError gives different advice depending on accessibility: false leads to
    // the dialout group remedy, true to another program holding the port.
    QTest::newRow("no permission: the remedy")
        << int(QSerialPort::PermissionError) << false << "dialout";
    QTest::newRow("locked by another program") << int(QSerialPort::PermissionError) << true << "in use";
    // An empty mustContain means that no text at all is expected.
    QTest::newRow("vanished port: nothing to tell") << int(QSerialPort::DeviceNotFoundError) << false << QString();
    QTest::newRow("not a serial port: nothing to tell") << int(QSerialPort::OpenError) << true << QString();
}

void TestPortDiscovery::openFailureTexts()
{
    QFETCH(int, error);
    QFETCH(bool, accessible);
    QFETCH(QString, mustContain);
    const QString text = portOpenFailureText("/dev/ttyACM0", QSerialPort::SerialPortError(error), accessible);
    // Rows that expect nothing require an empty text; every other row also requires the port path
    // in the text.
    if (mustContain.isEmpty()) {
        QVERIFY(text.isEmpty());
        return;
    }
    QVERIFY(text.contains("/dev/ttyACM0"));
    QVERIFY2(text.contains(mustContain), qPrintable(text));
}

void TestPortDiscovery::namedPortTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("accessible");
    QTest::addColumn<QString>("mustContain");
    // What stands at the path decides before the port's own error code.
    QTest::newRow("missing") << int(PortFileKind::Missing) << int(QSerialPort::DeviceNotFoundError) << false
                             << "no such device";
    QTest::newRow("directory") << int(PortFileKind::Directory) << int(QSerialPort::OpenError) << true
                               << "directory";
    QTest::newRow("regular file") << int(PortFileKind::RegularFile) << int(QSerialPort::UnsupportedOperationError)
                                  << true << "regular file";
    QTest::newRow("device without permission") << int(PortFileKind::Device) << int(QSerialPort::PermissionError)
                                               << false << "dialout";
    // For a device that reports UnsupportedOperationError, the system error text passed as the
    // last argument must appear in the message.
    QTest::newRow("device that is no tty") << int(PortFileKind::Device)
                                           << int(QSerialPort::UnsupportedOperationError) << true
                                           << "Inappropriate ioctl for device";
}

void TestPortDiscovery::namedPortTexts()
{
    QFETCH(int, kind);
    QFETCH(int, error);
    QFETCH(bool, accessible);
    QFETCH(QString, mustContain);
    // The last argument is the system's error text, which only the no-tty row expects to see.
    const QString text = namedPortFailureText("/dev/ttyUSB9", PortFileKind(kind), QSerialPort::SerialPortError(error),
                                              accessible, QStringLiteral("Inappropriate ioctl for device"));
    QVERIFY2(text.contains("/dev/ttyUSB9") && text.contains(mustContain), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestPortDiscovery)
#include "tst_port_discovery.moc"
