#include "files/project_file.h"
#include "files/project_text.h"
#include "firmware/hex_loader.h"
#include "firmware/hex_text.h"
#include "link/config_diff.h"
#include "link/config_sequences.h"
#include "sim/sim_configuration.h"
#include "sim/sim_state_file.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifndef PELMAR_CLI_PATH
#error "PELMAR_CLI_PATH must name the pelmar-cli executable"
#endif
#ifndef PELMAR_SIM_PATH
#error "PELMAR_SIM_PATH must name the pelmar-sim executable"
#endif

namespace {

constexpr int kStartMs = 15000;
constexpr int kCliLimitMs = 60000;
// Quick memories keep each run short; the sequences do not depend on the delays.
const QStringList kQuickMemories{QStringLiteral("--eeprom-write-ms"), QStringLiteral("100"),
                                 QStringLiteral("--eeprom-read-ms"), QStringLiteral("50"),
                                 QStringLiteral("--flash-write-ms"), QStringLiteral("50"),
                                 QStringLiteral("--flash-read-ms"), QStringLiteral("20")};

// One pelmar-sim process with its request trace (--verbose) kept apart from its first line.
class SimUnderTest
{
public:
    ~SimUnderTest()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool start(const QStringList &args)
    {
        m_process.start(QStringLiteral(PELMAR_SIM_PATH), QStringList{QStringLiteral("--verbose")} + kQuickMemories + args);
        if (!m_process.waitForStarted(kStartMs))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!m_process.canReadLine() && clock.elapsed() < kStartMs && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(100);
        m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        return m_device.startsWith(QLatin1String("/dev/"));
    }

    QString device() const { return m_device; }
    // A line on the simulator's control channel (its standard input).
    void control(const char *command)
    {
        m_process.write(QByteArray(command) + '\n');
        m_process.waitForBytesWritten(1000);
    }

