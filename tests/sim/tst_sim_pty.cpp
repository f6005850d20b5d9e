/*
 * Qt Test suite that runs the pelmar-sim executable and talks to it as a host tool would, over the
 * pseudo-terminal device the simulator reports. Line combines a QSerialPort with a response
 * FrameDecoder: ask frames a request, writes it, then feeds received bytes to the decoder one at a
 * time until a frame is complete or the time runs out. Each test starts its own simulator, through
 * SimProcess or a bare QProcess, and stops it expecting exit code 0. The checks cover answers,
 * persistence across a kill, rejected arguments, control commands, line pacing, corruption, meter
 * output and exit with the parent. m_dir holds state, link and FIFO files shared by tests, and
 * badArguments_data writes the damaged file that every badArguments row reads back.
 */
#include "link/device_records.h"
#include "link/frame_codec.h"
#include "link/frame_decoder.h"
#include "link/message_catalogue.h"
#include "support/sim_process.h"

#include <QtTest>

#include <limits>
#include <QSerialPort>

#include <csignal>

#ifndef PELMAR_SIM_PATH
#error "PELMAR_SIM_PATH must name the pelmar-sim executable"
#endif

namespace {

// Upper bound for the simulator to start or to finish after a kill or a failed start.
constexpr int kStartMs = 15000;
// Default wait for one answer in Line::ask.
constexpr int kAnswerMs = 5000;

// Copies v's bytes in host order, so on a little-endian host le32(2) gives 02 00 00 00.
QByteArray le32(quint32 v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

// The tool's end: a serial port and the response decoder.
class Line
{
public:
    // Returns false if the port cannot be opened for reading and writing; the bit rate is set
    // before opening.
    bool open(const QString &device)
    {
        m_port.setPortName(device);
        m_port.setBaudRate(115200);
        return m_port.open(QIODevice::ReadWrite);
    }
    void close() { m_port.close(); }

    // Sends one request and waits for one frame: the response, or id 255 for a transmission error;
    // id 0 when nothing came within `timeoutMs`.
    quint32 ask(quint32 id, const QByteArray &body = QByteArray(), int timeoutMs = kAnswerMs)
    {
        // buildFrame receives only a pointer, so the copy is grown to 1024 bytes before that
        // pointer is passed.
        QByteArray padded = body;
        padded.resize(1024);
        m_port.write(buildFrame(id, padded.constData()));
        // The result is not checked; a write that has not finished shows up later as a timeout.
        m_port.waitForBytesWritten(1000);
        QElapsedTimer clock;
        clock.start();
        // Polls in 50 ms slices until timeoutMs. Reading a single byte at a time lets the loop
        // stop at the first completed frame, so any later bytes stay in the port for the next ask.
        while (clock.elapsed() < timeoutMs) {
            if (m_port.bytesAvailable() == 0 && !m_port.waitForReadyRead(50))
                continue;
            const QByteArray bytes = m_port.read(1);
            if (bytes.isEmpty())
                continue;
            // decodeByte reports whether a good frame was delivered, while delivery.ready marks
            // any finished frame attempt, good or bad.
            const bool delivered = m_decoder.decodeByte(quint8(bytes.at(0)));
            FrameDelivery &delivery = m_decoder.delivery();
            if (!delivery.ready)
                continue;
            // Cleared here so the same delivery is not picked up again on a later call.
            delivery.ready = false;
            // A frame that finished but was not delivered counts as a transmission error rather
            // than a timeout.
            if (!delivered)
                return FrameDecoder::kTransmissionError;
            // Keeps exactly bodyLength(id) bytes of the decoded body for body() and result().
            body_ = QByteArray(reinterpret_cast<const char *>(delivery.body.data()), bodyLength(delivery.id));
            return delivery.id;
        }
        // 0 means silence, which the tests use to tell a dropped or restarting line from an
        // answer.
        return 0;
    }
    QByteArray body() const { return body_; }
    // Meaningful only after an answer whose body is a result record.
    quint32 result() const { return recordFromBytes<qv__pc_link__result_t>(body_).result; }

private:
    QSerialPort m_port;
    // Configured to accept response frames, the direction the tool's end receives.
    FrameDecoder m_decoder{FrameDecoder::Accept::Responses};
    QByteArray body_;
};

// Curve 3 with two points and a serial text, so a later read of curve 3 shows which memory the
// table came from.
qv__pc_link__calib_table_t markedTable(const char *serial)
{
    qv__pc_link__calib_table_t table;
    table.curveIndex = 3;
    table.tableState = 2;
    table.pointCount = 2;
    table.points[0] = {100.0f, 10.0f, 150.0f};
    table.points[1] = {200.0f, 20.0f, 151.0f};
    setTextField(table.serialNumber, serial);
    return table;
}

QByteArray serialOf(const QByteArray &calibTableBody)
{
    return textField(recordFromBytes<qv__pc_link__calib_table_t>(calibTableBody).serialNumber);
}

} // namespace

class TstSimPty : public QObject
{
    Q_OBJECT

private slots:
    void answersOverPty_data();
    void answersOverPty();
    void stateSurvivesRestart();
    void badArguments_data();
    void badArguments();
    void linkControlAndReconnect();
    void bitRatePacesTheLine_data();
    void bitRatePacesTheLine();
    void corruptedAnswersAndVerboseTrace();
    void meterForForcedCode();
    void endsWithItsParent_data();
    void endsWithItsParent();

private:
    // One temporary directory for the whole test object, holding the state, link, FIFO and damaged
    // files.
    QTemporaryDir m_dir;
};

// Each row gives a request id, its body and the expected result code, or -1 when the answer
// carries no result record.
void TstSimPty::answersOverPty_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("result"); // -1: not a result response

