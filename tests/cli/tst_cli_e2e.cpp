/*
 * Drives the pelmar-cli executable end to end against simulated converters, checking its exit
 * status, standard output, standard error and the simulator's trace of received requests. Most
 * cases start one or more pelmar-sim processes through SimUnderTest and run the CLI through
 * runCli, or through a QProcess when they must act during the run. SimStateFile state files let a
 * case give a simulator distinct memories beforehand and read them back afterwards, so writes can
 * be compared byte for byte through projectPartBytes. Project and firmware files are made in
 * temporary folders and damaged in controlled ways to reach each error path, and many cases
 * require an empty trace to show that bad input was refused before any request went out.
 */
#include "files/checksum_library.h"
#include "files/project_file.h"
#include "files/project_text.h"
#include "firmware/hex_loader.h"
#include "firmware/hex_text.h"
#include "link/config_diff.h"
#include "link/config_sequences.h"
#include "link/port_discovery.h"
#include "sim/sim_configuration.h"
#include "support/sim_sets.h"
#include "sim/sim_state_file.h"
#include "support/cli_run.h"
#include "support/sim_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>
#include <QTemporaryDir>
#include <QtTest>

#ifndef PELMAR_CLI_PATH
#error "PELMAR_CLI_PATH must name the pelmar-cli executable"
#endif

namespace {

// Upper bound for the QTRY waits that watch the simulator's trace while a CLI process is still
// running, such as waiting for a given request to arrive before rebooting or killing the
// simulator.
constexpr int kStartMs = 15000;
// Upper bound for one whole CLI run; flashAHundredKilobytes doubles it for its transfer, and
// noTarget uses half of it as the ceiling on a run that should stop after its own short timeout.
constexpr int kCliLimitMs = 60000;
// Quick memories keep each run short; the sequences do not depend on the delays.
const QStringList kQuickMemories{QStringLiteral("--eeprom-write-ms"), QStringLiteral("100"),
                                 QStringLiteral("--eeprom-read-ms"), QStringLiteral("50"),
                                 QStringLiteral("--flash-write-ms"), QStringLiteral("50"),
                                 QStringLiteral("--flash-read-ms"), QStringLiteral("20")};

// pelmar-sim with its request trace and quick memories.
class SimUnderTest : public SimProcess
{
public:
    SimUnderTest() : SimProcess(QStringList{QStringLiteral("--verbose")} + kQuickMemories) {}
};

// The whole of `text` as one JSON object; an empty object (and a failed check) when it is not one.
QJsonObject parseObject(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Rejects both malformed text and well-formed JSON whose top level is not an object, such as
    // an array. Callers then read values from the empty object, which yield 0, false or empty
    // strings, so the checks that follow fail and the warning shows the text that caused it.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qWarning("not a JSON object (%s): %s", qPrintable(error.errorString()), qPrintable(text));
        return {};
    }
    return document.object();
}

// A converter whose external memory holds a project of its own and whose device fields are its own.
SimNonVolatile distinctConverter(float alpha, const char *fluidName, quint32 masterCode, float crystalFactor)
{
    SimNonVolatile state;
    state.flash = freshSimConfiguration();
    state.flash.hwConfig.masterCode = masterCode;
    state.flash.hwConfig.crystalFactorPt100 = crystalFactor;
    // Derived from the crystal factor so each converter gets its own gain: 1.01 gives 0.25 +
    // 0.0101 = 0.2601, and 1.0 gives 0.26.
    state.flash.hwConfig.flowDacGain = 0.25f + crystalFactor / 100;
    // The external memory starts as a copy of the internal one, so the device fields set above
    // match in both memories. Only the project fields changed below differ between flash and
    // eeprom.
    state.eeprom = state.flash;
    state.eeprom.calibConfig.alpha = alpha;
    // Curve 1, its point 3, fluid 0 and analog point 2 are the entries that readAsJson and
    // readOfCountsBeyondTheRecord look up again in the CLI's output and in the saved project.
    state.eeprom.calibConfig.activeCalibIndex = 1;
    setTextField(state.eeprom.fluidTables[0].fluidName, fluidName);
    state.eeprom.calibTables[1].points[3].kFactor = 117.25f;
    state.eeprom.hwConfig.aivTable[2].temperature = -12.5f;
    state.firmwareText = "PELMAR-SIM 1.0.0";
    return state;
}

// Loads a simulator's state file into `state` and prints the loader's error text as a warning, so
// a failing QVERIFY around this call still shows the reason.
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
    // saveProjectFile writes and stamps the file. Only its ok flag is passed on, so a failure here
    // shows up as a plain failed QVERIFY without the result's text.
    return saveProjectFile(toTargetSet(freshSimConfiguration()), path).ok;
}

// A firmware image of `bytes` that names itself: the simulator reports the text after its marker.
QByteArray firmwareImage(int bytes, const QByteArray &version)
{
    // The image is kFirmwareImageBytes long whatever `bytes` is. Only the first `bytes` bytes get
    // pseudo-random content and the rest stay 0xFF, so `bytes` must not exceed
    // kFirmwareImageBytes.
    QByteArray image(kFirmwareImageBytes, char(0xFF));
    quint32 word = 0x12345678;
    for (int i = 0; i < bytes; ++i) {
        // A linear congruential step starting from a fixed seed, with the top byte of each state
        // taken as the next image byte. The same `bytes` therefore gives the same image on every
        // call.
        word = word * 1103515245u + 12345u;
        image[i] = char(word >> 24);
    }
    // The terminating zero is part of the marker, so the version text ends where the simulator can
    // find its end.
    const QByteArray marker = "PELMAR-FW " + version + '\0';
    // The marker overwrites the bytes at offset 1024, whatever they were. flashAHundredKilobytes
    // expects the simulator to report "PELMAR-FW 3.1.4" after activation, which is this marker
    // without its zero.
    image.replace(1024, marker.size(), marker);
    return image;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Succeeds only if the file opened and every byte was written. WriteOnly truncates an existing
    // file, so this also replaces the contents of a project written earlier.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Each private slot is one QtTest case, and each *_data slot supplies rows to the slot of the same
// name. m_dir is shared by every case, so fixed file names in it, such as refused.lin or worn.lin,
// are rewritten by later rows and cases rather than kept apart.
class TestCliEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void detectPrintsTheIdentification();
    void optionForms_data();
    void optionForms();
    void detectAndPortsAsJson();
    void readAsJson();
    void readOfCountsBeyondTheRecord();
    void readToStandardOutput();
    void quietLeavesResultsAndErrors();
    void missingNamedPortsFailAtOnce_data();
    void missingNamedPortsFailAtOnce();
    void logStartsWithAStartLine_data();
    void logStartsWithAStartLine();
    void readThenWriteCopiesTheProject();
    void writeToRamStoresNothing();
    void nineDigitFloatsCopyByteForByte();
    void unsendableProjectSendsNothing_data();
    void unsendableProjectSendsNothing();
    void verifyFindsAMemoryThatKeptTheOldProject_data();
    void verifyFindsAMemoryThatKeptTheOldProject();
    void restartDuringTheWriteIsNamed();
    void diffListsTheFields();
    void diffAsJson();
    void liveGivesCsvLines();
    void liveAsJsonLines();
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
    void flashRefusedWithoutABackup_data();
    void flashRefusedWithoutABackup();
    void flashEndsWhenTheTargetFallsSilent();
    void closedOutputEndsLive();
    void nameThatIsNoUtf8Opens();
    void helpForEveryCommand_data();
    void helpForEveryCommand();

private:
    // Created once for the whole run and removed when the test object is destroyed. Cases that
    // need an empty or private folder make their own QTemporaryDir instead.
    QTemporaryDir m_dir;
};

void TestCliEndToEnd::initTestCase()
{
    // Test mode sends QStandardPaths to test locations so a run does not touch the user's own.
    // PELMAR_PORTS is cleared so ports from the caller's environment never join a search, and
    // cases set it only through a CliCall's environment.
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
    // The port line echoes the path the simulator created, so the expected text is built from
    // sim.device() rather than written out in full.
    QCOMPARE(run.out, QStringLiteral("id: 4712\nport: %1\nfirmware: LINE 9 FW\nhardware: 5\n").arg(sim.device()));
}