    // The requests the simulator has received so far, by name.
    QStringList received()
    {
        m_process.waitForReadyRead(50);
        m_trace += QString::fromLocal8Bit(m_process.readAllStandardError());
        QStringList names;
        for (const QString &line : m_trace.split(QLatin1Char('\n'))) {
            const int at = line.indexOf(QLatin1String(" rx "));
            if (at >= 0)
                names.append(line.mid(at + 4).trimmed());
        }
        return names;
    }

private:
public:
    // The converter loses power: its pseudo-terminal goes with it.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QString m_device;
    QString m_trace;
};

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun runCli(const QStringList &args, const QString &program = QStringLiteral(PELMAR_CLI_PATH))
{
    QProcess process;
    process.start(program, args);
    CliRun run;
    if (!process.waitForFinished(kCliLimitMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("pelmar-cli did not finish");
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TargetSet toTargetSet(const SimConfiguration &memory)
{
    TargetSet set;
    set.calibConfig = memory.calibConfig;
    set.hwConfig = memory.hwConfig;
    for (int i = 0; i < kTableSlotCount; ++i) {
        set.calibTables[i] = memory.calibTables[i];
        set.fluidTables[i] = memory.fluidTables[i];
    }
    return set;
}

// A converter whose external memory holds a project of its own and whose device fields are its own.
SimNonVolatile distinctConverter(float alpha, const char *fluidName, quint32 masterCode, float crystalFactor)
{
    SimNonVolatile state;
    state.flash = freshSimConfiguration();
    state.flash.hwConfig.masterCode = masterCode;
    state.flash.hwConfig.crystalFactorPt100 = crystalFactor;
    state.flash.hwConfig.flowDacGain = 0.25f + crystalFactor / 100;
    state.eeprom = state.flash;
    state.eeprom.calibConfig.alpha = alpha;
    state.eeprom.calibConfig.activeCalibIndex = 1;
    setTextField(state.eeprom.fluidTables[0].fluidName, fluidName);
    state.eeprom.calibTables[1].points[3].kFactor = 117.25f;
    state.eeprom.hwConfig.aivTable[2].temperature = -12.5f;
    state.firmwareText = "PELMAR-SIM 1.0.0";
    return state;
}

bool loadState(const QString &path, SimNonVolatile &state)
{
    QString error;
    const bool ok = SimStateFile::load(path, state, error);
    if (!ok)
        qWarning("%s", qPrintable(error));
    return ok;
}

// A stamped project file of the simulator's factory configuration.
bool writeProject(const QString &path)
{
    return saveProjectFile(toTargetSet(freshSimConfiguration()), path).ok;
}

// A firmware image of `bytes` that names itself: the simulator reports the text after its marker.
QByteArray firmwareImage(int bytes, const QByteArray &version)
{
    QByteArray image(kFirmwareImageBytes, char(0xFF));
    quint32 word = 0x12345678;
    for (int i = 0; i < bytes; ++i) {
        word = word * 1103515245u + 12345u;
        image[i] = char(word >> 24);
    }
    const QByteArray marker = "PELMAR-FW " + version + '\0';
    image.replace(1024, marker.size(), marker);
    return image;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestCliEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void detectPrintsTheIdentification();
    void readThenWriteCopiesTheProject();
    void writeToRamStoresNothing();
    void verifyFindsAMemoryThatKeptTheOldProject_data();
    void verifyFindsAMemoryThatKeptTheOldProject();
    void restartDuringTheWriteIsNamed();
    void diffListsTheFields();
    void liveGivesCsvLines();
    void liveEndsCleanlyOnTermination();
    void backupIsNamedAfterTheDevice();
    void usageErrors_data();
    void usageErrors();
    void fileErrorsSendNothing_data();
    void fileErrorsSendNothing();
    void readIntoNoFolderSendsNothing();
    void noTarget();
    void checksumLibraryMissing();
    void refusedWrite_data();
    void refusedWrite();
    void targetVanishesDuringTheStore();
    void flashAHundredKilobytes();
    void flashErrors_data();
    void flashErrors();
    void helpForEveryCommand_data();
    void helpForEveryCommand();

private:
    QTemporaryDir m_dir;
};

void TestCliEndToEnd::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    qunsetenv("PELMAR_PORTS");
    QVERIFY(m_dir.isValid());
}

void TestCliEndToEnd::detectPrintsTheIdentification()
{
    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--device-id"), QStringLiteral("4712"), QStringLiteral("--hw-version"),
                       QStringLiteral("5"), QStringLiteral("--firmware"), QStringLiteral("LINE 9 FW")}));
    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("detect")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("id: 4712\nport: %1\nfirmware: LINE 9 FW\nhardware: 5\n").arg(sim.device()));
}

