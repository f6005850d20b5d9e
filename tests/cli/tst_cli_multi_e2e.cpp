// pelmar-cli on several converters at once, against one pelmar-sim serving four.
#include "files/project_file.h"
#include "firmware/hex_loader.h"
#include "firmware/hex_text.h"
#include "sim/sim_configuration.h"
#include "support/cli_run.h"
#include "support/sim_sets.h"
#include "support/sim_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#ifndef PELMAR_CLI_PATH
#error "PELMAR_CLI_PATH must name the pelmar-cli executable"
#endif

namespace {

// Number of converters one pelmar-sim serves; the loops expect device k to answer with id
// kFirstDeviceId + k, so the four ids run 4711 to 4714.
constexpr int kConverters = 4;
constexpr quint32 kFirstDeviceId = 4711;
// Longest wait, in milliseconds, for the terminated live run to show three lines from each of its
// two converters.
constexpr int kStartMs = 15000;
// Limit in milliseconds for every runCli call (set in initTestCase) and for the live process to
// finish after terminate().
constexpr int kCliLimitMs = 90000;
// Pages of generated image data in the flash run; flashReachesEveryConverter expects exactly this
// many write-page requests per converter.
constexpr int kImagePages = 6;
// The version marker lies in the third page.
constexpr int kSmallImagePages = 3;
// Request names as they appear in the simulator's trace; fleet.received(device).count() counts
// these to see which pages and activations each converter got.
const QString kWritePage = QStringLiteral("QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_WRITE_PAGE");
const QString kActivate = QStringLiteral("QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_ACTIVATE");
// Port name that nothing serves; it always yields "no target" or "no port to probe", never a
// converter.
const QString kMissingPort = QStringLiteral("/dev/pelmar-no-such-port");

// pelmar-sim serving four converters, with its request trace; each trace line starts with the device path.
class Fleet : public SimProcess
{
public:
    // pelmar-sim options: --count gives four converters, --verbose turns on the request trace that
    // received() reads, and the three timing options set restart, EEPROM write and flash write
    // times in milliseconds.
    Fleet()
        : SimProcess({QStringLiteral("--count"), QString::number(kConverters), QStringLiteral("--verbose"),
                      QStringLiteral("--restart-ms"), QStringLiteral("300"), QStringLiteral("--eeprom-write-ms"),
                      QStringLiteral("100"), QStringLiteral("--flash-write-ms"), QStringLiteral("50")})
    {
    }

    // Passes kConverters to the base start, so the fleet is started with all four converters'
    // count.
    bool start() { return SimProcess::start({}, kConverters); }

    // Gives one "--port <device>" pair per converter in devices() order, so four devices give
    // eight arguments; mid(0, 4) therefore picks the first two converters and mid(0, 2 * n) the
    // first n.
    QStringList portArguments() const
    {
        QStringList args;
        for (const QString &device : devices())
            args << QStringLiteral("--port") << device;
        return args;
    }
};

// The lines of `text` that start with `prefix`.
QStringList linesStarting(const QString &text, const QString &prefix)
{
    // Lines keep their order in text; callers pass a prefix ending in ": " so "summary: ..." lines
    // and other devices' lines are left out.
    QStringList lines;
    // Empty parts are skipped, so a trailing newline or a blank line never counts as a line.
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(prefix))
            lines << line;
    }
    return lines;
}

// Builds Intel HEX text for a full image: bytes beyond the first pages stay 0xFF and the written
// bytes follow a fixed pattern, so each run sends the same data for the same page count.
QByteArray firmwareHex(int pages, const QByteArray &version)
{
    // Starts from an image of kFirmwareImageBytes all set to 0xFF; only the first pages *
    // kFirmwarePageBytes bytes are overwritten below.
    QByteArray image(kFirmwareImageBytes, char(0xFF));
    for (int i = 0; i < pages * kFirmwarePageBytes; ++i)
        image[i] = char(i * 13 + 5);
    // The marker ends with a NUL byte, so "PELMAR-FW 4.0.4" is read back as a terminated string;
    // the flash run then expects "firmware: PELMAR-FW 4.0.4".
    const QByteArray marker = "PELMAR-FW " + version + '\0';
    // Overwrites marker.size() bytes at offset 1024 without changing the image length.
    image.replace(1024, marker.size(), marker);
    return hexFromImage(image);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written; a short write gives false, and
    // QFile closes the file when it goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Runs pelmar-cli as a separate process against a live simulator fleet for each command, checking
// per-converter output, summaries, exit codes and which requests each simulated device received.
class TestCliMultiEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void flashReachesEveryConverter();
    void oneFailureNamesItsConverter_data();
    void oneFailureNamesItsConverter();
    void readIntoFolderGivesOneFilePerDevice();
    void liveFromEveryConverter();
    void allFindsEveryConverter();
    void onePortBehavesAsBefore();
    void refusedBeforeAnyConverter_data();
    void refusedBeforeAnyConverter();
    void missingNamedPortsFailAtOnce_data();
    void missingNamedPortsFailAtOnce();
    void jsonQuietAndLogPerConverter();
    void diffAsJsonPerConverter();

private:
    // Shared folder for files that several cases read or must find missing, such as none.hex,
    // existing.lin and multi.log.
    QTemporaryDir m_dir;
};