void TestCliEndToEnd::optionForms_data()
{
    QTest::addColumn<QStringList>("args"); // "%1": the simulator's port
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("told"); // the start of standard output on success, else a part of standard error

    // "%1" in each argument list is replaced with the simulator's port by optionForms. The rows
    // show status 0 for success, 2 for a usage error and 4 for a file error.
    QTest::newRow("attached values") << QStringList{"--port=%1", "--timeout=5", "detect"} << 0 << "id: 4242\nport: ";
    QTest::newRow("options after the command") << QStringList{"detect", "--port", "%1", "--timeout", "5"} << 0
                                               << "id: 4242\n";
    QTest::newRow("end of options") << QStringList{"--port", "%1", "--", "detect"} << 0 << "id: 4242\n";
    // After "--" a leading dash no longer marks an option, so -odd.lin reaches write as a file
    // name and fails only because it does not exist, with status 4. Without "--", the next row
    // refuses the same word as an unexpected argument, with status 2.
    QTest::newRow("file after the end of options") << QStringList{"--port", "%1", "write", "--", "-odd.lin"} << 4
                                                   << "pelmar-cli: -odd.lin: cannot open File: does not exist\n";
    QTest::newRow("dash file without the end") << QStringList{"--port", "%1", "write", "-odd.lin"} << 2
                                               << "pelmar-cli: write does not take -odd.lin\n";
    QTest::newRow("switch given a value") << QStringList{"--port", "%1", "--quiet=yes", "detect"} << 2
                                          << "pelmar-cli: --quiet does not take a value\n";
    QTest::newRow("attached empty value") << QStringList{"--port=", "detect"} << 2 << "pelmar-cli: --port needs a path\n";
    QTest::newRow("unknown format") << QStringList{"--port", "%1", "detect", "--format=xml"} << 2
                                    << "pelmar-cli: --format takes text or json, not \"xml\"\n";
    QTest::newRow("json where there is none") << QStringList{"--port", "%1", "--format", "json", "backup"} << 2
                                              << "pelmar-cli: --format json is for detect, ports, read, live, diff; backup "
                                                 "gives text only\n";
}

void TestCliEndToEnd::optionForms()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, told);

    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--device-id"), QStringLiteral("4242")}));
    // replaceInStrings also rewrites the attached form "--port=%1", not only a standalone "%1".
    args.replaceInStrings(QStringLiteral("%1"), sim.device());
    const CliRun run = runCli(args);
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    // Success is checked by the start of standard output. Failure is checked by a part of standard
    // error, empty standard output and no GET_ID in the trace, which shows that even the missing
    // file was found before the target was contacted.
    if (exitCode == 0) {
        QVERIFY2(run.out.startsWith(told), qPrintable(run.out));
    } else {
        QVERIFY2(run.err.contains(told), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QVERIFY(!sim.received().contains(QStringLiteral("QV__PC_LINK__MSG__CMD__GET_ID")));
    }
}

void TestCliEndToEnd::detectAndPortsAsJson()
{
    SimUnderTest sim;
    // The quoted firmware text checks that the JSON form escapes embedded double quotes and that a
    // parser gets them back unchanged.
    QVERIFY(sim.start({QStringLiteral("--device-id"), QStringLiteral("4712"), QStringLiteral("--hw-version"),
                       QStringLiteral("5"), QStringLiteral("--firmware"), QStringLiteral("LINE \"9\" FW")}));
    const CliRun detect = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("detect"),
                                  QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(detect.exitCode, 0);
    const QJsonObject device = parseObject(detect.out);
    QCOMPARE(device.value(QStringLiteral("id")).toInt(), 4712);
    QCOMPARE(device.value(QStringLiteral("port")).toString(), sim.device());
    QCOMPARE(device.value(QStringLiteral("firmware")).toString(), QStringLiteral("LINE \"9\" FW"));
    QCOMPARE(device.value(QStringLiteral("hardware")).toInt(), 5);

    // The simulator's trace lags behind the CLI. Waiting lets the count below include every GET_ID
    // the detect sent, so the later equality compares the count before listing with the count
    // after it.
    QTest::qWait(300); // the trace of the detect is in
    const int asked = sim.received().count(QStringLiteral("QV__PC_LINK__MSG__CMD__GET_ID"));
    const QString missing = m_dir.filePath(QStringLiteral("ttyGone"));
    CliCall call;
    // PELMAR_PORTS holds two colon-separated entries: the test folder, which is a directory and so
    // unusable, and the simulator's port.
    call.environment.insert(QStringLiteral("PELMAR_PORTS"), m_dir.path() + QStringLiteral(":") + sim.device());
    const CliRun ports = runCli({QStringLiteral("--format=json"), QStringLiteral("--port"), missing,
                                 QStringLiteral("ports")},
                                call);
    QCOMPARE(ports.exitCode, 0);
    const QJsonArray list = parseObject(ports.out).value(QStringLiteral("ports")).toArray();
    // At least three entries are expected: the missing --port path, the folder from PELMAR_PORTS
    // and the simulator. Any system ports follow them, so the list may be longer.
    QVERIFY2(list.size() >= 3, qPrintable(ports.out));
    // The search's order: --port, then PELMAR_PORTS, then the system's ports.
    const QJsonObject gone = list.at(0).toObject();
    QCOMPARE(gone.value(QStringLiteral("path")).toString(), missing);
    QCOMPARE(gone.value(QStringLiteral("source")).toString(), QStringLiteral("--port"));
    QCOMPARE(gone.value(QStringLiteral("usable")).toBool(), false);
    QVERIFY(gone.value(QStringLiteral("reason")).toString().contains(QStringLiteral("no such device")));
    const QJsonObject folder = list.at(1).toObject();
    QCOMPARE(folder.value(QStringLiteral("source")).toString(), QStringLiteral("PELMAR_PORTS"));
    QCOMPARE(folder.value(QStringLiteral("usable")).toBool(), false);
    QVERIFY(folder.value(QStringLiteral("reason")).toString().contains(QStringLiteral("directory")));
    const QJsonObject simulator = list.at(2).toObject();
    QCOMPARE(simulator.value(QStringLiteral("path")).toString(), sim.device());
    QCOMPARE(simulator.value(QStringLiteral("probed")).toBool(), true);
    QCOMPARE(simulator.value(QStringLiteral("usable")).toBool(), true);
    // Listing opens a port, it never talks to it.
    QCOMPARE(sim.received().count(QStringLiteral("QV__PC_LINK__MSG__CMD__GET_ID")), asked);
}

// A converter whose external memory claims more points than its records hold: the saved project
// holds what the records hold and loads again.
void TestCliEndToEnd::readOfCountsBeyondTheRecord()
{
    SimNonVolatile state = distinctConverter(0.2f, "Confused fluid", 0x7F, 1.0f);
    qv__pc_link__calib_table_t &curve = state.eeprom.calibTables[1];
    // Every slot is filled so that clamping is visible. Point 2, for example, becomes {2.5, 140 +
    // 2/7, 5}.
    for (int i = 0; i < kCalibPointCount; ++i)
        curve.points[i] = {float(i) + 0.5f, 140.0f + float(i) / 7.0f, 2.0f * float(i) + 1.0f};
    // One point above what the record can hold; the fluid's viscosity count below is pushed past
    // its capacity the same way.
    curve.pointCount = kCalibPointCount + 1;
    state.eeprom.fluidTables[0].viscosityCount = kViscosityPointCount + 1;
    const QString file = m_dir.filePath(QStringLiteral("confused.state"));
    QString error;
    QVERIFY2(SimStateFile::save(file, state, error), qPrintable(error));
    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--state"), file}));

    const QString project = m_dir.filePath(QStringLiteral("confused.lin"));
    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("read"), QStringLiteral("--from=ext"),
                               QStringLiteral("-o"), project});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    TargetSet loaded;
    const ProjectFileResult load = loadProjectFile(loaded, project);
    QVERIFY2(load.ok, qPrintable(load.text));
    // The expected curve is the stored one with only its count clamped to kCalibPointCount. It is
    // compared as raw bytes, so any change to a point would also fail.
    qv__pc_link__calib_table_t held = curve;
    held.pointCount = kCalibPointCount;
    QCOMPARE(recordToBytes(loaded.calibTables[1]), recordToBytes(held));
    QCOMPARE(loaded.fluidTables[0].viscosityCount, quint32(kViscosityPointCount));
    // The viscosity points must come through byte for byte even though their count was clamped.
    QCOMPARE(std::memcmp(loaded.fluidTables[0].viscosityPoints, state.eeprom.fluidTables[0].viscosityPoints,
                         sizeof loaded.fluidTables[0].viscosityPoints), 0);
}