void TestCliEndToEnd::readThenWriteCopiesTheProject()
{
    const QString stateA = m_dir.filePath(QStringLiteral("a.state"));
    const QString stateB = m_dir.filePath(QStringLiteral("b.state"));
    QString error;
    QVERIFY(SimStateFile::save(stateA, distinctConverter(0.75f, "Line fluid A", 0xA1, 1.01f), error));
    const SimNonVolatile bBefore = [] {
        SimNonVolatile state;
        state.flash = state.eeprom = freshSimConfiguration();
        state.flash.hwConfig.masterCode = state.eeprom.hwConfig.masterCode = 0xB2;
        state.flash.hwConfig.crystalFactorPt100 = state.eeprom.hwConfig.crystalFactorPt100 = 0.99f;
        state.firmwareText = "PELMAR-SIM 1.0.0";
        return state;
    }();
    QVERIFY(SimStateFile::save(stateB, bBefore, error));

    SimUnderTest simA;
    SimUnderTest simB;
    QVERIFY(simA.start({QStringLiteral("--state"), stateA}));
    QVERIFY(simB.start({QStringLiteral("--state"), stateB}));

    const QString project = m_dir.filePath(QStringLiteral("line.lin"));
    const CliRun read = runCli({QStringLiteral("--port"), simA.device(), QStringLiteral("read"),
                                QStringLiteral("--from"), QStringLiteral("ext"), QStringLiteral("-o"), project});
    QCOMPARE(read.exitCode, 0);
    QCOMPARE(read.out, QFileInfo(project).absoluteFilePath() + QLatin1Char('\n'));

    SimNonVolatile a;
    QVERIFY(loadState(stateA, a));
    const QByteArray wanted = projectPartBytes(toTargetSet(a.eeprom));
    QVERIFY(projectPartBytes(toTargetSet(bBefore.eeprom)) != wanted);

    const CliRun write = runCli({QStringLiteral("--port"), simB.device(), QStringLiteral("write"), project,
                                 QStringLiteral("--to"), QStringLiteral("ext"), QStringLiteral("--verify")});
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(write.out, QStringLiteral("written to ext, verified\n"));
    // READ, load, write, store, then the read-back from the external memory.
    const QStringList received = simB.received();
    const int firstWrite = received.indexOf(QStringLiteral("QV__PC_LINK__MSG__CMD__HW_CONFIG_SET"));
    QVERIFY2(firstWrite > received.indexOf(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET")),
             qPrintable(received.join(QLatin1Char(' '))));
    QCOMPARE(received.count(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_FLUID_DATA_TO_EEPROM")), 1);
    QCOMPARE(received.count(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_FLUID_DATA_FROM_EEPROM")), 1);

    SimNonVolatile b;
    QVERIFY(loadState(stateB, b));
    QCOMPARE(projectPartBytes(toTargetSet(b.eeprom)), wanted);
    // The target's own fields never come from the file.
    QCOMPARE(b.eeprom.hwConfig.masterCode, 0xB2u);
    QCOMPARE(b.eeprom.hwConfig.crystalFactorPt100, 0.99f);
    QCOMPARE(b.eeprom.hwConfig.flowDacGain, bBefore.eeprom.hwConfig.flowDacGain);
    // Only the external memory was asked for.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&b.flash), sizeof(SimConfiguration)),
             QByteArray(reinterpret_cast<const char *>(&bBefore.flash), sizeof(SimConfiguration)));
}

void TestCliEndToEnd::writeToRamStoresNothing()
{
    SimUnderTest sim;
    QVERIFY(sim.start({}));
    const QString project = m_dir.filePath(QStringLiteral("verify.lin"));
    TargetSet set = toTargetSet(freshSimConfiguration());
    set.calibConfig.alpha = 0.125f;
    QVERIFY(saveProjectFile(set, project).ok);
    const CliRun plain = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("write"), project,
                                 QStringLiteral("--to"), QStringLiteral("ram"), QStringLiteral("--verify")});
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(plain.out, QStringLiteral("written to ram, verified\n"));
    const QStringList received = sim.received();
    QVERIFY(!received.contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_FLUID_DATA_TO_FLASH")));
    QVERIFY(!received.contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_FLUID_DATA_TO_EEPROM")));
    QCOMPARE(received.count(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_SET")), 1);
    QCOMPARE(received.count(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET")), 2);
}

void TestCliEndToEnd::verifyFindsAMemoryThatKeptTheOldProject_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");

    QTest::newRow("alpha") << 0 << "calibration configuration alpha" << "0.375";
    QTest::newRow("analog input table") << 1 << "hardware configuration analog input point 2 voltage" << "1.25 V";
    QTest::newRow("fluid name") << 2 << "fluid table 3 fluidName" << "\"Worn fluid\"";
    QTest::newRow("calibration point") << 3 << "calibration curve 2 point 4 kFactor" << "99.5 pulses/l";
}

void TestCliEndToEnd::verifyFindsAMemoryThatKeptTheOldProject()
{
    QFETCH(int, change);
    QFETCH(QString, field);
    QFETCH(QString, written);

    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--worn-eeprom"), QStringLiteral("1")}));
    const QString project = m_dir.filePath(QStringLiteral("worn.lin"));
    TargetSet set = toTargetSet(freshSimConfiguration());
    switch (change) {
    case 0: set.calibConfig.alpha = 0.375f; break;
    case 1: set.hwConfig.aivTable[1].voltage = 1.25f; break;
    case 2: setTextField(set.fluidTables[2].fluidName, "Worn fluid"); break;
    default: set.calibTables[1].points[3].kFactor = 99.5f; break;
    }
    QVERIFY(saveProjectFile(set, project).ok);
    const QStringList write{QStringLiteral("--port"), sim.device(), QStringLiteral("write"), project,
                            QStringLiteral("--to"), QStringLiteral("ext")};
    // The target says the store succeeded; the read-back, done without being asked, shows it did not.
    const CliRun verified = runCli(write);
    QCOMPARE(verified.exitCode, 7);
    QVERIFY(verified.out.isEmpty());
    QVERIFY2(verified.err.contains(QStringLiteral("pelmar-cli: verification failed: ext holds 1 field(s) other than "
                                                  "written (field: converter -> written):\n  %1: ")
                                       .arg(field)),
             qPrintable(verified.err));
    QVERIFY2(verified.err.endsWith(QStringLiteral(" -> %1\n  RAM has been written again with what was sent.\n")
                                       .arg(written)),
             qPrintable(verified.err));
    QCOMPARE(runCli(write + QStringList{QStringLiteral("--verify")}).exitCode, 7);
    // Only a script that asks not to verify trusts the store's answer.
    const CliRun trusting = runCli(write + QStringList{QStringLiteral("--no-verify")});
    QCOMPARE(trusting.exitCode, 0);
    QCOMPARE(trusting.out, QStringLiteral("written to ext\n"));
}

void TestCliEndToEnd::restartDuringTheWriteIsNamed()
{
    const QString project = m_dir.filePath(QStringLiteral("restart.lin"));
    TargetSet set = toTargetSet(freshSimConfiguration());
    set.calibConfig.alpha = 0.625f;
    QVERIFY(saveProjectFile(set, project).ok);
    SimUnderTest sim;
    // Slow answers, so the restart surely falls among the RAM writes, before the store.
    QVERIFY(sim.start({QStringLiteral("--restart-ms"), QStringLiteral("1500"), QStringLiteral("--delay"),
                       QStringLiteral("100")}));
    QProcess cli;
    cli.start(QStringLiteral(PELMAR_CLI_PATH),
              {QStringLiteral("--port"), sim.device(), QStringLiteral("write"), project, QStringLiteral("--to"),
               QStringLiteral("int")});
    // The power fails as the first table arrives; what came before it is gone from RAM.
    QTRY_VERIFY_WITH_TIMEOUT(sim.received().contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_TABLE_SET")), kStartMs);
    sim.control("reboot");
    QVERIFY(cli.waitForFinished(kCliLimitMs));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitCode(), 7);
    QVERIFY2(err.contains(QStringLiteral("pelmar-cli: verification failed: the converter restarted during the write; ")),
             qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("calibration configuration alpha: ")), qPrintable(err));
}

void TestCliEndToEnd::diffListsTheFields()
{
    SimUnderTest sim;
    QVERIFY(sim.start({}));
    const QString same = m_dir.filePath(QStringLiteral("same.lin"));
    QVERIFY(writeProject(same));
    const CliRun held = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("diff"), same});
    QCOMPARE(held.exitCode, 0);
    QVERIFY(held.out.isEmpty());

    const SimConfiguration fresh = freshSimConfiguration();
    TargetSet set = toTargetSet(fresh);
    set.calibConfig.alpha = 0.375f;
    set.fluidTables[1].densityPoints[0].value = 0.5f;
    // The device's own fields are no part of a project.
    set.hwConfig.masterCode = 0x01;
    const QString changed = m_dir.filePath(QStringLiteral("changed.lin"));
    QVERIFY(saveProjectFile(set, changed).ok);
    const CliRun differs = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("diff"), changed,
                                   QStringLiteral("--from"), QStringLiteral("int")});
    QCOMPARE(differs.exitCode, 1);
    QCOMPARE(differs.out,
             QStringLiteral("calibration configuration alpha: %1 -> 0.375\n"
                            "fluid table 2 density point 1 density: %2 kg/dm³ -> 0.5 kg/dm³\n")
                 .arg(ConfigDiff::floatText(fresh.calibConfig.alpha),
                      ConfigDiff::floatText(fresh.fluidTables[1].densityPoints[0].value)));
    // Reading is all a diff does.
    QVERIFY(!sim.received().contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_SET")));
    QCOMPARE(runCli({QStringLiteral("diff"), m_dir.filePath(QStringLiteral("none.lin"))}).exitCode, 4);
}

void TestCliEndToEnd::liveGivesCsvLines()
{
    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--drift"), QStringLiteral("0"), QStringLiteral("--frequency"),
                       QStringLiteral("750")}));
    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("live"),
                               QStringLiteral("--count"), QStringLiteral("5"), QStringLiteral("--interval"),
                               QStringLiteral("50")});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 6);
    const QStringList header = lines.first().split(QLatin1Char(','));
    QCOMPARE(header.first(), QStringLiteral("frequency_hz"));
    QVERIFY(header.contains(QStringLiteral("volume_flow_l_min")));
    const int flowColumn = header.indexOf(QStringLiteral("volume_flow_l_min"));
    const int kColumn = header.indexOf(QStringLiteral("k_factor_pulses_per_l"));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(QLatin1Char(','));
        QCOMPARE(fields.size(), header.size());
        QCOMPARE(fields.first().toDouble(), 750.0);
        // Volume flow in l/min from the frequency and the K-factor in pulses per litre.
        const double k = fields.at(kColumn).toDouble();
        QVERIFY(k > 100);
        QVERIFY(qAbs(fields.at(flowColumn).toDouble() - 750.0 / k * 60.0) < 0.01);
    }
    QCOMPARE(sim.received().count(QStringLiteral("QV__PC_LINK__MSG__CMD__GET_LIVE_DATA")), 5);
}