void TestCliMultiEndToEnd::initTestCase()
{
    // Switches QStandardPaths in this process to its test locations.
    QStandardPaths::setTestModeEnabled(true);
    // Clears any PELMAR_PORTS from the environment the tests were started in;
    // allFindsEveryConverter sets it on purpose through CliCall::environment instead.
    qunsetenv("PELMAR_PORTS");
    QVERIFY(m_dir.isValid());
    // Static default, so every later runCli call in all cases gets this limit unless a call sets
    // its own.
    CliCall::defaultLimitMs = kCliLimitMs;
}

void TestCliMultiEndToEnd::flashReachesEveryConverter()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The hex file and the backups both land in this folder because the run's working directory is
    // folder.path().
    const QString hex = folder.filePath(QStringLiteral("update.hex"));
    QVERIFY(writeFile(hex, firmwareHex(kImagePages, "4.0.4")));
    Fleet fleet;
    QVERIFY(fleet.start());

    // Flash across all four --port pairs at once, run from the folder so backup paths start with
    // folder.path().
    const CliRun run = runCli(fleet.portArguments() + QStringList{QStringLiteral("flash"), hex}, folder.path());
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    for (int k = 0; k < kConverters; ++k) {
        const QString device = fleet.devices().at(k);
        const quint32 id = kFirstDeviceId + quint32(k);
        // Each converter's own results, prefixed by its port, and its summary.
        const QStringList lines = linesStarting(run.out, device + QStringLiteral(": "));
        // Two lines per converter, the backup and the firmware line; the summary line starts with
        // "summary: " and is not among them.
        QCOMPARE(lines.size(), 2);
        // The backup name only has to start with "<folder>/<id>_"; what follows the underscore is
        // not checked.
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("%1: backup: %2/%3_").arg(device, folder.path()).arg(id)),
                 qPrintable(lines.at(0)));
        QCOMPARE(lines.at(1), QStringLiteral("%1: firmware: PELMAR-FW 4.0.4").arg(device));
        // The device path is escaped because it may hold regex characters; MultilineOption lets ^
        // and $ match one summary line, such as "summary: <device>: device 4711: ok (3.4 s)".
        QVERIFY2(run.out.contains(QRegularExpression(
                     QStringLiteral("^summary: %1: device %2: ok \\(\\d+\\.\\d s\\)$")
                         .arg(QRegularExpression::escape(device)).arg(id),
                     QRegularExpression::MultilineOption)),
                 qPrintable(run.out));
        // Every page went to every converter, and each activated its image.
        const QStringList received = fleet.received(device);
        // Exactly kImagePages pages, neither missing nor repeated, reached each converter.
        QCOMPARE(received.count(kWritePage), kImagePages);
        // At least one activation request is enough, so a repeated activation still passes.
        QVERIFY(received.count(kActivate) >= 1);
        // Progress goes out prefixed by the port (empty pages cost no step, so a small image may give one line).
        QVERIFY(!linesStarting(run.err, device + QStringLiteral(": flash: ")).isEmpty());
    }
}

void TestCliMultiEndToEnd::oneFailureNamesItsConverter_data()
{
    // Each row drives one run over all four converters, with converter 3 (index 2) told by a
    // control line to refuse, and optionally a fifth, unanswered port.
    QTest::addColumn<QString>("command");  // "flash" or "write"
    // Control text sent to the simulator as "@3 <control>"; an empty value sends nothing, so
    // converter 3 behaves like the others.
    QTest::addColumn<QString>("control");  // to converter 3 alone
    QTest::addColumn<bool>("missingPort"); // a fifth port where nothing answers
    QTest::addColumn<int>("exitCode");
    // Empty failure means converter 3 is expected to succeed and report ok.
    QTest::addColumn<QString>("failure");  // converter 3's summary ends with it

    // The row's values are taken as given: "fail 19 4" sent to converter 3 while flashing is
    // expected to end the run with 6 and this summary text.
    QTest::newRow("activation refused") << "flash" << "fail 19 4" << false << 6
                                        << "the target refused the new firmware (activation failed); "
                                           "it still runs its old firmware";
    // Same exit code 6 for a write whose store step converter 3 refuses with result 2.
    QTest::newRow("store refused") << "write" << "fail 14 2" << false << 6
                                   << "write int not completed: the target refused CALIB_FLUID_DATA_TO_FLASH (result 2)";
    // A transfer cut short outranks a port where nothing answered.
    QTest::newRow("refused and no target") << "write" << "fail 14 2" << true << 6
                                           << "write int not completed: the target refused CALIB_FLUID_DATA_TO_FLASH (result 2)";
    // With no refusal, only the missing port fails, and the run ends with 3 rather than 6.
    QTest::newRow("no target") << "write" << "" << true << 3 << "";
}