    qv__pc_link__hardware_config_t hw;
    hw.masterCode = 0x15;
    qv__pc_link__calib_config_t config;
    config.method = 4;
    qv__pc_link__fluid_table_t fluid;
    fluid.fluidIndex = 2;
    QTest::newRow("live data") << quint32(MSG_GET_LIVE_DATA) << QByteArray() << -1;
    QTest::newRow("forcing") << quint32(MSG_FORCE_MEASUREMENT_SET) << QByteArray(48, '\0') << -1;
    QTest::newRow("identification") << quint32(MSG_GET_ID) << QByteArray() << -1;
    QTest::newRow("hw config get") << quint32(MSG_HW_CONFIG_GET) << QByteArray() << -1;
    QTest::newRow("hw config set") << quint32(MSG_HW_CONFIG_SET) << recordToBytes(hw) << 0;
    QTest::newRow("calib table get") << quint32(MSG_CALIB_TABLE_GET) << le32(2) << -1;
    QTest::newRow("calib table set") << quint32(MSG_CALIB_TABLE_SET) << recordToBytes(markedTable("X")) << 0;
    QTest::newRow("fluid table get") << quint32(MSG_FLUID_TABLE_GET) << le32(4) << -1;
    QTest::newRow("fluid table set") << quint32(MSG_FLUID_TABLE_SET) << recordToBytes(fluid) << 0;
    QTest::newRow("to eeprom") << quint32(MSG_CALIB_FLUID_DATA_TO_EEPROM) << QByteArray() << 0;
    QTest::newRow("from eeprom") << quint32(MSG_CALIB_FLUID_DATA_FROM_EEPROM) << QByteArray() << 0;
    QTest::newRow("to flash") << quint32(MSG_CALIB_FLUID_DATA_TO_FLASH) << QByteArray() << 0;
    QTest::newRow("from flash") << quint32(MSG_CALIB_FLUID_DATA_FROM_FLASH) << QByteArray() << 0;
    QTest::newRow("calib config get") << quint32(MSG_CALIB_CONFIG_GET) << QByteArray() << -1;
    QTest::newRow("calib config set") << quint32(MSG_CALIB_CONFIG_SET) << recordToBytes(config) << 0;
    // A 4-byte value 0 followed by 512 bytes of 0x11.
    QTest::newRow("firmware page") << quint32(MSG_FIRMWARE_UPDATE_WRITE_PAGE) << (le32(0) + QByteArray(512, '\x11')) << 0;
    // A mismatching value must be refused with result 4.
    QTest::newRow("activation, wrong sum") << quint32(MSG_FIRMWARE_UPDATE_ACTIVATE) << le32(1) << 4;
    // Accepted with result 0, and the same number reappears in the firmware text that
    // answersOverPty checks afterwards.
    QTest::newRow("activation, all 0xFF") << quint32(MSG_FIRMWARE_UPDATE_ACTIVATE) << le32(0xFFFE0C00u) << 0;
}