void TestCliEndToEnd::liveEndsCleanlyOnTermination()
{
    SimUnderTest sim;
    QVERIFY(sim.start({}));
    QProcess cli;
    cli.start(QStringLiteral(PELMAR_CLI_PATH), {QStringLiteral("--port"), sim.device(), QStringLiteral("live"),
                                                QStringLiteral("--interval"), QStringLiteral("50")});
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += cli.readAllStandardOutput()).count('\n') >= 3, kStartMs);
    cli.terminate();
    QVERIFY(cli.waitForFinished(kCliLimitMs));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    out += cli.readAllStandardOutput();
    // Whole lines only: a script reading the CSV never gets half a line.
    QVERIFY(out.endsWith('\n'));
    for (const QByteArray &line : out.trimmed().split('\n'))
        QCOMPARE(line.count(','), 13);
}

void TestCliEndToEnd::backupIsNamedAfterTheDevice()
{
    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--device-id"), QStringLiteral("31337")}));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const CliRun first = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("backup"), folder.path()});
    QCOMPARE(first.exitCode, 0);
    const QString path = first.out.trimmed();
    QVERIFY2(QRegularExpression(QStringLiteral("^%1/31337_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.lin$")
                                    .arg(QRegularExpression::escape(folder.path())))
                 .match(path)
                 .hasMatch(),
             qPrintable(path));
    TargetSet loaded;
    QVERIFY(loadProjectFile(loaded, path).ok);
    QCOMPARE(projectPartBytes(loaded), projectPartBytes(toTargetSet(freshSimConfiguration())));
    // A second backup in the same second keeps the first.
    const CliRun second = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("backup"), folder.path()});
    QCOMPARE(second.exitCode, 0);
    QVERIFY(second.out.trimmed() != path);
    QVERIFY(QFileInfo::exists(path));
}