void TestCliMultiEndToEnd::oneFailureNamesItsConverter()
{
    QFETCH(QString, command);
    QFETCH(QString, control);
    QFETCH(bool, missingPort);
    QFETCH(int, exitCode);
    QFETCH(QString, failure);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // flash needs a HEX image and write a project file, so the command picks the file type and
    // name.
    const QString file = command == QLatin1String("flash") ? folder.filePath(QStringLiteral("update.hex"))
                                                           : folder.filePath(QStringLiteral("project.lin"));
    if (command == QLatin1String("flash"))
        QVERIFY(writeFile(file, firmwareHex(kSmallImagePages, "5.0")));
    else
        QVERIFY(saveProjectFile(toTargetSet(freshSimConfiguration()), file).ok);
    Fleet fleet;
    QVERIFY(fleet.start());
    if (!control.isEmpty())
        QCOMPARE(fleet.command(QStringLiteral("@3 ") + control), QStringLiteral("@3 ok"));
    QStringList args = fleet.portArguments();
    if (missingPort)
        args << QStringLiteral("--port") << kMissingPort << QStringLiteral("--timeout") << QStringLiteral("3");
    const CliRun run = runCli(args + QStringList{command, file}, folder.path());

    // The exit code is compared first, so a wrong code is reported before the per-converter
    // checks.
    QCOMPARE(run.exitCode, exitCode);
    QStringList failed;
    for (int k = 0; k < kConverters; ++k) {
        const QString device = fleet.devices().at(k);
        // value(0) gives an empty string when no summary line exists, so a missing summary fails
        // the compare or startsWith below.
        const QString summary = linesStarting(run.out, QStringLiteral("summary: %1: ").arg(device)).value(0);
        if (k == 2 && !failure.isEmpty()) {
            // The text inside the parentheses is copied from the summary itself, so the timing is
            // ignored and only the rest must match, e.g. "summary: <device>: device 4713: status 6
            // (2.1 s): <failure>".
            QCOMPARE(summary, QStringLiteral("summary: %1: device %2: status 6 (").arg(device).arg(kFirstDeviceId + 2)
                                  + summary.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0)
                                  + QStringLiteral("): ") + failure);
            // On standard error the failure comes with the device path and then "pelmar-cli: ", so
            // it can be told apart from the other converters' output.
            QVERIFY2(run.err.contains(QStringLiteral("%1: pelmar-cli: %2").arg(device, failure)), qPrintable(run.err));
            // Failed converters are collected in loop order, converter 3 before the missing port,
            // matching the order of the final line.
            failed << QStringLiteral("%1 (status 6)").arg(device);
        } else {
            // Every converter other than index 2, and index 2 too when failure is empty, must
            // report ok with its own id.
            QVERIFY2(summary.startsWith(QStringLiteral("summary: %1: device %2: ok (").arg(device).arg(kFirstDeviceId + quint32(k))),
                     qPrintable(run.out));
        }
        // The others went through whatever converter 3 did.
        if (command == QLatin1String("flash") && k != 2)
            QCOMPARE(fleet.received(device).count(kWritePage), kSmallImagePages);
    }
    // The missing port has no device id, so its summary says "no target" with status 3.
    if (missingPort) {
        QVERIFY2(run.out.contains(QStringLiteral("summary: %1: no target: status 3 (").arg(kMissingPort)), qPrintable(run.out));
        failed << QStringLiteral("%1 (status 3)").arg(kMissingPort);
    }
    // The last line of standard error counts and lists the failed ones, e.g. for "refused and no
    // target": "pelmar-cli: 2 of 5 converters failed: <device 3> (status 6),
    // /dev/pelmar-no-such-port (status 3)".
    QVERIFY2(run.err.endsWith(QStringLiteral("pelmar-cli: %1 of %2 converters failed: %3\n")
                                  .arg(failed.size()).arg(kConverters + (missingPort ? 1 : 0)).arg(failed.join(QStringLiteral(", ")))),
             qPrintable(run.err));
}

