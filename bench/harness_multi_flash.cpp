/*
 * Benchmarks pelmar-cli flashing against a pelmar-sim process that simulates four converters.
 * measure writes the image into a temporary folder, starts the simulator and reads its device
 * paths, then in each run flashes one converter and then all four. flash samples the cli's peak
 * memory and drains the simulator's trace, and pagesTo counts the write-page lines per device.
 * Medians become Figure rows with their limits.
 */
#include "harness_multi_flash.h"

#include "harness_probes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int kConverters = 4;
// Used both as the simulator's start-up wait and as its shutdown wait.
constexpr int kStartMs = 10000;
constexpr int kFlashLimitMs = 600000;
constexpr int kSampleMs = 50;
// This factor and the memory limit are only printed in the limit column; nothing here compares
// against them.
constexpr double kTimeLimitFactor = 1.3;
constexpr double kMemoryLimitMiB = 5.0;
constexpr double kKiBPerMiB = 1024.0;
const QString kWritePage = QStringLiteral(" rx QV__PC_LINK__MSG__CMD__FIRMWARE_UPDATE_WRITE_PAGE");

// Peak resident size of `pid` so far (VmHWM) in KiB, -1 when unreadable.
qint64 peakResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// ok only on a normal exit with code 0; peakKiB stays -1 when no sample could be read.
struct Run {
    bool ok = false;
    qint64 elapsedMs = 0;
    qint64 peakKiB = -1;
    QString error;
};

// pelmar-cli flash on `ports`, in `folder`; `simulator`'s trace is drained meanwhile so it never
// blocks on a full pipe.
Run flash(const QString &binDir, const QStringList &ports, const QString &hexPath, const QString &folder,
          QProcess &simulator, QString &trace, const bool &interrupted)
{
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child gets the harness's environment minus PELMAR_PORTS, and it gets its ports only
    // through the --port arguments built below.
    environment.remove(QStringLiteral("PELMAR_PORTS"));
    cli.setProcessEnvironment(environment);
    cli.setWorkingDirectory(folder);
    QStringList args;
    for (const QString &port : ports)
        args << QStringLiteral("--port") << port;
    cli.setProgram(binDir + QStringLiteral("/pelmar-cli"));
    // For example "--port A --port B flash image.hex".
    cli.setArguments(args + QStringList{QStringLiteral("flash"), hexPath});
    Run run;
    QElapsedTimer clock;
    clock.start();
    cli.start();
    QEventLoop loop;
    QTimer slice;
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The timer repeats, so each loop.exec returns after about 50 ms. That sets the memory
    // sampling rate and keeps events processed in between.
    slice.start(kSampleMs);
    while (cli.state() != QProcess::NotRunning && clock.elapsed() < kFlashLimitMs && !interrupted) {
        // A read of 0 or -1 from a finished or unreadable process keeps the previous sample. VmHWM
        // only grows, so the last good read is the peak.
        const qint64 peak = peakResidentKiB(cli.processId());
        if (peak > 0)
            run.peakKiB = peak;
        loop.exec();
        // Draining the simulator's stderr on every slice keeps its pipe from filling during a long
        // flash.
        trace += QString::fromLocal8Bit(simulator.readAllStandardError());
    }
    run.elapsedMs = clock.elapsed();
    // The cli is still running after the 600 s limit or an interrupt: it is killed and reported
    // without an exit status.
    if (cli.state() != QProcess::NotRunning) {
        cli.kill();
        cli.waitForFinished();
        run.error = QStringLiteral("did not end");
        return run;
    }
    // A final drain after the exit catches trace lines written at the very end.
    trace += QString::fromLocal8Bit(simulator.readAllStandardError());
    run.ok = cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
    if (!run.ok)
        run.error = QStringLiteral("status %1: %2").arg(cli.exitCode()).arg(QString::fromLocal8Bit(cli.readAllStandardError()).trimmed().section(QLatin1Char('\n'), -1));
    return run;
}

int pagesTo(const QString &trace, const QString &device)
{
    int pages = 0;
    for (const QString &line : trace.split(QLatin1Char('\n'))) {
        // A line counts when it starts with the device path and a blank and holds the marker, for
        // example "<device> rx ...WRITE_PAGE".
        if (line.startsWith(device + QLatin1Char(' ')) && line.contains(kWritePage))
            ++pages;
    }
    return pages;
}

QString ms(double value)
{
    // For example, 1234.6 gives "1235 ms".
    return QStringLiteral("%1 ms").arg(qRound64(value));
}

QString mib(double kib)
{
    // For example, 5120 KiB gives "5.0 MiB".
    return QStringLiteral("%1 MiB").arg(kib / kKiBPerMiB, 0, 'f', 1);
}

} // namespace