void TestCliEndToEnd::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("no command") << QStringList{} << "pelmar-cli: no command given";
    QTest::newRow("unknown command") << QStringList{"program"} << "pelmar-cli: unknown command \"program\"";
    QTest::newRow("unknown option") << QStringList{"--baud", "9600", "detect"} << "pelmar-cli: unknown option --baud";
    QTest::newRow("read without file") << QStringList{"read"} << "pelmar-cli: read needs -o FILE.lin";
    QTest::newRow("write without file") << QStringList{"write", "--verify"} << "pelmar-cli: write needs a file";
    QTest::newRow("bad memory") << QStringList{"write", "a.lin", "--to", "rom"}
                                << "pelmar-cli: --to takes ram, int or ext, not \"rom\"";
    QTest::newRow("option of another command") << QStringList{"read", "--to", "ext", "-o", "a.lin"}
                                               << "pelmar-cli: read does not take --to";
    QTest::newRow("zero count") << QStringList{"live", "--count", "0"}
                                << "pelmar-cli: --count takes a whole number of at least 1, not \"0\"";
    QTest::newRow("short interval") << QStringList{"live", "--interval", "5"}
                                    << "pelmar-cli: --interval takes milliseconds from 50 to 3600000, not \"5\"";
    QTest::newRow("bad timeout") << QStringList{"--timeout", "soon", "detect"}
                                 << "pelmar-cli: --timeout takes seconds above 0 up to 3600, not \"soon\"";
    QTest::newRow("missing value") << QStringList{"--port"} << "pelmar-cli: --port needs a value";
    QTest::newRow("two files") << QStringList{"write", "a.lin", "b.lin"} << "pelmar-cli: write: unexpected argument \"b.lin\"";
}