void TestCliMultiEndToEnd::readIntoFolderGivesOneFilePerDevice()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Fleet fleet;
    QVERIFY(fleet.start());
    // With several ports, -o names a folder, and each converter's project is written there.
    const CliRun run = runCli(fleet.portArguments() + QStringList{QStringLiteral("read"), QStringLiteral("-o"), folder.path()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    QStringList expected;
    for (int k = 0; k < kConverters; ++k) {
        // Files are named after device ids, 4711.lin to 4714.lin.
        const QString name = QStringLiteral("%1.lin").arg(kFirstDeviceId + quint32(k));
        expected << name;
        const QString path = QDir(folder.path()).absoluteFilePath(name);
        // Standard output names each written file by its absolute path, prefixed by its port.
        QVERIFY2(run.out.contains(QStringLiteral("%1: %2\n").arg(fleet.devices().at(k), path)), qPrintable(run.out));
        TargetSet project;
        // Each file must load again as a project, not just exist.
        QVERIFY(loadProjectFile(project, path).ok);
        // One configuration read per converter, so the read was not repeated.
        QCOMPARE(fleet.received(fleet.devices().at(k)).count(QStringLiteral("QV__PC_LINK__MSG__CMD__CALIB_CONFIG_GET")), 1);
    }
    // Sorting by name puts 4711 to 4714 in loop order, and the compare also proves no other file
    // was written into the folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files, QDir::Name), expected);
}

void TestCliMultiEndToEnd::liveFromEveryConverter()
{
    Fleet fleet;
    QVERIFY(fleet.start());
    // The first four arguments are two --port pairs, so only converters 1 and 2 take part.
    const QStringList ports = fleet.portArguments().mid(0, 4); // two converters
    const CliRun run = runCli(ports + QStringList{QStringLiteral("live"), QStringLiteral("--count"), QStringLiteral("3"),
                                                  QStringLiteral("--interval"), QStringLiteral("50")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    for (int k = 0; k < 2; ++k) {
        const QStringList lines = linesStarting(run.out, fleet.devices().at(k) + QStringLiteral(": "));
        // Four lines per converter, as the trailing note says, and the simulator got three
        // live-data requests each.
        QCOMPARE(lines.size(), 4); // the header and three polls
        QCOMPARE(fleet.received(fleet.devices().at(k)).count(QStringLiteral("QV__PC_LINK__MSG__CMD__GET_LIVE_DATA")), 3);
    }
    QCOMPARE(linesStarting(run.out, QStringLiteral("summary: ")).size(), 2);
    // Each converter's own header: the unit of its analog outputs is its build's.
    for (int k = 0; k < 2; ++k)
        QVERIFY2(run.out.contains(fleet.devices().at(k) + QStringLiteral(": time_utc,frequency_hz,")), qPrintable(run.out));

    // Without --count a termination ends every converter's polling, and the run, with status 0.
    QProcess cli;
    // Started directly with QProcess instead of runCli, so the run can be terminated while it is
    // still polling.
    cli.start(QStringLiteral(PELMAR_CLI_PATH), ports + QStringList{QStringLiteral("live"), QStringLiteral("--interval"),
                                                                   QStringLiteral("50")});
    QByteArray out;
    // readAllStandardOutput drains the buffer, so bytes are kept in out across calls; three lines
    // per converter means the header and two polls have come.
    const auto polled = [&] {
        out += cli.readAllStandardOutput();
        const QString text = QString::fromUtf8(out);
        return linesStarting(text, fleet.devices().at(0) + QStringLiteral(": ")).size() >= 3
            && linesStarting(text, fleet.devices().at(1) + QStringLiteral(": ")).size() >= 3;
    };
    // QTRY_VERIFY_WITH_TIMEOUT runs the event loop between tries, which lets QProcess take in the
    // output it reads.
    QTRY_VERIFY_WITH_TIMEOUT(polled(), kStartMs);
    // Termination ends an unbounded live run; the checks below expect a normal exit with status 0
    // and both summaries.
    cli.terminate();
    QVERIFY(cli.waitForFinished(kCliLimitMs));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    // Output written after the last poll, including the summaries, is still buffered and is read
    // here.
    out += cli.readAllStandardOutput();
    QCOMPARE(linesStarting(QString::fromUtf8(out), QStringLiteral("summary: ")).size(), 2);
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("summary: ")))
            QCOMPARE(line.count(QLatin1Char(',')), 14); // the time and 14 values
    }
}