void TestCliEndToEnd::readAsJson()
{
    const QString state = m_dir.filePath(QStringLiteral("json.state"));
    QString error;
    QVERIFY(SimStateFile::save(state, distinctConverter(0.1f, "Line fluid J", 0xA1, 1.01f), error));
    SimUnderTest sim;
    // A device id of 77 lets the test tell the JSON's device block apart from the simulator's
    // default id.
    QVERIFY(sim.start({QStringLiteral("--state"), state, QStringLiteral("--device-id"), QStringLiteral("77")}));
    const QString project = m_dir.filePath(QStringLiteral("json.lin"));
    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("--format"), QStringLiteral("json"),
                               QStringLiteral("read"), QStringLiteral("--from=ext"), QStringLiteral("--output=") + project});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QJsonObject read = parseObject(run.out);
    QCOMPARE(read.value(QStringLiteral("device")).toObject().value(QStringLiteral("id")).toInt(), 77);
    QCOMPARE(read.value(QStringLiteral("memory")).toString(), QStringLiteral("ext"));
    // The file is reported as an absolute path, the same one QFileInfo gives for the path passed
    // with --output.
    QCOMPARE(read.value(QStringLiteral("file")).toString(), QFileInfo(project).absoluteFilePath());
    const QJsonObject calibConfig = read.value(QStringLiteral("calibConfig")).toObject();
    // The float's own shortest text, not the double nearest to it.
    QVERIFY2(run.out.contains(QStringLiteral("\"alpha\": 0.1,")), qPrintable(run.out));
    QCOMPARE(calibConfig.value(QStringLiteral("alpha")).toDouble(), 0.1);
    QCOMPARE(calibConfig.value(QStringLiteral("activeCalibIndex")).toInt(), 1);
    const QJsonObject hwConfig = read.value(QStringLiteral("hwConfig")).toObject();
    QCOMPARE(hwConfig.value(QStringLiteral("masterCode")).toInt(), 0xA1);
    const QJsonArray aivTable = hwConfig.value(QStringLiteral("aivTable")).toArray();
    // The array holds as many entries as the count field says, not the full capacity of the table.
    QCOMPARE(aivTable.size(), hwConfig.value(QStringLiteral("aivCount")).toInt());
    QCOMPARE(aivTable.at(2).toObject().value(QStringLiteral("temperature")).toDouble(), -12.5);
    const QJsonArray calibTables = read.value(QStringLiteral("calibTables")).toArray();
    const QJsonArray fluidTables = read.value(QStringLiteral("fluidTables")).toArray();
    // Both table lists carry every slot, kTableSlotCount of each, whether a slot is in use or not.
    QCOMPARE(calibTables.size(), kTableSlotCount);
    QCOMPARE(fluidTables.size(), kTableSlotCount);
    const QJsonObject table = calibTables.at(1).toObject();
    QCOMPARE(table.value(QStringLiteral("points")).toArray().size(), table.value(QStringLiteral("pointCount")).toInt());
    QCOMPARE(table.value(QStringLiteral("points")).toArray().at(3).toObject().value(QStringLiteral("kFactor")).toDouble(),
             117.25);
    QCOMPARE(fluidTables.at(0).toObject().value(QStringLiteral("fluidName")).toString(), QStringLiteral("Line fluid J"));
    // The project file was written as well, and holds what the JSON shows.
    TargetSet loaded;
    QVERIFY(loadProjectFile(loaded, project).ok);
    QCOMPARE(loaded.calibConfig.alpha, 0.1f);
    QCOMPARE(QString::fromLatin1(textField(loaded.fluidTables[0].fluidName)), QStringLiteral("Line fluid J"));
}

void TestCliEndToEnd::readToStandardOutput()
{
    SimUnderTest sim;
    QVERIFY(sim.start({}));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcess cli;
    // Working in an empty folder makes any stray file, such as one named "-", show up in the
    // listing below.
    cli.setWorkingDirectory(folder.path());
    // A QProcess rather than runCli, so standard output is taken as raw bytes and can be written
    // back into a project file unchanged.
    cli.start(QStringLiteral(PELMAR_CLI_PATH), {QStringLiteral("--port"), sim.device(), QStringLiteral("read"),
                                                QStringLiteral("-o"), QStringLiteral("-")});
    QVERIFY(cli.waitForFinished(kCliLimitMs));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    const QByteArray project = cli.readAllStandardOutput();
    // No file named "-", and nothing beside the project on standard output.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    const QString path = folder.filePath(QStringLiteral("piped.lin"));
    QVERIFY(writeFile(path, project));
    TargetSet loaded;
    const ProjectFileResult result = loadProjectFile(loaded, path);
    QVERIFY2(result.ok, qPrintable(result.text));
    // The piped project must load and hold the simulator's factory project part.
    QCOMPARE(projectPartBytes(loaded), projectPartBytes(toTargetSet(freshSimConfiguration())));
}

void TestCliEndToEnd::quietLeavesResultsAndErrors()
{
    SimUnderTest sim;
    QVERIFY(sim.start({}));
    const QString project = m_dir.filePath(QStringLiteral("quiet.lin"));
    const QStringList read{QStringLiteral("--port"), sim.device(), QStringLiteral("read"), QStringLiteral("-o"), project};
    const CliRun talkative = runCli(read);
    QCOMPARE(talkative.exitCode, 0);
    // The default run prints its progress on standard error. Each quiet form must leave standard
    // error empty and still print the same standard output.
    QVERIFY2(talkative.err.contains(QStringLiteral("looking for a target")), qPrintable(talkative.err));
    for (const QString &quiet : {QStringLiteral("-q"), QStringLiteral("--quiet")}) {
        const CliRun run = runCli(QStringList{quiet} + read);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, talkative.out);
    }
    // Errors still go out.
    const CliRun failed = runCli({QStringLiteral("--quiet"), QStringLiteral("--port"), sim.device(), QStringLiteral("write"),
                                  m_dir.filePath(QStringLiteral("absent.lin"))});
    // Status 4 is the file-error status, and its message still appears on standard error despite
    // --quiet.
    QCOMPARE(failed.exitCode, 4);
    QCOMPARE(failed.err, QStringLiteral("pelmar-cli: %1: cannot open File: does not exist\n")
                             .arg(m_dir.filePath(QStringLiteral("absent.lin"))));
}

void TestCliEndToEnd::missingNamedPortsFailAtOnce_data()
{
    QTest::addColumn<QStringList>("ports");       // --port, relative to the test folder
    QTest::addColumn<QString>("environmentPorts"); // PELMAR_PORTS, relative to the test folder
    QTest::addColumn<QStringList>("reasons");

    QTest::newRow("one named port") << QStringList{"ttyGone"} << QString()
                                    << QStringList{"Cannot open %1/ttyGone: no such device."};
    // Two or more --port run each on its own (tst_cli_multi_e2e); one --port is searched with PELMAR_PORTS.
    QTest::newRow("ports of both routes") << QStringList{"ttyGone"} << "ttyLost"
                                          << QStringList{"Cannot open %1/ttyGone: no such device.",
                                                         "Cannot open %1/ttyLost: no such device."};
    // plain.txt and folder are created by missingNamedPortsFailAtOnce, so each reason names what
    // the path really is: a directory or a regular file.
    QTest::newRow("a folder and a file") << QStringList{"folder"} << "plain.txt"
                                         << QStringList{"Cannot open %1/folder: it is a directory",
                                                        "Cannot open %1/plain.txt: it is a regular file"};
}