void TestCliEndToEnd::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const CliRun run = runCli(args);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, message + QStringLiteral("\nTry 'pelmar-cli --help'.\n"));
    QVERIFY(run.out.isEmpty());
}

void TestCliEndToEnd::fileErrorsSendNothing_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("damage"); // replaces the file's text when not empty; "-" removes it
    QTest::addColumn<QString>("message");

    QTest::newRow("missing") << "missing.lin" << QByteArray("-") << "missing.lin: cannot open File";
    QTest::newRow("not a project name") << "project.txt" << QByteArray() << "project.txt: File is not a project file";
    QTest::newRow("changed after stamping") << "changed.lin" << QByteArray("alpha")
                                            << "changed.lin: Checksum of project-file not valid";
}

void TestCliEndToEnd::fileErrorsSendNothing()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, damage);
    QFETCH(QString, message);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(fileName);
    QVERIFY(writeProject(path));
    if (damage == "-") {
        QVERIFY(QFile::remove(path));
    } else if (!damage.isEmpty()) {
        // One changed digit, as a hand edit would leave it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        const int at = text.indexOf("$1000:");
        QVERIFY(at >= 0);
        int i = at + 6;
        while (i < text.size() && (text.at(i) < '1' || text.at(i) > '8'))
            ++i;
        QVERIFY(i < text.size());
        text[i] = char(text.at(i) + 1);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(text), qint64(text.size()));
    }

    SimUnderTest sim;
    QVERIFY(sim.start({}));
    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("write"), path,
                               QStringLiteral("--to"), QStringLiteral("ext")});
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(run.err, QStringLiteral("pelmar-cli: ") + folder.filePath(message) + QLatin1Char('\n'));
    QVERIFY(run.out.isEmpty());
    QCOMPARE(sim.received(), QStringList{});
}

void TestCliEndToEnd::readIntoNoFolderSendsNothing()
{
    SimUnderTest sim;
    QVERIFY(sim.start({}));
    const QString folder = m_dir.filePath(QStringLiteral("not-made"));
    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("read"), QStringLiteral("-o"),
                               folder + QStringLiteral("/a.lin")});
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(run.err, QStringLiteral("pelmar-cli: %1: no such folder\n").arg(folder));
    QCOMPARE(sim.received(), QStringList{});
}

void TestCliEndToEnd::noTarget()
{
    const QString nowhere = m_dir.filePath(QStringLiteral("no-such-port"));
    QElapsedTimer clock;
    clock.start();
    const CliRun run = runCli({QStringLiteral("--port"), nowhere, QStringLiteral("--timeout"), QStringLiteral("0.5"),
                               QStringLiteral("detect")});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(QStringLiteral("pelmar-cli: no target found within 0.5 s\n")), qPrintable(run.err));
    // The user named the port, so the reason is named too.
    QVERIFY2(run.err.contains(nowhere), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    QVERIFY(clock.elapsed() < kCliLimitMs / 2);
}