void TestCliMultiEndToEnd::allFindsEveryConverter()
{
    Fleet fleet;
    QVERIFY(fleet.start());
    // Carries extra environment for the runs; the same object is reused below with PELMAR_PORTS
    // changed.
    CliCall withPorts;
    // A port without a converter is no converter's, not a failure.
    withPorts.environment.insert(QStringLiteral("PELMAR_PORTS"), (fleet.devices() + QStringList{kMissingPort}).join(QLatin1Char(':')));
    const CliRun run = runCli({QStringLiteral("--all"), QStringLiteral("--timeout"), QStringLiteral("2"),
                               QStringLiteral("detect")},
                              withPorts);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList summaries = linesStarting(run.out, QStringLiteral("summary: "));
    QCOMPARE(summaries.size(), kConverters);
    for (int k = 0; k < kConverters; ++k)
        QVERIFY2(run.out.contains(QStringLiteral("%1: id: %2\n").arg(fleet.devices().at(k)).arg(kFirstDeviceId + quint32(k))),
                 qPrintable(run.out));
    // The port with no converter appears nowhere, neither as a failure nor in any summary.
    QVERIFY2(!run.err.contains(kMissingPort) && !run.out.contains(kMissingPort), qPrintable(run.err));

    // A file refused before any search is the file's failure, not "no target".
    const CliRun badFile = runCli({QStringLiteral("--all"), QStringLiteral("--timeout"), QStringLiteral("1"),
                                   QStringLiteral("flash"), m_dir.filePath(QStringLiteral("none.hex"))},
                                  withPorts);
    QCOMPARE(badFile.exitCode, 4);
    QVERIFY(fleet.received(fleet.devices().at(0)).count(kWritePage) == 0);

    // Nothing anywhere: no target.
    withPorts.environment.insert(QStringLiteral("PELMAR_PORTS"), kMissingPort);
    const CliRun none = runCli({QStringLiteral("--all"), QStringLiteral("--timeout"), QStringLiteral("1"),
                                QStringLiteral("detect")},
                               withPorts);
    // Exit code 3, nothing on standard output, and an error naming the 1 s given by --timeout.
    QCOMPARE(none.exitCode, 3);
    QVERIFY(none.out.isEmpty());
    QVERIFY2(none.err.startsWith(QStringLiteral("pelmar-cli: no target found within 1 s on ")), qPrintable(none.err));
}

void TestCliMultiEndToEnd::onePortBehavesAsBefore()
{
    Fleet fleet;
    QVERIFY(fleet.start());
    // Converter 2, so the expected id is kFirstDeviceId + 1, that is 4712.
    const QString device = fleet.devices().at(1);
    const CliRun run = runCli({QStringLiteral("--port"), device, QStringLiteral("detect")});
    QCOMPARE(run.exitCode, 0);
    // One port gives the one-converter output exactly: no port prefix on lines and no summary
    // line.
    QCOMPARE(run.out, QStringLiteral("id: 4712\nport: %1\nfirmware: PELMAR-SIM 1.0.0\nhardware: 3\n").arg(device));
    QCOMPARE(run.err, QStringLiteral("looking for a target ...\ntarget 4712 on %1\n").arg(device));
    // The same port twice is one converter.
    const CliRun twice = runCli({QStringLiteral("--port"), device, QStringLiteral("--port"), device, QStringLiteral("detect")});
    QCOMPARE(twice.exitCode, 0);
    QCOMPARE(linesStarting(twice.out, QStringLiteral("summary: ")).size(), 1);
}

void TestCliMultiEndToEnd::refusedBeforeAnyConverter_data()
{
    // %1 and %2 stand in the strings literally and are replaced with fill() in
    // refusedBeforeAnyConverter, not with QString::arg.
    QTest::addColumn<QStringList>("args"); // after two --port; %1 a file, %2 a folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // %1, %2 as above

    // Every row is refused before any converter is contacted; the expected exit code and message
    // are taken as given per row.
    QTest::newRow("simulate") << QStringList{"--simulate", "detect"} << 2
                              << "pelmar-cli: --simulate starts one converter; it cannot be used with several --port or --all";
    QTest::newRow("read into a file") << QStringList{"read", "-o", "%1"} << 2
                                      << "pelmar-cli: with several converters read -o names a folder, not the file %1";
    // The folder m_dir/none does not exist, giving exit code 4 rather than 2.
    QTest::newRow("read into no folder") << QStringList{"read", "-o", "%2/none"} << 4 << "pelmar-cli: %2/none: no such folder";
    QTest::newRow("read to standard output") << QStringList{"read", "-o", "-"} << 2
                                             << "pelmar-cli: with several converters read -o - would mix their projects "
                                                "on standard output; -o names a folder";
    QTest::newRow("read as JSON to standard output") << QStringList{"--format=json", "read", "-o", "-"} << 2
                                                     << "pelmar-cli: read --format json already writes to standard output";
}

void TestCliMultiEndToEnd::refusedBeforeAnyConverter()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // The file exists, so the "read into a file" row names a real file rather than a missing path.
    const QString file = m_dir.filePath(QStringLiteral("existing.lin"));
    QVERIFY(writeFile(file, "x"));
    // Plain text replacement, so a path holding '%' or digits is not treated as a further
    // placeholder.
    const auto fill = [&](QString text) {
        return text.replace(QLatin1String("%1"), file).replace(QLatin1String("%2"), m_dir.path());
    };
    for (QString &arg : args)
        arg = fill(arg);
    message = fill(message);
    Fleet fleet;
    QVERIFY(fleet.start());
    // Two converters, so the multi-converter rules apply.
    const CliRun run = runCli(fleet.portArguments().mid(0, 4) + args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
    // Nothing on standard output and no request at converter 1: the refusal happened before any
    // converter was reached.
    QVERIFY(run.out.isEmpty());
    QVERIFY(fleet.received(fleet.devices().at(0)).isEmpty());
}