void TestCliEndToEnd::missingNamedPortsFailAtOnce()
{
    QFETCH(QStringList, ports);
    QFETCH(QString, environmentPorts);
    QFETCH(QStringList, reasons);
    // With a USB serial port on the machine, the search would probe it as well, so the fixed "no
    // port to probe" result and the time limit could not hold.
    for (const SystemSerialPort &port : systemSerialPorts()) {
        if (isUsbSerialPortName(port.portName))
            QSKIP("a USB serial port is present: a search would probe it");
    }
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("plain.txt")), "not a port"));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    QStringList args;
    for (const QString &port : ports)
        args << QStringLiteral("--port") << m_dir.filePath(port);
    CliCall call;
    if (!environmentPorts.isEmpty())
        call.environment.insert(QStringLiteral("PELMAR_PORTS"), m_dir.filePath(environmentPorts));
    QElapsedTimer clock;
    clock.start();
    const CliRun run = runCli(args + QStringList{QStringLiteral("detect")}, call);
    // The three-second bound shows that the CLI dropped missing paths, folders and regular files
    // without waiting on any of them.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(run.exitCode, 3);
    QVERIFY(run.out.isEmpty());
    // Status 3 is the no-target status. Each reason follows the first line on a line of its own,
    // indented by two spaces.
    QVERIFY2(run.err.startsWith(QStringLiteral("pelmar-cli: no target found: no port to probe\n")), qPrintable(run.err));
    for (const QString &reason : reasons)
        QVERIFY2(run.err.contains(QStringLiteral("\n  ") + reason.arg(m_dir.path())), qPrintable(run.err));
}

void TestCliEndToEnd::logStartsWithAStartLine_data()
{
    QTest::addColumn<bool>("ownFile");
    QTest::newRow("the window's folder") << false;
    QTest::newRow("--log FILE") << true;
}

void TestCliEndToEnd::logStartsWithAStartLine()
{
    QFETCH(bool, ownFile);
    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--device-id"), QStringLiteral("515")}));
    QTemporaryDir state;
    QVERIFY(state.isValid());
    CliCall call;
    // XDG_STATE_HOME moves the default log into the temporary folder, under pelmar/pelmar-cli.log.
    // LANG is fixed so that the start line's locale part has a known value.
    call.environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
    call.environment.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    const QString log = ownFile ? state.filePath(QStringLiteral("job.log"))
                                : state.filePath(QStringLiteral("pelmar/pelmar-cli.log"));
    QStringList args{QStringLiteral("--port"), sim.device(), QStringLiteral("detect")};
    if (ownFile)
        args << QStringLiteral("--log=") + log;
    const CliRun run = runCli(args, call);
    QCOMPARE(run.exitCode, 0);
    // The log is no business of standard error.
    QVERIFY2(!run.err.contains(QStringLiteral("pelmar.")), qPrintable(run.err));

    QFile file(log);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(log));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 2);
    const QString start = lines.first();
    // Capture groups: 1 holds the quoted arguments, 2 the Qt version at run time, 3 the locale and
    // 4 the log path. Group 3 is matched but not compared.
    const QRegularExpression startLine(
        QStringLiteral("^\\S+ I pelmar\\.cli: pelmar-cli \\d+\\.\\d+\\.\\d+ started; arguments: (.*); Qt (\\S+) "
                       "\\(built with \\S+\\); locale (\\S+) \\(LANG=de_DE\\.UTF-8\\); log (.+)$"));
    const QRegularExpressionMatch match = startLine.match(start);
    QVERIFY2(match.hasMatch(), qPrintable(start));
    QVERIFY2(match.captured(1).contains(QStringLiteral("\"%1\" \"detect\"").arg(sim.device())), qPrintable(start));
    QCOMPARE(match.captured(2), QString::fromLatin1(qVersion()));
    QCOMPARE(match.captured(4), log);
    // The link's lines are in the log, and the last line is the job's outcome.
    QVERIFY(lines.size() > 2);
    // The outcome line repeats detect's output fields, joined by semicolons after the status.
    QVERIFY2(lines.last().contains(QStringLiteral(" I pelmar.cli: detect succeeded (status 0): id: 515; port: %1; firmware: ")
                                       .arg(sim.device())),
             qPrintable(lines.last()));
}

void TestCliEndToEnd::readThenWriteCopiesTheProject()
{
    const QString stateA = m_dir.filePath(QStringLiteral("a.state"));
    const QString stateB = m_dir.filePath(QStringLiteral("b.state"));
    QString error;
    QVERIFY(SimStateFile::save(stateA, distinctConverter(0.75f, "Line fluid A", 0xA1, 1.01f), error));
    // B holds the factory project in both memories, with device fields of its own. After the
    // write, its project part must equal A's while these fields stay 0xB2 and 0.99.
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
    // read prints only the absolute path of the file it wrote.
    QCOMPARE(read.out, QFileInfo(project).absoluteFilePath() + QLatin1Char('\n'));

    SimNonVolatile a;
    QVERIFY(loadState(stateA, a));
    const QByteArray wanted = projectPartBytes(toTargetSet(a.eeprom));
    // Guards against a pass that proves nothing: B must start with a different project than the
    // one it should end with.
    QVERIFY(projectPartBytes(toTargetSet(bBefore.eeprom)) != wanted);

    const CliRun write = runCli({QStringLiteral("--port"), simB.device(), QStringLiteral("write"), project,
                                 QStringLiteral("--to"), QStringLiteral("ext"), QStringLiteral("--verify")});
    QCOMPARE(write.exitCode, 0);
    QCOMPARE(write.out, QStringLiteral("written to ext, verified\n"));
    // READ, load, write, store, then the read-back from the external memory.
    const QStringList received = simB.received();
    // The first HW_CONFIG_SET must come after a CALIB_CONFIG_GET, so the target's current
    // configuration is read before anything is written.
    const int firstWrite = received.indexOf(QStringLiteral("QV__PC_LINK__MSG__CMD__HW_CONFIG_SET"));
    QVERIFY2(firstWrite > received.indexOf(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET")),
             qPrintable(received.join(QLatin1Char(' '))));
    // Exactly one store to the external memory, and exactly one read back from it for --verify.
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

void TestCliEndToEnd::nineDigitFloatsCopyByteForByte()
{
    // A converter whose floats need nine digits, read into a project and written into another:
    // the second holds the project part byte for byte.
    const QString stateA = m_dir.filePath(QStringLiteral("nine a.state"));
    const QString stateB = m_dir.filePath(QStringLiteral("nine b.state"));
    SimUnderTest simA;
    SimUnderTest simB;
    // The state files do not exist beforehand. The simulators keep their memories there, and
    // loadState reads them back after the runs.
    QVERIFY(simA.start({QStringLiteral("--state"), stateA, QStringLiteral("--nine-digit-floats"), QStringLiteral("1")}));
    QVERIFY(simB.start({QStringLiteral("--state"), stateB}));
    const QString project = m_dir.filePath(QStringLiteral("nine.lin"));
    const CliRun read = runCli({QStringLiteral("--port"), simA.device(), QStringLiteral("read"), QStringLiteral("-o"),
                                project});
    QCOMPARE(read.exitCode, 0);
    const CliRun write = runCli({QStringLiteral("--port"), simB.device(), QStringLiteral("write"), project,
                                 QStringLiteral("--to"), QStringLiteral("int")});
    QCOMPARE(write.exitCode, 0);

    SimNonVolatile a;
    SimNonVolatile b;
    QVERIFY(loadState(stateA, a));
    QVERIFY(loadState(stateB, b));
    // Shows that the option really changed the values, so the byte comparison below covers floats
    // that need nine digits rather than the factory ones.
    QVERIFY(a.flash.calibTables[0].points[0].kFactor != freshSimConfiguration().calibTables[0].points[0].kFactor);
    // The write went to int, so B's flash copy must match A's flash copy byte for byte.
    QCOMPARE(projectPartBytes(toTargetSet(b.flash)), projectPartBytes(toTargetSet(a.flash)));
}

void TestCliEndToEnd::unsendableProjectSendsNothing_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("curve index 7") << 0;
    QTest::newRow("fluid index 9") << 1;
    QTest::newRow("infinite K-factor") << 2;
}

void TestCliEndToEnd::unsendableProjectSendsNothing()
{
    // Stamped and readable, but the converter would refuse part of it after the rest was written.
    QFETCH(int, damage);
    // Each damage index changes exactly one field, matching the row names: a curve index of 7, a
    // fluid index of 9 or an infinite K-factor.
    TargetSet set = toTargetSet(freshSimConfiguration());
    if (damage == 0)
        set.calibTables[2].curveIndex = 7;
    else if (damage == 1)
        set.fluidTables[4].fluidIndex = 9;
    else
        set.calibTables[0].points[1].kFactor = std::numeric_limits<float>::infinity();
    const QString path = m_dir.filePath(QStringLiteral("unsendable.lin"));
    // Written as raw text and then stamped, so the checksum holds and only the values themselves
    // are wrong. The stamping call returns 0 on success.
    QVERIFY(writeFile(path, writeProjectText(set)));
    QCOMPARE(ChecksumLibrary().LIN_InsertChecksumIntoFile(path), 0);

    SimUnderTest sim;
    QVERIFY(sim.start({}));
    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("write"), path});
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(run.err, QStringLiteral("pelmar-cli: ") + path + QStringLiteral(": File is invalid\n"));
    // An empty trace shows that the whole project was checked before the first request, so no part
    // of it was written ahead of the refused one.
    QCOMPARE(sim.received(), QStringList{});
}