void TestCliEndToEnd::checksumLibraryMissing()
{
    // pelmar-cli alone in a folder: the library is looked for only beside it.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString lonely = folder.filePath(QStringLiteral("pelmar-cli"));
    QVERIFY(QFile::copy(QStringLiteral(PELMAR_CLI_PATH), lonely));
    const QString project = folder.filePath(QStringLiteral("p.lin"));
    QVERIFY(writeProject(project));
    const QString image = folder.filePath(QStringLiteral("p.hex"));
    QVERIFY(writeFile(image, hexFromImage(firmwareImage(kFirmwarePageBytes, "1.0"))));

    SimUnderTest sim;
    QVERIFY(sim.start({}));
    // A flash needs the library for its backup.
    for (const QStringList &command : {QStringList{"write", project}, QStringList{"read", "-o", project},
                                       QStringList{"backup", folder.path()}, QStringList{"flash", image}}) {
        const CliRun run = runCli(QStringList{QStringLiteral("--port"), sim.device()} + command, lonely);
        QCOMPARE(run.exitCode, 5);
        QVERIFY2(run.err.startsWith(QStringLiteral("pelmar-cli: the checksum library libMorvikChecksum.so is not installed")),
                 qPrintable(run.err));
    }
    QCOMPARE(sim.received(), QStringList{});
}

void TestCliEndToEnd::refusedWrite_data()
{
    QTest::addColumn<QString>("fail");
    QTest::addColumn<QString>("memory");
    QTest::addColumn<QString>("message");

    QTest::newRow("store refused") << "12:3" << "ext"
                                   << "pelmar-cli: write ext not completed: the target refused CALIB_FLUID_DATA_TO_EEPROM (result 3)\n";
    QTest::newRow("table refused") << "9:1" << "int"
                                   << "pelmar-cli: write int not completed: the target refused CALIB_TABLE_SET (result 1)\n";
    QTest::newRow("flash store refused") << "14:2" << "int"
                                         << "pelmar-cli: write int not completed: the target refused CALIB_FLUID_DATA_TO_FLASH (result 2)\n";
}

void TestCliEndToEnd::refusedWrite()
{
    QFETCH(QString, fail);
    QFETCH(QString, memory);
    QFETCH(QString, message);

    const QString project = m_dir.filePath(QStringLiteral("refused.lin"));
    QVERIFY(writeProject(project));
    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--fail"), fail}));
    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("write"), project,
                               QStringLiteral("--to"), memory, QStringLiteral("--verify")});
    QCOMPARE(run.exitCode, 6);
    QVERIFY2(run.err.endsWith(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestCliEndToEnd::targetVanishesDuringTheStore()
{
    const QString project = m_dir.filePath(QStringLiteral("vanish.lin"));
    QVERIFY(writeProject(project));
    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--eeprom-write-ms"), QStringLiteral("20000")}));
    QProcess cli;
    cli.start(QStringLiteral(PELMAR_CLI_PATH), {QStringLiteral("--port"), sim.device(), QStringLiteral("write"),
                                                project, QStringLiteral("--to"), QStringLiteral("ext")});
    QTRY_VERIFY_WITH_TIMEOUT(sim.received().contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_FLUID_DATA_TO_EEPROM")),
                             kStartMs);
    sim.kill();
    QVERIFY(cli.waitForFinished(kCliLimitMs));
    QCOMPARE(cli.exitCode(), 6);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(err.endsWith(QStringLiteral("pelmar-cli: write ext not completed: connection to the target lost; 12 of "
                                         "13 requests answered\n")),
             qPrintable(err));
    QVERIFY(cli.readAllStandardOutput().isEmpty());
}

void TestCliEndToEnd::flashAHundredKilobytes()
{
    constexpr int kImageBytes = 100 * 1024;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString hex = folder.filePath(QStringLiteral("update.hex"));
    QVERIFY(writeFile(hex, hexFromImage(firmwareImage(kImageBytes, "3.1.4"))));
    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--restart-ms"), QStringLiteral("300"), QStringLiteral("--device-id"),
                       QStringLiteral("2024")}));

    QProcess cli;
    cli.setWorkingDirectory(folder.path());
    cli.start(QStringLiteral(PELMAR_CLI_PATH), {QStringLiteral("--port"), sim.device(), QStringLiteral("flash"), hex});
    QVERIFY(cli.waitForFinished(kCliLimitMs * 2));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(cli.exitCode() == 0, qPrintable(err));
    const QStringList out = QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 2);
    QVERIFY2(out.at(0).startsWith(QStringLiteral("backup: %1/2024_").arg(folder.path())), qPrintable(out.at(0)));
    // The target came back with the new firmware, which names itself.
    QCOMPARE(out.at(1), QStringLiteral("firmware: PELMAR-FW 3.1.4"));

    // The backup is a project file of what the target held before.
    TargetSet backup;
    QVERIFY(loadProjectFile(backup, out.at(0).mid(8)).ok);
    QCOMPARE(projectPartBytes(backup), projectPartBytes(toTargetSet(freshSimConfiguration())));

    const QStringList received = sim.received();
    QCOMPARE(received.count(QStringLiteral("QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_WRITE_PAGE")),
             kImageBytes / kFirmwarePageBytes);
    QVERIFY(received.count(QStringLiteral("QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_ACTIVATE")) >= 1);
    // The backup was read before the first page went out.
    QVERIFY(received.lastIndexOf(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET"))
            < received.indexOf(QStringLiteral("QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_WRITE_PAGE")));
}