// Short EEPROM-write and restart times keep the rows quick. Each row needs the matching response
// id and a body of exactly the response's length.
void TstSimPty::answersOverPty()
{
    QFETCH(quint32, id);
    QFETCH(QByteArray, body);
    QFETCH(int, result);

    SimProcess sim;
    QVERIFY(sim.start({"--eeprom-write-ms", "300", "--restart-ms", "500"}));
    Line line;
    QVERIFY(line.open(sim.device()));
    QCOMPARE(line.ask(id, body), responseId(id));
    QCOMPARE(line.body().size(), bodyLength(responseId(id)));
    if (result >= 0)
        QCOMPARE(line.result(), quint32(result));
    // Timing: the 300 ms ask plus the 400 ms wait is 700 ms, longer than the 500 ms restart given
    // on the command line.
    if (id == MSG_FIRMWARE_UPDATE_ACTIVATE && result == 0) {
        // Silent while restarting, then back with the new firmware text.
        QCOMPARE(line.ask(MSG_GET_ID, QByteArray(), 300), 0u);
        QTest::qWait(400); // a request sent while restarting is lost, as on the device
        QCOMPARE(line.ask(MSG_GET_ID), responseId(MSG_GET_ID));
        const auto idData = recordFromBytes<qv__pc_link__get_id_data_t>(line.body());
        QVERIFY(textField(idData.firmwareVersion).endsWith("(image fffe0c00)"));
    }
    QCOMPARE(sim.stop(), 0);
}

// Three tables for curve 3 are written: one saved to EEPROM, one saved to flash, one left in RAM.
// After a kill and a restart, the memories must hold exactly what was saved.
void TstSimPty::stateSurvivesRestart()
{
    QVERIFY(m_dir.isValid());
    const QString statePath = m_dir.filePath(QStringLiteral("restart.state"));
    const QStringList args{"--state", statePath, "--eeprom-write-ms", "200", "--flash-write-ms", "100"};
    {
        SimProcess sim;
        QVERIFY(sim.start(args));
        // The state file must exist as soon as start succeeds, before any request.
        QVERIFY(QFileInfo::exists(statePath));
        Line line;
        QVERIFY(line.open(sim.device()));
        QCOMPARE(line.ask(MSG_CALIB_TABLE_SET, recordToBytes(markedTable("IN EEPROM"))), responseId(MSG_CALIB_TABLE_SET));
        QCOMPARE(line.ask(MSG_CALIB_FLUID_DATA_TO_EEPROM), responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM));
        QCOMPARE(line.result(), 0u);
        QCOMPARE(line.ask(MSG_CALIB_TABLE_SET, recordToBytes(markedTable("IN FLASH"))), responseId(MSG_CALIB_TABLE_SET));
        QCOMPARE(line.ask(MSG_CALIB_FLUID_DATA_TO_FLASH), responseId(MSG_CALIB_FLUID_DATA_TO_FLASH));
        QCOMPARE(line.result(), 0u);
        QCOMPARE(line.ask(MSG_CALIB_TABLE_SET, recordToBytes(markedTable("RAM ONLY"))), responseId(MSG_CALIB_TABLE_SET));
        // Pulled plug: no chance to tidy up.
        sim.process().kill();
        QVERIFY(sim.process().waitForFinished(kStartMs));
    }
    {
        SimProcess sim;
        QVERIFY(sim.start(args));
        Line line;
        QVERIFY(line.open(sim.device()));
        // RAM comes from flash at start-up.
        QCOMPARE(line.ask(MSG_CALIB_TABLE_GET, le32(3)), responseId(MSG_CALIB_TABLE_GET));
        QCOMPARE(serialOf(line.body()), QByteArray("IN FLASH"));
        QCOMPARE(line.ask(MSG_CALIB_FLUID_DATA_FROM_EEPROM), responseId(MSG_CALIB_FLUID_DATA_FROM_EEPROM));
        QCOMPARE(line.ask(MSG_CALIB_TABLE_GET, le32(3)), responseId(MSG_CALIB_TABLE_GET));
        QCOMPARE(serialOf(line.body()), QByteArray("IN EEPROM"));
        // The whole body must match, not just the serial, so no field is lost in the EEPROM round
        // trip.
        QCOMPARE(line.body(), recordToBytes(markedTable("IN EEPROM")));

        // A second simulator on the same state file would overwrite this one's memories.
        QProcess second;
        // Same arguments, same state file: the second start must fail with an error mentioning "in
        // use" while the first keeps running.
        second.start(QStringLiteral(PELMAR_SIM_PATH), args);
        QVERIFY(second.waitForFinished(kStartMs));
        QVERIFY(second.exitCode() != 0);
        QVERIFY(second.readAllStandardError().contains("in use"));
        QCOMPARE(sim.stop(), 0);
    }
}