void TestCliEndToEnd::writeToRamStoresNothing()
{
    SimUnderTest sim;
    QVERIFY(sim.start({}));
    const QString project = m_dir.filePath(QStringLiteral("verify.lin"));
    TargetSet set = toTargetSet(freshSimConfiguration());
    // A changed alpha gives the verify a value that differs from the simulator's factory
    // configuration.
    set.calibConfig.alpha = 0.125f;
    QVERIFY(saveProjectFile(set, project).ok);
    const CliRun plain = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("write"), project,
                                 QStringLiteral("--to"), QStringLiteral("ram"), QStringLiteral("--verify")});
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(plain.out, QStringLiteral("written to ram, verified\n"));
    const QStringList received = sim.received();
    QVERIFY(!received.contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_FLUID_DATA_TO_FLASH")));
    QVERIFY(!received.contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_FLUID_DATA_TO_EEPROM")));
    // One configuration write, and two reads of it: one before the write and one for the --verify
    // read-back.
    QCOMPARE(received.count(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_SET")), 1);
    QCOMPARE(received.count(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET")), 2);
}

void TestCliEndToEnd::verifyFindsAMemoryThatKeptTheOldProject_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("written");

    QTest::newRow("alpha") << 0 << "calibration configuration alpha" << "0.375";
    // Field names count from 1: aivTable[1] prints as analog input point 2, fluidTables[2] as
    // fluid table 3, and calibTables[1].points[3] as curve 2 point 4. The written value carries
    // the unit the CLI prints.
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
    // The worn external memory makes the store report success while the old project stays in
    // place, which only a read-back can reveal.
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
    // Status 7 is the verification-failure status. ext is read back by default, so the plain write
    // fails just as the --verify form below does.
    QCOMPARE(verified.exitCode, 7);
    QVERIFY(verified.out.isEmpty());
    QVERIFY2(verified.err.contains(QStringLiteral("pelmar-cli: verification failed: ext holds 1 field(s) other than "
                                                  "written (field: converter -> written):\n  %1: ")
                                       .arg(field)),
             qPrintable(verified.err));
    // After a failed check, the CLI writes RAM again with what it sent, and says so in the last
    // line of standard error.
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
    // Run as a QProcess because the simulator must be rebooted while the write is still in
    // progress.
    cli.start(QStringLiteral(PELMAR_CLI_PATH),
              {QStringLiteral("--port"), sim.device(), QStringLiteral("write"), project, QStringLiteral("--to"),
               QStringLiteral("int")});
    // The power fails as the first table arrives; what came before it is gone from RAM.
    QTRY_VERIFY_WITH_TIMEOUT(sim.received().contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_TABLE_SET")), kStartMs);
    // Sent once the first CALIB_TABLE_SET is in the trace. alpha, set earlier in the same write,
    // is expected among the fields that the message names as lost.
    QVERIFY(sim.send("reboot"));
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
    // Status 0 and no output when the memory already holds the project.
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
    // Status 1 means the memory differs from the project. fluidTables[1].densityPoints[0] prints
    // as fluid table 2 density point 1, and the changed masterCode does not appear at all.
    QCOMPARE(differs.exitCode, 1);
    QCOMPARE(differs.out,
             QStringLiteral("calibration configuration alpha: %1 -> 0.375\n"
                            "fluid table 2 density point 1 density: %2 kg/dm³ -> 0.5 kg/dm³\n")
                 .arg(ConfigDiff::floatText(fresh.calibConfig.alpha),
                      ConfigDiff::floatText(fresh.fluidTables[1].densityPoints[0].value)));
    // Reading is all a diff does.
    QVERIFY(!sim.received().contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_SET")));
    // Without --port and with a missing file, the run ends with the file-error status 4.
    QCOMPARE(runCli({QStringLiteral("diff"), m_dir.filePath(QStringLiteral("none.lin"))}).exitCode, 4);
}

void TestCliEndToEnd::diffAsJson()
{
    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--device-id"), QStringLiteral("61")}));
    const QString same = m_dir.filePath(QStringLiteral("same-json.lin"));
    QVERIFY(writeProject(same));
    const CliRun held = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("--format=json"),
                                QStringLiteral("diff"), same});
    QVERIFY2(held.exitCode == 0, qPrintable(held.err));
    const QJsonObject holds = parseObject(held.out);
    QCOMPARE(holds.value(QStringLiteral("device")).toObject().value(QStringLiteral("id")).toInt(), 61);
    QCOMPARE(holds.value(QStringLiteral("device")).toObject().value(QStringLiteral("port")).toString(), sim.device());
    // Without --from, the diff compares against RAM.
    QCOMPARE(holds.value(QStringLiteral("memory")).toString(), QStringLiteral("ram"));
    QCOMPARE(holds.value(QStringLiteral("file")).toString(), QFileInfo(same).absoluteFilePath());
    QCOMPARE(holds.value(QStringLiteral("differs")), QJsonValue(false));
    QVERIFY(holds.value(QStringLiteral("differences")).isArray());
    QVERIFY(holds.value(QStringLiteral("differences")).toArray().isEmpty());

    const SimConfiguration fresh = freshSimConfiguration();
    TargetSet set = toTargetSet(fresh);
    set.calibConfig.alpha = 0.375f;
    const QString changed = m_dir.filePath(QStringLiteral("changed-json.lin"));
    QVERIFY(saveProjectFile(set, changed).ok);
    const CliRun differs = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("--format"),
                                   QStringLiteral("json"), QStringLiteral("diff"), changed, QStringLiteral("--from=int")});
    QCOMPARE(differs.exitCode, 1);
    const QJsonObject result = parseObject(differs.out);
    QCOMPARE(result.value(QStringLiteral("memory")).toString(), QStringLiteral("int"));
    QCOMPARE(result.value(QStringLiteral("differs")), QJsonValue(true));
    const QJsonArray differences = result.value(QStringLiteral("differences")).toArray();
    QCOMPARE(differences.size(), 1);
    const QJsonObject alpha = differences.at(0).toObject();
    QCOMPARE(alpha.value(QStringLiteral("section")).toString(), QStringLiteral("calibration configuration"));
    QCOMPARE(alpha.value(QStringLiteral("field")).toString(), QStringLiteral("alpha"));
    QCOMPARE(alpha.value(QStringLiteral("converter")).toString(), ConfigDiff::floatText(fresh.calibConfig.alpha));
    QCOMPARE(alpha.value(QStringLiteral("project")).toString(), QStringLiteral("0.375"));
    // The page field is only checked to be present and not empty; its content is not compared.
    QVERIFY(!alpha.value(QStringLiteral("page")).toString().isEmpty());
    // The same values as the text form, word for word.
    const CliRun text = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("diff"), changed,
                                QStringLiteral("--from=int")});
    QCOMPARE(text.exitCode, 1);
    QCOMPARE(text.out, QStringLiteral("%1 %2: %3 -> %4\n")
                           .arg(alpha.value(QStringLiteral("section")).toString(),
                                alpha.value(QStringLiteral("field")).toString(),
                                alpha.value(QStringLiteral("converter")).toString(),
                                alpha.value(QStringLiteral("project")).toString()));
}