void TestCliMultiEndToEnd::missingNamedPortsFailAtOnce_data()
{
    // Number of live converters given before the two bad ports; 0 checks that the bad ports alone
    // end the run quickly.
    QTest::addColumn<int>("converters"); // live converters beside the two ports that cannot be serial ports

    QTest::newRow("beside two converters") << 2;
    QTest::newRow("none but them") << 0;
}

void TestCliMultiEndToEnd::missingNamedPortsFailAtOnce()
{
    QFETCH(int, converters);

    // gone is never created and plain is a regular file, so neither can be opened as a serial
    // port.
    const QString gone = m_dir.filePath(QStringLiteral("ttyGone"));
    const QString plain = m_dir.filePath(QStringLiteral("plain.txt"));
    QVERIFY(writeFile(plain, "not a port"));
    // Expected reason text per bad port; QHash order is not fixed, so each port is checked on its
    // own.
    const QHash<QString, QString> reasons{{gone, QStringLiteral("Cannot open %1: no such device.").arg(gone)},
                                          {plain, QStringLiteral("Cannot open %1: it is a regular file").arg(plain)}};
    Fleet fleet;
    QVERIFY(fleet.start());
    const QStringList args = fleet.portArguments().mid(0, 2 * converters)
        + QStringList{QStringLiteral("--port"), gone, QStringLiteral("--port"), plain, QStringLiteral("detect")};
    QElapsedTimer clock;
    clock.start();
    const CliRun run = runCli(args);
    // With no live converter the whole run must end within 3 s, well before a search timeout
    // would.
    if (converters == 0)
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    // Exit code 3 with or without the live converters beside the bad ports.
    QCOMPARE(run.exitCode, 3);

    for (auto it = reasons.begin(); it != reasons.end(); ++it) {
        const QString port = it.key();
        // Two lines on standard error per bad port, both prefixed by the port: the failure, then
        // the reason indented by two spaces.
        QVERIFY2(run.err.contains(QStringLiteral("%1: pelmar-cli: no target found: no port to probe\n%1:   %2")
                                      .arg(port, it.value())),
                 qPrintable(run.err));
        const QString summary = linesStarting(run.out, QStringLiteral("summary: %1: ").arg(port)).value(0);
        QVERIFY2(summary.startsWith(QStringLiteral("summary: %1: no target: status 3 (").arg(port)), qPrintable(run.out));
        QVERIFY2(summary.contains(QStringLiteral("): no target found: no port to probe; ") + it.value()), qPrintable(summary));
        // At once, not after the search's timeout.
        const double seconds = summary.section(QLatin1Char('('), 1).section(QLatin1Char(' '), 0, 0).toDouble();
        QVERIFY2(seconds < 3.0, qPrintable(summary));
    }
    // The others ran as if alone.
    for (int k = 0; k < converters; ++k) {
        const QString device = fleet.devices().at(k);
        // Each live converter still reports its id and an ok summary, as if the bad ports were
        // absent.
        QVERIFY2(run.out.contains(QStringLiteral("%1: id: %2\n").arg(device).arg(kFirstDeviceId + quint32(k))), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("summary: %1: device %2: ok (").arg(device).arg(kFirstDeviceId + quint32(k))),
                 qPrintable(run.out));
    }
    // Bad ports are listed in the order given on the command line, gone before plain, out of
    // converters + 2 ports.
    QVERIFY2(run.err.endsWith(QStringLiteral("pelmar-cli: 2 of %1 converters failed: %2 (status 3), %3 (status 3)\n")
                                  .arg(converters + 2).arg(gone, plain)),
             qPrintable(run.err));
}