// Runs once before all rows, so every badArguments row can check that the damaged file is left
// unchanged.
void TstSimPty::badArguments_data()
{
    QVERIFY(m_dir.isValid());
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.state"));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Starts with the text PELMSIM1 but is otherwise not a state file.
    file.write("PELMSIM1 but not really a state file");
    file.close();
    // An empty ordinary file that --link must refuse to replace.
    const QString regular = m_dir.filePath(QStringLiteral("regular-file"));
    QFile other(regular);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();

    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown option") << QStringList{"--bogus"};
    QTest::newRow("positional argument") << QStringList{"extra"};
    QTest::newRow("missing value") << QStringList{"--frequency"};
    QTest::newRow("drop above 1") << QStringList{"--drop", "2"};
    QTest::newRow("delay not a number") << QStringList{"--delay", "soon"};
    QTest::newRow("fail without result response") << QStringList{"--fail", "1"};
    QTest::newRow("fail with bad result") << QStringList{"--fail", "12:x"};
    QTest::newRow("damaged state file") << QStringList{"--state", damaged};
    QTest::newRow("state file is a directory") << QStringList{"--state", m_dir.path()};
    QTest::newRow("link over a regular file") << QStringList{"--link", regular};
    QTest::newRow("bit rate not a number") << QStringList{"--baud", "fast"};
    QTest::newRow("bit rate 0") << QStringList{"--baud", "0"};
}

// Each row must exit normally with a non-zero code, print no device path on standard output, and
// prefix its error with the program name.
void TstSimPty::badArguments()
{
    QFETCH(QStringList, args);
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.state"));
    QFile before(damaged);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray damagedBytes = before.readAll();

    QProcess process;
    process.start(QStringLiteral(PELMAR_SIM_PATH), args);
    QVERIFY(process.waitForFinished(kStartMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.exitCode() != 0);
    // A simulator that starts prints its device path, beginning with /dev/, as its first line.
    QVERIFY(!process.readAllStandardOutput().startsWith("/dev/"));
    QVERIFY(process.readAllStandardError().startsWith("pelmar-sim: "));
    // A file that is not ours is never overwritten.
    QFile after(damaged);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), damagedBytes);
}

// Roughly 960 bytes at 10 bits each is 9600 bits: 83.3 ms at 115200 Bd (lower bound 82), 500 ms at
// 19200 Bd (lower bound 495). Without a bit rate, the answer must come within 75 ms.
void TstSimPty::bitRatePacesTheLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("leastMs");
    QTest::addColumn<int>("mostMs");
    // A calibration table's request and answer, about 960 bytes of ten bits each.
    QTest::newRow("115200 Bd") << QStringList{"--baud", "115200"} << 82 << 1000;
    QTest::newRow("19200 Bd") << QStringList{"--baud", "19200"} << 495 << 2000;
    QTest::newRow("no bit rate") << QStringList{} << 0 << 75;
}

void TstSimPty::bitRatePacesTheLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, leastMs);
    QFETCH(int, mostMs);
    SimProcess sim;
    QVERIFY(sim.start(args));
    Line line;
    QVERIFY(line.open(sim.device()));
    // The best of three: a loaded machine only ever adds time.
    qint64 bestMs = std::numeric_limits<qint64>::max();
    // Taking the minimum of three tries means a busy machine can only make one try slower, never
    // faster.
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(line.ask(MSG_CALIB_TABLE_GET, le32(0), 5000), responseId(MSG_CALIB_TABLE_GET));
        bestMs = std::min(bestMs, clock.elapsed());
    }
    QVERIFY2(bestMs >= leastMs && bestMs <= mostMs, qPrintable(QString("answered after %1 ms").arg(bestMs)));
    QCOMPARE(sim.stop(), 0);
}