void TestCliEndToEnd::liveGivesCsvLines()
{
    SimUnderTest sim;
    // A drift of 0 and a frequency of 750 let every sample be compared with exactly 750 Hz.
    QVERIFY(sim.start({QStringLiteral("--drift"), QStringLiteral("0"), QStringLiteral("--frequency"),
                       QStringLiteral("750")}));
    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("live"),
                               QStringLiteral("--count"), QStringLiteral("5"), QStringLiteral("--interval"),
                               QStringLiteral("50")});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header plus one line for each of the five samples that --count asked for.
    QCOMPARE(lines.size(), 6);
    const QStringList header = lines.first().split(QLatin1Char(','));
    QCOMPARE(header.first(), QStringLiteral("time_utc"));
    QCOMPARE(header.at(1), QStringLiteral("frequency_hz"));
    // Every column names its unit; the simulator's factory master code names current outputs (mA).
    const QRegularExpression unit(QStringLiteral("_(utc|hz|c|v|ma|ohm|mm2_s|kg_dm3|hz_per_mm2_s|pulses_per_l|l_min|kg_min)$"));
    for (const QString &name : header)
        QVERIFY2(unit.match(name).hasMatch(), qPrintable(name));
    QVERIFY(header.contains(QStringLiteral("analog_flow_out_ma")));
    QVERIFY(header.contains(QStringLiteral("analog_temperature_out_ma")));
    QVERIFY(header.contains(QStringLiteral("volume_flow_l_min")));
    const int flowColumn = header.indexOf(QStringLiteral("volume_flow_l_min"));
    const int kColumn = header.indexOf(QStringLiteral("k_factor_pulses_per_l"));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(QLatin1Char(','));
        QCOMPARE(fields.size(), header.size());
        const QDateTime time = QDateTime::fromString(fields.first(), Qt::ISODateWithMs);
        QVERIFY2(time.isValid() && fields.first().endsWith(QLatin1Char('Z')), qPrintable(fields.first()));
        QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        QCOMPARE(fields.at(1).toDouble(), 750.0);
        // Volume flow in l/min from the frequency and the K-factor in pulses per litre.
        const double k = fields.at(kColumn).toDouble();
        QVERIFY(k > 100);
        // A K-factor of 150 pulses/l, for example, gives 750 / 150 * 60 = 300 l/min. The 0.01
        // tolerance allows for rounding in the printed values.
        QVERIFY(qAbs(fields.at(flowColumn).toDouble() - 750.0 / k * 60.0) < 0.01);
    }
    // One GET_LIVE_DATA for each sample, and no extra request for the header.
    QCOMPARE(sim.received().count(QStringLiteral("QV__PC_LINK__MSG__CMD__GET_LIVE_DATA")), 5);
}

void TestCliEndToEnd::liveAsJsonLines()
{
    // A converter built with voltage outputs (master code without 0x40) gives its analog outputs in V.
    const QString state = m_dir.filePath(QStringLiteral("voltage.state"));
    QString error;
    QVERIFY(SimStateFile::save(state, distinctConverter(0.5f, "Voltage", 0x3F, 1.0f), error));
    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--state"), state, QStringLiteral("--drift"), QStringLiteral("0"),
                       QStringLiteral("--frequency"), QStringLiteral("600")}));
    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("--format=json"), QStringLiteral("live"),
                               QStringLiteral("--count=3"), QStringLiteral("--interval=50")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    for (const QString &line : lines) {
        const QJsonObject live = parseObject(line);
        QVERIFY(QDateTime::fromString(live.value(QStringLiteral("time_utc")).toString(), Qt::ISODateWithMs).isValid());
        QCOMPARE(live.value(QStringLiteral("frequency_hz")).toDouble(), 600.0);
        QVERIFY(live.value(QStringLiteral("analog_flow_out_v")).isDouble());
        QVERIFY(live.value(QStringLiteral("analog_temperature_out_v")).isDouble());
        // The unit suffix follows the output type: the _v keys are present and the _ma key is
        // absent.
        QVERIFY(!live.contains(QStringLiteral("analog_flow_out_ma")));
    }
    // The CSV header uses the same voltage column names as the JSON keys.
    const CliRun csv = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("live"), QStringLiteral("--count=1")});
    QCOMPARE(csv.exitCode, 0);
    QVERIFY2(csv.out.startsWith(QStringLiteral("time_utc,")) && csv.out.contains(QStringLiteral(",analog_flow_out_v,")),
             qPrintable(csv.out));
}

void TestCliEndToEnd::liveEndsCleanlyOnTermination()
{
    SimUnderTest sim;
    QVERIFY(sim.start({}));
    QProcess cli;
    cli.start(QStringLiteral(PELMAR_CLI_PATH), {QStringLiteral("--port"), sim.device(), QStringLiteral("live"),
                                                QStringLiteral("--interval"), QStringLiteral("50")});
    QByteArray out;
    // Output is collected inside the QTRY condition until the header and at least two samples have
    // arrived, so termination happens mid-stream.
    QTRY_VERIFY_WITH_TIMEOUT((out += cli.readAllStandardOutput()).count('\n') >= 3, kStartMs);
    // On Unix, terminate() sends SIGTERM. The checks that follow require a normal exit with status
    // 0, not death by the signal.
    cli.terminate();
    QVERIFY(cli.waitForFinished(kCliLimitMs));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    out += cli.readAllStandardOutput();
    // Whole lines only: a script reading the CSV never gets half a line.
    QVERIFY(out.endsWith('\n'));
    // Every collected line, header included, must have 14 commas, that is 15 columns, so no line
    // was cut short.
    for (const QByteArray &line : out.trimmed().split('\n'))
        QCOMPARE(line.count(','), 14);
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
    // The expected name is the device id, then the date and time to the second, with dashes inside
    // each and an underscore between them, in the folder that was given.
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
    // Two backups within one second would get the same name. The second must get another name, and
    // the first file must survive.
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
    // JSON output and a project on standard output cannot be combined, because both would share
    // the same stream.
    QTest::newRow("json and project on standard output") << QStringList{"read", "--format=json", "-o", "-"}
                                                         << "pelmar-cli: read --format json already writes to standard "
                                                            "output; -o - would mix the project into it";
    QTest::newRow("empty log name") << QStringList{"--log=", "detect"} << "pelmar-cli: --log needs a file";
}

void TestCliEndToEnd::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const CliRun run = runCli(args);
    // Every usage error gives status 2 and one message followed by the hint line, with nothing on
    // standard output.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, message + QStringLiteral("\nTry 'pelmar-cli --help'.\n"));
    QVERIFY(run.out.isEmpty());
}

void TestCliEndToEnd::fileErrorsSendNothing_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("damage"); // replaces the file's text when not empty; "-" removes it
    QTest::addColumn<QString>("message");

    QTest::newRow("missing") << "missing.lin" << QByteArray("-") << "missing.lin: cannot open File: does not exist";
    // Only regular files are read: a folder or a pipe is named, never opened (a pipe would hang).
    QTest::newRow("folder") << "folder.lin" << QByteArray("folder")
                            << "folder.lin: cannot open File (is a folder, not a file)";
    QTest::newRow("named pipe") << "pipe.lin" << QByteArray("fifo")
                                << "pipe.lin: cannot open File (is a named pipe (FIFO), not a file)";
    // A valid project grown past the limit: the size is named as the reason, before a byte is read.
    QTest::newRow("too large") << "large.lin" << QByteArray("large")
                               << "large.lin: cannot open File (is too large (1.30 MB); files of this kind are at most 1 MiB)";
    // Stamped again after growing: the checksum holds, the size alone refuses it.
    QTest::newRow("stamped 2 MiB") << "big.lin" << QByteArray("stamped large")
                                   << "big.lin: cannot open File (is too large (2 MiB); files of this kind are at most 1 MiB)";
    QTest::newRow("not a project name") << "project.txt" << QByteArray() << "project.txt: File is not a project file";
    QTest::newRow("changed after stamping") << "changed.lin" << QByteArray("alpha")
                                            << "changed.lin: Checksum of project-file not valid: checksum does not "
                                               "match the file";
    // The window's box says "Checksum of project-file not valid" for this file too (tst_project_window).
    QTest::newRow("renamed text file") << "notes.lin" << QByteArray("text")
                                       << "notes.lin: Checksum of project-file not valid: not a project file";
}