void TestCliEndToEnd::flashErrors_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("fail");   // the simulator's refusal, if any
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // %1: the file
    QTest::addColumn<bool>("sent");

    const QByteArray onePage = hexFromImage(firmwareImage(kFirmwarePageBytes, "9.9.9"));
    QByteArray badSum = onePage;
    const int lineEnd = badSum.indexOf("\r\n", badSum.indexOf("\r\n") + 2);
    badSum[lineEnd - 1] = badSum.at(lineEnd - 1) == '0' ? '1' : '0';
    QByteArray noColon = onePage;
    noColon[0] = ' ';

    QTest::newRow("record checksum") << badSum << QString() << 4
                                     << QStringLiteral("%1: line 2: ") + hexLoadText(HexMalformed) << false;
    QTest::newRow("no colon") << noColon << QString() << 4 << QStringLiteral("%1: line 1: ") + hexLoadText(HexNoColon)
                              << false;
    QTest::newRow("missing") << QByteArray() << QString() << 4 << QStringLiteral("%1: ") + hexLoadText(HexCannotOpen)
                             << false;
    QTest::newRow("data only outside the flash")
        << QByteArray(":020000040900F1\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n") << QString()
        << 4 << QStringLiteral("%1: no firmware data inside the firmware window (16 bytes outside it dropped)") << false;
    QTest::newRow("end record only") << QByteArray(":00000001FF\r\n") << QString() << 4
                                     << QStringLiteral("%1: no firmware data inside the firmware window (0 bytes outside it dropped)")
                                     << false;
    QTest::newRow("activation refused") << onePage << "19:4" << 6
                                        << QStringLiteral("the target refused the new firmware (activation failed); "
                                                          "it still runs its old firmware")
                                        << true;
}

void TestCliEndToEnd::flashErrors()
{
    QFETCH(QByteArray, hex);
    QFETCH(QString, fail);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(bool, sent);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("image.hex"));
    if (!hex.isEmpty())
        QVERIFY(writeFile(file, hex));
    SimUnderTest sim;
    QVERIFY(sim.start(fail.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--fail"), fail}));
    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("flash"), file,
                               QStringLiteral("--no-backup")});
    QCOMPARE(run.exitCode, exitCode);
    const QString expected = QStringLiteral("pelmar-cli: ") + message.arg(file) + QLatin1Char('\n');
    QVERIFY2(run.err.endsWith(expected), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    const QStringList received = sim.received();
    QCOMPARE(received.contains(QStringLiteral("QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_WRITE_PAGE")), sent);
    if (!sent)
        QCOMPARE(received, QStringList{});
    // --no-backup: no configuration was read.
    QVERIFY(!received.contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET")));
}

void TestCliEndToEnd::helpForEveryCommand_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("usage");

    QTest::newRow("program") << QStringList{"--help"} << "Usage: pelmar-cli [--port PATH]...";
    for (const char *command : {"detect", "read", "write", "flash", "live", "backup"})
        QTest::newRow(command) << QStringList{command, "--help"}
                               << QStringLiteral("Usage: pelmar-cli [OPTIONS] %1").arg(QLatin1String(command));
}

void TestCliEndToEnd::helpForEveryCommand()
{
    QFETCH(QStringList, args);
    QFETCH(QString, usage);
    const CliRun run = runCli(args);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith(usage), qPrintable(run.out));
    QVERIFY(run.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestCliEndToEnd)
#include "tst_cli_e2e.moc"