void TestCliMultiEndToEnd::jsonQuietAndLogPerConverter()
{
    Fleet fleet;
    QVERIFY(fleet.start());
    const QStringList two = fleet.portArguments().mid(0, 4);
    const QString log = m_dir.filePath(QStringLiteral("multi.log"));
    // The log is removed first, so everything checked below comes from this run.
    QFile::remove(log);
    // Parses one JSON object per line; any line that is not an object gives an empty vector, so
    // the size checks that follow fail.
    const auto jsonLines = [](const QString &out) {
        QVector<QJsonObject> objects;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
            if (error.error != QJsonParseError::NoError || !document.isObject()) {
                qWarning("not one JSON object: %s", qPrintable(line));
                return QVector<QJsonObject>{};
            }
            objects << document.object();
        }
        return objects;
    };

    // detect: one summary object a converter, the one-converter object as its result; quiet leaves no progress.
    const CliRun detect = runCli(QStringList{QStringLiteral("-q"), QStringLiteral("--log"), log, QStringLiteral("--format"),
                                  QStringLiteral("json")}
                                 + two + QStringList{QStringLiteral("--port"), kMissingPort, QStringLiteral("detect")});
    // The missing port makes the run end with 3 even though both converters succeed.
    QCOMPARE(detect.exitCode, 3);
    QVector<QJsonObject> objects = jsonLines(detect.out);
    // Three objects in port order: the two converters, then the missing port.
    QCOMPARE(objects.size(), 3);
    for (int k = 0; k < 2; ++k) {
        const QJsonObject &summary = objects.at(k);
        const qint64 id = kFirstDeviceId + k;
        QCOMPARE(summary.value(QStringLiteral("port")).toString(), fleet.devices().at(k));
        // The device id is compared through toVariant().toLongLong(), so an id stored as a double
        // in JSON still compares as an integer.
        QCOMPARE(summary.value(QStringLiteral("device")).toVariant().toLongLong(), id);
        QCOMPARE(summary.value(QStringLiteral("status")).toInt(-1), 0);
        QVERIFY(!summary.contains(QStringLiteral("failure")));
        const QJsonObject result = summary.value(QStringLiteral("result")).toObject();
        QCOMPARE(result.value(QStringLiteral("id")).toVariant().toLongLong(), id);
        QCOMPARE(result.value(QStringLiteral("port")).toString(), fleet.devices().at(k));
        QCOMPARE(result.value(QStringLiteral("firmware")).toString(), QStringLiteral("PELMAR-SIM 1.0.0"));
    }
    const QJsonObject missing = objects.at(2);
    QCOMPARE(missing.value(QStringLiteral("port")).toString(), kMissingPort);
    // The missing port has a null device, status 3, no result, and its failure text joins the
    // search failure with the open error.
    QVERIFY(missing.value(QStringLiteral("device")).isNull());
    QCOMPARE(missing.value(QStringLiteral("status")).toInt(-1), 3);
    QVERIFY(!missing.contains(QStringLiteral("result")));
    QCOMPARE(missing.value(QStringLiteral("failure")).toString(),
             QStringLiteral("no target found: no port to probe; Cannot open %1: no such device. Check the port name "
                            "and the cable.").arg(kMissingPort));
    // With -q standard error holds only the missing port's two lines and the final count: no
    // progress and no search messages.
    QCOMPARE(detect.err, QStringLiteral("%1: pelmar-cli: no target found: no port to probe\n"
                                        "%1:   Cannot open %1: no such device. Check the port name and the cable.\n"
                                        "pelmar-cli: 1 of 3 converters failed: %1 (status 3)\n")
                             .arg(kMissingPort));
    // The log: each converter's outcome and the run's.
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(logFile.readAll());
    for (int k = 0; k < 2; ++k)
        QVERIFY2(logText.contains(QStringLiteral("detect on %1 succeeded (status 0)").arg(fleet.devices().at(k))), qPrintable(logText));
    QVERIFY2(logText.contains(QStringLiteral("detect on %1 failed (status 3): no target found: no port to probe")
                                  .arg(kMissingPort)), qPrintable(logText));
    // The run's log line starts with status 3 and then lists the summaries, beginning with
    // converter 1's ok.
    QVERIFY2(logText.contains(QStringLiteral("detect on 3 ports failed (status 3): %1: device %2: ok (")
                                  .arg(fleet.devices().at(0)).arg(kFirstDeviceId)), qPrintable(logText));

    // read without -o: the records in each converter's result, and no file.
    QTemporaryDir here;
    QVERIFY(here.isValid());
    // Runs in an empty folder, so a file written by mistake would show in the entryList check
    // below.
    const CliRun read = runCli(QStringList{QStringLiteral("--format=json")} + two + QStringList{QStringLiteral("read")}, here.path());
    QVERIFY2(read.exitCode == 0, qPrintable(read.err));
    objects = jsonLines(read.out);
    QCOMPARE(objects.size(), 2);
    for (int k = 0; k < 2; ++k) {
        const QJsonObject result = objects.at(k).value(QStringLiteral("result")).toObject();
        QCOMPARE(result.value(QStringLiteral("device")).toObject().value(QStringLiteral("id")).toVariant().toLongLong(),
                 qint64(kFirstDeviceId + k));
        QVERIFY(result.value(QStringLiteral("calibConfig")).isObject());
        // Each result carries the project's records: the device with its id, the configuration
        // object and five tables.
        QCOMPARE(result.value(QStringLiteral("calibTables")).toArray().size(), 5);
        QVERIFY(!result.contains(QStringLiteral("file")));
    }
    // No file was written when -o was not given.
    QVERIFY(QDir(here.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());

    // live: the polls as they come, each naming its port, then the summaries.
    const CliRun live = runCli(QStringList{QStringLiteral("--format"), QStringLiteral("json")} + two
                               + QStringList{QStringLiteral("live"), QStringLiteral("--count=2"), QStringLiteral("--interval=50")});
    QVERIFY2(live.exitCode == 0, qPrintable(live.err));
    objects = jsonLines(live.out);
    // Six lines: two polls from each of the two converters, then two summaries.
    QCOMPARE(objects.size(), 6);
    QHash<QString, int> polls;
    // The first four objects are polls, which carry no status; the order between the two ports is
    // not assumed, only counted per port.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(!objects.at(i).contains(QStringLiteral("status")));
        QVERIFY(QDateTime::fromString(objects.at(i).value(QStringLiteral("time_utc")).toString(), Qt::ISODateWithMs).isValid());
        QVERIFY(objects.at(i).value(QStringLiteral("frequency_hz")).isDouble());
        ++polls[objects.at(i).value(QStringLiteral("port")).toString()];
    }
    for (int k = 0; k < 2; ++k) {
        QCOMPARE(polls.value(fleet.devices().at(k)), 2);
        QCOMPARE(fleet.received(fleet.devices().at(k)).count(QStringLiteral("QV__PC_LINK__MSG__CMD__GET_LIVE_DATA")), 2);
        // The summaries follow the polls in port order, each with status 0.
        QCOMPARE(objects.at(4 + k).value(QStringLiteral("status")).toInt(-1), 0);
    }
}