void TestCliEndToEnd::fileErrorsSendNothing()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, damage);
    QFETCH(QString, message);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(fileName);
    // Every row starts from a valid stamped project at the path. The damage below then changes,
    // replaces or removes it.
    QVERIFY(writeProject(path));
    if (damage == "-") {
        QVERIFY(QFile::remove(path));
    } else if (damage == "text") {
        QVERIFY(writeFile(path, "Meeting notes\nBring the flow meter.\n"));
    } else if (damage == "folder") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    } else if (damage == "fifo") {
        QVERIFY(QFile::remove(path));
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (damage == "stamped large") {
        constexpr qint64 kTwoMiB = 2 * 1024 * 1024;
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // Pads with newlines up to exactly 2 MiB. The QCOMPAREs after restamping show that the new
        // stamp holds and the size did not change.
        QVERIFY(file.write(QByteArray(int(kTwoMiB - file.size()), '\n')) > 0);
        file.close();
        // The old stamp's place is taken by the new one: the size stays.
        QCOMPARE(ChecksumLibrary().LIN_InsertChecksumIntoFile(path), 0);
        QCOMPARE(ChecksumLibrary().LIN_CheckChecksum(path), 0);
        QCOMPARE(QFileInfo(path).size(), kTwoMiB);
    } else if (damage == "large") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        // Pads to 1,300,000 bytes without restamping, so the checksum no longer matches, yet the
        // expected message names only the size. In decimal megabytes that is 1.30 MB, against a
        // limit of 1 MiB, which is 1,048,576 bytes.
        QVERIFY(file.write(QByteArray(1300000 - int(file.size()), '\n')) > 0);
    } else if (!damage.isEmpty()) {
        // One changed digit, as a hand edit would leave it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        const int at = text.indexOf("$1000:");
        QVERIFY(at >= 0);
        // Skips the six characters of "$1000:" and then anything that is not a digit from 1 to 8.
        // Raising that digit by one keeps it a digit, so 8 becomes 9, the text still parses and
        // only the checksum can catch the change.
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
    // The message's file name is joined to the folder, so the expected text carries the full path
    // the CLI was given.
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
    // The missing folder is found before the port is opened, so the trace stays empty.
    QCOMPARE(run.err, QStringLiteral("pelmar-cli: %1: no such folder\n").arg(folder));
    QCOMPARE(sim.received(), QStringList{});
}