// --link makes a symbolic link to the pty and --control opens a FIFO for commands. Drop settings
// must be accepted on both channels, must survive the tool reconnecting, and both files must be
// gone after stop.
void TstSimPty::linkControlAndReconnect()
{
    QVERIFY(m_dir.isValid());
    const QString linkPath = m_dir.filePath(QStringLiteral("pelmar-sim-device"));
    const QString fifoPath = m_dir.filePath(QStringLiteral("pelmar-sim-control"));
    SimProcess sim;
    QVERIFY(sim.start({"--link", linkPath, "--control", fifoPath}));
    // The link must point at the very device the simulator reported.
    QCOMPARE(QFileInfo(linkPath).symLinkTarget(), sim.device());

    Line line;
    QVERIFY(line.open(linkPath));
    QCOMPARE(line.ask(MSG_GET_ID), responseId(MSG_GET_ID));

    // Commands through the FIFO; the answers come on standard output.
    QFile fifo(fifoPath);
    // Unbuffered so the command reaches the FIFO at once instead of waiting in a buffer.
    QVERIFY(fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QVERIFY(fifo.write("drop 1\n") > 0);
    QCOMPARE(sim.readLine(kAnswerMs), QStringLiteral("ok"));
    // With drop at 1, the request gets no answer within 500 ms.
    QCOMPARE(line.ask(MSG_HW_CONFIG_GET, QByteArray(), 500), 0u);
    fifo.close();
    // ... and through standard input.
    QCOMPARE(sim.command(QStringLiteral("drop 0")), QStringLiteral("ok"));
    // A value that is not a number must be refused with an "error: " reply, and the setting stays
    // at 0.
    QCOMPARE(sim.command(QStringLiteral("drop lots")).left(7), QStringLiteral("error: "));
    QCOMPARE(line.ask(MSG_HW_CONFIG_GET), responseId(MSG_HW_CONFIG_GET));

    // The tool closes the port and comes back.
    line.close();
    // Gives the simulator time to notice the close before the port is opened again.
    QTest::qWait(200);
    Line again;
    QVERIFY(again.open(sim.device()));
    QCOMPARE(again.ask(MSG_GET_ID), responseId(MSG_GET_ID));
    // The drop value set before the reconnect is still 0 afterwards.
    QVERIFY(sim.command(QStringLiteral("status")).contains(QStringLiteral("drop=0 ")));

    QCOMPARE(sim.stop(), 0);
    QVERIFY(!QFileInfo(linkPath).isSymLink());
    QVERIFY(!QFileInfo::exists(fifoPath));
}

// With corrupt at 1, the answer arrives damaged and the decoder reports a transmission error;
// corrupt 0 restores clean answers. The verbose trace must show the request, the corrupted answer
// and the clean one.
void TstSimPty::corruptedAnswersAndVerboseTrace()
{
    SimProcess sim;
    QVERIFY(sim.start({"--corrupt", "1", "--verbose", "--seed", "3"}));
    Line line;
    QVERIFY(line.open(sim.device()));
    QCOMPARE(line.ask(MSG_CALIB_CONFIG_GET), FrameDecoder::kTransmissionError);
    QCOMPARE(sim.command(QStringLiteral("corrupt 0")), QStringLiteral("ok"));
    QCOMPARE(line.ask(MSG_CALIB_CONFIG_GET), responseId(MSG_CALIB_CONFIG_GET));
    QCOMPARE(sim.stop(), 0);
    // Read after stop, so all the trace written to standard error is available.
    const QString trace = QString::fromLocal8Bit(sim.process().readAllStandardError());
    QVERIFY2(trace.contains(QStringLiteral("rx QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET\n")), qPrintable(trace));
    QVERIFY(trace.contains(QStringLiteral("tx QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET_RESP (corrupted, bit")));
    QVERIFY(trace.contains(QStringLiteral("tx QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET_RESP\n")));
}

// What an external meter on the flow output shows for a forced code, on the control channel and in
// the verbose trace: 62455 is 20 mA on a perfect stage, 62455 + 85 codes at +0.6 % on this one.
void TstSimPty::meterForForcedCode()
{
    // Worked number: (62455 + 85) × 1.006 = 62915.24, and 62915.24 / 62455 × 20 mA = 20.1473829
    // mA. The trace shows the same value rounded to 20.1474.
    SimProcess sim;
    QVERIFY(sim.start({"--verbose", "--flow-dac-gain-error-ppm", "6000", "--flow-dac-offset-error-codes", "85"}));
    Line line;
    QVERIFY(line.open(sim.device()));
    qv__pc_link__force_measurement_data_t force;
    force.flowDacForceEnable = 1;
    force.flowDacForceValue = 62455;
    QCOMPARE(line.ask(MSG_FORCE_MEASUREMENT_SET, recordToBytes(force)), responseId(MSG_FORCE_MEASUREMENT_SET));
    // The meter reply comes through the simulator's command channel, not the serial line.
    const QString meter = sim.command(QStringLiteral("meter"));
    QVERIFY2(meter.startsWith(QStringLiteral("ok flow-out=20.1473829")), qPrintable(meter));
    QVERIFY2(meter.contains(QStringLiteral(" mA code=62455 ")), qPrintable(meter));
    QCOMPARE(sim.stop(), 0);
    const QString trace = QString::fromLocal8Bit(sim.process().readAllStandardError());
    QVERIFY2(trace.contains(QStringLiteral("meter: flow output 20.1474 mA at DAC code 62455\n")), qPrintable(trace));
}

void TstSimPty::endsWithItsParent_data()
{
    // Rows differ in how the parent ends: the simulator itself as a direct child with its input
    // closed, or a shell parent killed outright.
    QTest::addColumn<bool>("parentKilled"); // else the parent only closes the simulator's input
    QTest::newRow("input closed") << false;
    QTest::newRow("parent killed outright") << true;
}

// A simulator left running after its test was seen once; --with-parent ends it with its parent.
void TstSimPty::endsWithItsParent()
{
    // Checked through /proc, so this test needs Linux.
    QFETCH(bool, parentKilled);
    QProcess parent;
    qint64 simulatorPid = 0;
    if (parentKilled) {
        // The shell keeps our pipe as the simulator's input, so only the parent's end can end it.
        parent.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                              QStringLiteral("\"$0\" --with-parent 0<&0 >/dev/null & echo $!; exec sleep 60"),
                                              QStringLiteral(PELMAR_SIM_PATH)});
        QVERIFY(parent.waitForReadyRead(10000));
        simulatorPid = parent.readLine().trimmed().toLongLong();
    } else {
        parent.start(QStringLiteral(PELMAR_SIM_PATH), {QStringLiteral("--with-parent")});
        QVERIFY(parent.waitForReadyRead(10000));
        QVERIFY(parent.readLine().startsWith("/dev/"));
        // In this row the direct child is the simulator itself.
        simulatorPid = parent.processId();
    }
    QVERIFY(simulatorPid > 0);
    // Still serving a moment later: only the parent's end ends it.
    QTest::qWait(300);
    QVERIFY(QFile::exists(QStringLiteral("/proc/%1").arg(simulatorPid)));

    if (parentKilled) {
        parent.kill();
        QVERIFY(parent.waitForFinished(10000));
    } else {
        // Closing the simulator's standard input must make it exit normally with code 0.
        parent.closeWriteChannel();
        QVERIFY(parent.waitForFinished(10000));
        QCOMPARE(parent.exitStatus(), QProcess::NormalExit);
        QCOMPARE(parent.exitCode(), 0);
    }
    // Ended means /proc has no stat file for the pid, or the state after the command name in
    // parentheses is Z, a zombie not yet reaped.
    const auto ended = [simulatorPid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(simulatorPid));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z");
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 10000);
}

// Uses a core application without a GUI, which is enough for QSerialPort and QProcess.
QTEST_GUILESS_MAIN(TstSimPty)
#include "tst_sim_pty.moc"