void TestCliMultiEndToEnd::diffAsJsonPerConverter()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    TargetSet set = toTargetSet(freshSimConfiguration());
    // Changes exactly one field, so the converter holding its own configuration differs in alpha
    // alone.
    set.calibConfig.alpha = 0.375f;
    const QString project = folder.filePath(QStringLiteral("changed.lin"));
    QVERIFY(saveProjectFile(set, project).ok);
    Fleet fleet;
    QVERIFY(fleet.start());
    // The first converter holds the project in RAM, the second keeps its own.
    const CliRun write = runCli({QStringLiteral("--port"), fleet.devices().at(0), QStringLiteral("write"), project,
                                 QStringLiteral("--to=ram")});
    QVERIFY2(write.exitCode == 0, qPrintable(write.err));

    const CliRun run = runCli(QStringList{QStringLiteral("--format=json")} + fleet.portArguments().mid(0, 4)
                              + QStringList{QStringLiteral("diff"), project});
    // Exit code 1 because one converter differs from the project.
    QCOMPARE(run.exitCode, 1);
    QHash<QString, QJsonObject> summaries;
    for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonObject summary = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
        // Summaries are keyed by port, so the order of the two JSON lines does not matter.
        summaries.insert(summary.value(QStringLiteral("port")).toString(), summary);
    }
    QCOMPARE(summaries.size(), 2);
    const QJsonObject holds = summaries.value(fleet.devices().at(0));
    QCOMPARE(holds.value(QStringLiteral("status")).toInt(-1), 0);
    // Converter 1 holds the written values, so it reports no difference and status 0.
    QCOMPARE(holds.value(QStringLiteral("result")).toObject().value(QStringLiteral("differs")), QJsonValue(false));
    const QJsonObject differs = summaries.value(fleet.devices().at(1));
    QCOMPARE(differs.value(QStringLiteral("status")).toInt(-1), 1);
    // Converter 2 kept its own configuration; its failure text names the project file and the
    // number of differing fields.
    QCOMPARE(differs.value(QStringLiteral("failure")).toString(), QStringLiteral("1 field(s) differ from changed.lin"));
    const QJsonObject result = differs.value(QStringLiteral("result")).toObject();
    QCOMPARE(result.value(QStringLiteral("device")).toObject().value(QStringLiteral("id")).toVariant().toLongLong(),
             qint64(kFirstDeviceId + 1));
    QCOMPARE(result.value(QStringLiteral("differs")), QJsonValue(true));
    const QJsonArray differences = result.value(QStringLiteral("differences")).toArray();
    QCOMPARE(differences.size(), 1);
    QCOMPARE(differences.at(0).toObject().value(QStringLiteral("field")).toString(), QStringLiteral("alpha"));
    // The project's value is given as the string "0.375", not as a JSON number.
    QCOMPARE(differences.at(0).toObject().value(QStringLiteral("project")).toString(), QStringLiteral("0.375"));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so the process has an event loop for QProcess and
// QTRY_ but no GUI.
QTEST_GUILESS_MAIN(TestCliMultiEndToEnd)
#include "tst_cli_multi_e2e.moc"