void TestCliEndToEnd::noTarget()
{
    // A device that exists but is no serial port: the search waits its time, then names it.
    const QString nowhere = QStringLiteral("/dev/null");
    QElapsedTimer clock;
    clock.start();
    // /dev/null opens but never answers, so the search runs until its 0.5 s timeout ends.
    // --timeout accepts fractional seconds.
    const CliRun run = runCli({QStringLiteral("--port"), nowhere, QStringLiteral("--timeout"), QStringLiteral("0.5"),
                               QStringLiteral("detect")});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(QStringLiteral("pelmar-cli: no target found within 0.5 s\n")), qPrintable(run.err));
    // The user named the port, so the reason is named too.
    QVERIFY2(run.err.contains(nowhere), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // The bound catches a run that waited far longer than the 0.5 s it was given.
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
    // A one-page image, so the flash command has a valid file and can only fail for lack of the
    // library.
    QVERIFY(writeFile(image, hexFromImage(firmwareImage(kFirmwarePageBytes, "1.0"))));

    SimUnderTest sim;
    QVERIFY(sim.start({}));
    // A flash needs the library for its backup.
    for (const QStringList &command : {QStringList{"write", project}, QStringList{"read", "-o", project},
                                       QStringList{"backup", folder.path()}, QStringList{"flash", image}}) {
        CliCall call;
        call.program = lonely;
        const CliRun run = runCli(QStringList{QStringLiteral("--port"), sim.device()} + command, call);
        // Status 5 for the missing library in each of the four commands. The empty trace after the
        // loop shows that none of them reached the target.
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

    // The number after the colon in --fail comes back as the result in the CLI's message. The
    // number before it goes with the request that the message names as refused.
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
    // Status 6 for a write the target refused or did not finish. The message is the last line of
    // standard error.
    QCOMPARE(run.exitCode, 6);
    QVERIFY2(run.err.endsWith(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestCliEndToEnd::targetVanishesDuringTheStore()
{
    const QString project = m_dir.filePath(QStringLiteral("vanish.lin"));
    QVERIFY(writeProject(project));
    SimUnderTest sim;
    // A 20-second external-memory write keeps the store request unanswered long enough for the
    // simulator to be killed while it is pending.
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
    // The pending store is the one request that never got its answer, hence 12 of 13.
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
    // The backup is written to the working folder, here the temporary folder, as the expected
    // "backup:" line shows.
    cli.setWorkingDirectory(folder.path());
    cli.start(QStringLiteral(PELMAR_CLI_PATH), {QStringLiteral("--port"), sim.device(), QStringLiteral("flash"), hex});
    // The limit is doubled for the 100 KiB transfer, the backup and the restart.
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
    // mid(8) drops the 8-character prefix "backup: " and leaves the backup's path.
    QVERIFY(loadProjectFile(backup, out.at(0).mid(8)).ok);
    QCOMPARE(projectPartBytes(backup), projectPartBytes(toTargetSet(freshSimConfiguration())));

    const QStringList received = sim.received();
    // One WRITE_PAGE for each page of the image. Activation may be sent more than once.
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

    // A file cut off at a line break: the first half of a valid image, no end record.
    const QByteArray cutOff = onePage.left(onePage.indexOf("\r\n", onePage.size() / 2) + 2);

    QTest::newRow("record checksum") << badSum << QString() << 4
                                     << QStringLiteral("%1: line 2: no valid firmware file: the record checksum is ") << false;
    QTest::newRow("no colon") << noColon << QString() << 4
                              << QStringLiteral("%1: line 1: no valid firmware file: the line does not begin with ':'") << false;
    QTest::newRow("missing") << QByteArray() << QString() << 4 << QStringLiteral("%1: file cannot be open: does not exist")
                             << false;
    // The cut keeps everything up to and including the first line break past the middle, so it
    // ends on a whole line. Its count of newlines equals its number of lines, which is the line
    // the error names.
    QTest::newRow("cut off") << cutOff << QString() << 4
                             << QStringLiteral("%1: line ") + QString::number(cutOff.count('\n'))
                                    + QStringLiteral(": no valid firmware file: the file ends here without the end-of-file record")
                             << false;
    // The second copy's first record sits on the line after all the lines of the first copy.
    QTest::newRow("data after the end") << QByteArray(onePage + onePage) << QString() << 4
                                        << QStringLiteral("%1: line ") + QString::number(onePage.count('\n') + 1)
                                               + QStringLiteral(": no valid firmware file: a record after the end-of-file record")
                                        << false;
    QTest::newRow("data only outside the flash")
        << QByteArray(":020000040900F1\r\n:10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n") << QString()
        << 4 << QStringLiteral("%1: line 2: data outside the flash: data for 0x09000000..0x0900000F lies outside the flash "
                               "(0x08000000..0x0807CFFF)") << false;
    QTest::newRow("end record only") << QByteArray(":00000001FF\r\n") << QString() << 4
                                     << QStringLiteral("%1: no data for the flash: the file holds no data for the flash")
                                     << false;
    // The only row that reaches the target: the pages are written, then activation is refused with
    // status 6.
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
    // An empty hex leaves the file absent, which gives the "missing" row.
    if (!hex.isEmpty())
        QVERIFY(writeFile(file, hex));
    SimUnderTest sim;
    QVERIFY(sim.start(fail.isEmpty() ? QStringList{} : QStringList{QStringLiteral("--fail"), fail}));
    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("flash"), file,
                               QStringLiteral("--no-backup")});
    QCOMPARE(run.exitCode, exitCode);
    const QString expected = QStringLiteral("pelmar-cli: ") + message.arg(file);
    QVERIFY2(run.err.contains(expected) && run.err.endsWith(QLatin1Char('\n')), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    const QStringList received = sim.received();
    QCOMPARE(received.contains(QStringLiteral("QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_WRITE_PAGE")), sent);
    // Rows refused while the file is read must have sent nothing at all.
    if (!sent)
        QCOMPARE(received, QStringList{});
    // --no-backup: no configuration was read.
    QVERIFY(!received.contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET")));
}

void TestCliEndToEnd::flashRefusedWithoutABackup_data()
{
    QTest::addColumn<QString>("where"); // "lax": a library that stamps nothing; else the working folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("backup cannot be stamped") << "lax" << "Checksum of proj-file not valid";
    // Not even root may create a file there.
    QTest::newRow("folder cannot be written") << "/proc" << "Unable to open File";
}

void TestCliEndToEnd::flashRefusedWithoutABackup()
{
    QFETCH(QString, where);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString hex = folder.filePath(QStringLiteral("update.hex"));
    QVERIFY(writeFile(hex, hexFromImage(firmwareImage(kFirmwarePageBytes, "7.7.7"))));
    // The folder held by the call is where the backup would go, and its listing is compared before
    // and after the run.
    CliCall call(where);
    // For "lax", the CLI is copied beside a checksum library that stamps nothing, so the backup
    // cannot be checked. For /proc, the backup file cannot even be created.
    if (where == QLatin1String("lax")) {
        call.folder = folder.path();
        call.program = folder.filePath(QStringLiteral("pelmar-cli"));
        QVERIFY(QFile::copy(QStringLiteral(PELMAR_CLI_PATH), call.program));
        QVERIFY(QFile::copy(QStringLiteral(PELMAR_LAX_CHECKSUM_DIR "/libMorvikChecksum.so"),
                            folder.filePath(QStringLiteral("libMorvikChecksum.so"))));
    }
    // Hidden files are listed as well, so a leftover partial backup would also change the listing.
    const QStringList before = QDir(call.folder).entryList(QDir::Files | QDir::Hidden);
    SimUnderTest sim;
    QVERIFY(sim.start({QStringLiteral("--firmware"), QStringLiteral("OLD FW 1")}));

    const CliRun run = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("flash"), hex}, call);
    QCOMPARE(run.exitCode, 4);
    // The last word on standard error, after the progress.
    const QString said = QStringLiteral("\npelmar-cli: configuration backup failed: %1; nothing was flashed\n").arg(reason);
    // Exactly one "pelmar-cli: " message, and it is the final line, after any progress.
    QVERIFY2(run.err.endsWith(said) && run.err.count(QStringLiteral("pelmar-cli: ")) == 1, qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
    // No backup and no half-written one left behind.
    QCOMPARE(QDir(call.folder).entryList(QDir::Files | QDir::Hidden), before);
    // The configuration was read for the backup; not one page went out.
    const QStringList received = sim.received();
    QVERIFY(received.contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET")));
    QVERIFY(!received.contains(QStringLiteral("QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_WRITE_PAGE")));
    QVERIFY(!received.contains(QStringLiteral("QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_ACTIVATE")));
    // The converter still runs what it ran.
    const CliRun detect = runCli({QStringLiteral("--port"), sim.device(), QStringLiteral("detect")});
    QCOMPARE(detect.exitCode, 0);
    QVERIFY2(detect.out.contains(QStringLiteral("\nfirmware: OLD FW 1\n")), qPrintable(detect.out));
}

// The one run in real time: the converter stops answering in the middle of the pages.
void TestCliEndToEnd::flashEndsWhenTheTargetFallsSilent()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString hex = folder.filePath(QStringLiteral("update.hex"));
    QVERIFY(writeFile(hex, hexFromImage(firmwareImage(100 * 1024, "4.0.0"))));
    SimUnderTest sim;
    QVERIFY(sim.start({}));
    QProcess cli;
    cli.start(QStringLiteral(PELMAR_CLI_PATH), {QStringLiteral("--port"), sim.device(), QStringLiteral("flash"), hex,
                                                 QStringLiteral("--no-backup")});
    QElapsedTimer clock;
    clock.start();
    // Polls until ten pages have arrived, so the silence falls in the middle of the transfer.
    while (sim.received().count(QStringLiteral("QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_WRITE_PAGE")) < 10
           && clock.elapsed() < kCliLimitMs)
        QTest::qWait(20);
    // 120 s of silence is far longer than the 30 s bound below, so the CLI must give up on its own
    // instead of waiting the silence out.
    QVERIFY(sim.send("silence 120000"));
    clock.restart();
    QVERIFY(cli.waitForFinished(kCliLimitMs));
    const qint64 endedAfterMs = clock.elapsed();
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitCode(), 6);
    QVERIFY2(QRegularExpression(QStringLiteral("pelmar-cli: flash not completed: the converter stopped answering at page "
                                               "\\d+ of 200; it keeps its old firmware until an image is activated\n$"))
                 .match(err).hasMatch(), qPrintable(err));
    QVERIFY2(endedAfterMs < 30000, qPrintable(QString::number(endedAfterMs)));
    QVERIFY(cli.readAllStandardOutput().isEmpty());
    // No activation was sent after the pages stopped.
    QVERIFY(!sim.received().contains(QStringLiteral("QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_ACTIVATE")));
}

// `pelmar-cli --simulate live | head -1` ends: the closed pipe ends the job with status 141.
void TestCliEndToEnd::closedOutputEndsLive()
{
    QProcess shell;
    // With bash -c, the argument after the script becomes $0, so the CLI path is passed without
    // being quoted into the script. PIPESTATUS[0] is the CLI's own status, not head's.
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                         QStringLiteral("\"$0\" --simulate live --interval 50 | head -1; echo \"status=${PIPESTATUS[0]}\""),
                                         QStringLiteral(PELMAR_CLI_PATH)});
    QVERIFY(shell.waitForFinished(kCliLimitMs));
    const QStringList lines = QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("time")) || lines.at(0).contains(QLatin1Char(',')), qPrintable(lines.at(0)));
    // 141 is 128 plus 13, the number of SIGPIPE, which is the status the shell reports for that
    // signal.
    QCOMPARE(lines.at(1), QStringLiteral("status=141"));
}

// A file name the system allows but that is no UTF-8 reaches the file byte for byte.
void TestCliEndToEnd::nameThatIsNoUtf8Opens()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // "caf\xE9.lin": Latin-1, as an old system or a USB stick may have named it.
    const QString name = folder.path() + QStringLiteral("/caf") + QChar(ushort(0xDC00 + 0xE9)) + QStringLiteral(".lin");
    QVERIFY(writeProject(name));
    struct stat status {};
    QVERIFY(::stat(QByteArray(QFile::encodeName(folder.path()) + "/caf\xe9.lin").constData(), &status) == 0);
    SimUnderTest sim;
    QVERIFY(sim.start({}));
    QProcess shell;
    // The shell hands the raw byte over; QProcess would have to encode it as text.
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                         QStringLiteral("exec \"$0\" --port \"$1\" write \"$2/caf\"$'\\xe9'.lin --to ram"),
                                         QStringLiteral(PELMAR_CLI_PATH), sim.device(), folder.path()});
    // In the script, $'\\xe9' is bash quoting for the single byte 0xE9, placed between the quoted
    // folder part and .lin.
    QVERIFY(shell.waitForFinished(kCliLimitMs));
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    QVERIFY2(shell.exitCode() == 0, qPrintable(err));
    // The output shows that a write to RAM is verified without being asked.
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), QStringLiteral("written to ram, verified\n"));
    QVERIFY(sim.received().contains(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_SET")));
}

void TestCliEndToEnd::helpForEveryCommand_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("usage");

    QTest::newRow("program") << QStringList{"--help"} << "Usage: pelmar-cli [--port PATH]...";
    // Each command's usage line names the command after [OPTIONS].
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
    // Help goes to standard output with status 0, and standard error stays empty.
    QVERIFY(run.err.isEmpty());
}

// Runs the cases without a GUI application object. The moc include supplies the meta-object for
// the slots.
QTEST_GUILESS_MAIN(TestCliEndToEnd)
#include "tst_cli_e2e.moc"