QVector<HarnessMultiFlash::Figure> HarnessMultiFlash::measure(const QString &binDir, const QByteArray &hex, int runs,
                                                              const bool &interrupted)
{
    const QString what = QStringLiteral("Firmware update, 100 KiB image, 4 converters at once (pelmar-cli)");
    QTemporaryDir root;
    const QString hexPath = root.filePath(QStringLiteral("image.hex"));
    QFile hexFile(hexPath);
    // Any setup failure returns a single row marked "failed" with its reason in the note.
    if (!root.isValid() || !hexFile.open(QIODevice::WriteOnly) || hexFile.write(hex) != hex.size())
        return {{what, QStringLiteral("failed"), QString(), QStringLiteral("cannot write the image")}};
    hexFile.close();

    QProcess simulator;
    simulator.start(binDir + QStringLiteral("/pelmar-sim"),
                    {QStringLiteral("--count"), QString::number(kConverters), QStringLiteral("--verbose")});
    QStringList devices;
    QElapsedTimer started;
    started.start();
    // Collects one device path per stdout line, within kStartMs in all, and stops reading at four
    // paths.
    while (devices.size() < kConverters && started.elapsed() < kStartMs && simulator.waitForReadyRead(kStartMs)) {
        while (simulator.canReadLine() && devices.size() < kConverters)
            devices << QString::fromLocal8Bit(simulator.readLine()).trimmed();
    }
    if (devices.size() < kConverters)
        return {{what, QStringLiteral("failed"), QString(), QStringLiteral("pelmar-sim --count 4 gave no device paths")}};

    QVector<double> oneMs, fourMs, onePeak, fourPeak;
    int pagesOne = -1;
    QVector<int> pagesFour(kConverters, -1);
    QString failure;
    // Each iteration flashes one converter and then four; the first failure or an interrupt ends
    // the loop.
    for (int i = 0; i < runs && !interrupted && failure.isEmpty(); ++i) {
        QString trace;
        const Run one = flash(binDir, devices.mid(0, 1), hexPath, root.path(), simulator, trace, interrupted);
        if (!one.ok) {
            failure = QStringLiteral("one converter: ") + one.error;
            break;
        }
        oneMs << double(one.elapsedMs);
        onePeak << double(one.peakKiB);
        // Only the last run's page count is kept.
        pagesOne = pagesTo(trace, devices.first());
        // Cleared so the four-converter count excludes lines from the one-converter flash.
        trace.clear();
        const Run four = flash(binDir, devices, hexPath, root.path(), simulator, trace, interrupted);
        if (!four.ok) {
            failure = QStringLiteral("four converters: ") + four.error;
            break;
        }
        fourMs << double(four.elapsedMs);
        fourPeak << double(four.peakKiB);
        for (int k = 0; k < kConverters; ++k)
            pagesFour[k] = pagesTo(trace, devices.at(k));
    }
    simulator.terminate();
    // Asks the simulator to end and kills it if it is still running after kStartMs.
    if (!simulator.waitForFinished(kStartMs))
        simulator.kill();
    // oneMs is empty when runs is 0 or less, or when an interrupt came before the first run.
    if (!failure.isEmpty() || oneMs.isEmpty())
        return {{what, QStringLiteral("failed"), QString(), failure}};

    const double one = HarnessProbes::median(oneMs);
    const double four = HarnessProbes::median(fourMs);
    // The difference in median peaks is spread over the three added converters: 20480 KiB with
    // four and 8192 KiB with one gives 12288 / 1024 / 3 = 4 MiB.
    const double extraMiB = (HarnessProbes::median(fourPeak) - HarnessProbes::median(onePeak)) / kKiBPerMiB / (kConverters - 1);
    QStringList pages;
    for (int k = 0; k < kConverters; ++k)
        pages << QString::number(pagesFour.at(k));
    // Three rows: the one-converter time, the four-converter time with its ratio to it, and the
    // memory per extra converter. mib receives the figure back in KiB.
    return {
        {QStringLiteral("Firmware update, 100 KiB image, 1 converter (pelmar-cli, same simulator process)"), ms(one), QString(),
         QStringLiteral("start of pelmar-cli to its end, backup included; median of %1 runs; %2 pages received").arg(oneMs.size()).arg(pagesOne)},
        {what, QStringLiteral("%1 (%2 x one)").arg(ms(four)).arg(four / one, 0, 'f', 2),
         QStringLiteral("%1 x one").arg(kTimeLimitFactor),
         QStringLiteral("four --port, one thread and link each; median of %1 runs; pages received: %2")
             .arg(fourMs.size()).arg(pages.join(QStringLiteral(", ")))},
        {QStringLiteral("Peak resident memory of pelmar-cli flashing, per extra converter"),
         QStringLiteral("%1 per extra converter").arg(mib(extraMiB * kKiBPerMiB)), QStringLiteral("%1 MiB").arg(kMemoryLimitMiB),
         QStringLiteral("VmHWM, median: %1 with one converter, %2 with four").arg(mib(HarnessProbes::median(onePeak)), mib(HarnessProbes::median(fourPeak)))},
    };
}
