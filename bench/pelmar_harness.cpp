// Performance and endurance of the tool against the simulated converter, as a user meets them:
// start-up, identity, READ and Write EXT against their floors, idle CPU, memory, stalls of the
// window's thread, and READ/Write EXT under lost and garbled answers. Run by hand; prints one table
// and writes it as Markdown.

#include "harness_multi_flash.h"
#include "harness_probes.h"
#include "harness_sim.h"

#include "app/central_widget.h"
#include "app/dialog_reonnect.h"
#include "app/my_main_window.h"
#include "app/tab_firmware_update.h"
#include "firmware/fw_updater.h"
#include "link/frame_codec.h"
#include "link/link_controller.h"
#include "link/message_catalogue.h"
#include "live/group_live_run.h"
#include "services/stall_watchdog.h"
#include "services/support_log.h"
#include "services/termination_signals.h"
#include "settings/tab_settings.h"
#include "sim_bridge.h"
#include "tables/tab_calibration_data.h"
#include "widgets/file_dialogs.h"
#include "widgets/message_boxes.h"
#include "widgets/morvik_comm.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QMap>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Longest wait for the window or tool to connect and read the target's identity.
constexpr int kConnectMs = 15000;
// Longest wait for one button's sequence to reach its last answer and re-enable the panel.
constexpr int kSequenceMs = 90000;
constexpr int kIdleCpuWindowMs = 5000;
constexpr int kSettleMs = 1000;
constexpr int kSearchWindowMs = 10000;
// Only memoryDelayMs reads these four: the time each memory request adds before its answer in the
// computed floors.
constexpr int kSimEepromWriteMs = 1500;
constexpr int kSimEepromReadMs = 300;
constexpr int kSimFlashWriteMs = 800;
constexpr int kSimFlashReadMs = 100;
constexpr double kFaultFraction = 0.1;
// One link tick; the floors count in whole ticks of this length.
constexpr int kTickMs = LinkController::kTickMs;
// The real line: 115200 Bd, 8N1, ten bits a byte.
constexpr qint32 kLineBaud = 115200;

// One table row; its four fields fill the Measure, Measured, Floor or limit and How columns that
// table() writes.
struct Row {
    QString what;
    QString measured;
    QString floor;
    QString note;
};

// Defaults for a run without options; main overrides each count from the command line with a
// minimum of 1.
struct Options {
    QString binDir;
    QString out;
    QStringList sections;
    int runs = 6;
    int liveMinutes = 10;
    int enduranceRuns = 20;
    int liveCpuSeconds = 30;
};

// Set by Ctrl+C or SIGTERM: every wait ends, so the sections unwind and stop their simulators and tools.
bool g_interrupted = false;

// Runs the event loop until `done` holds or `timeoutMs` passed; false on time-out or interruption.
// The loop runs as the tool's own does (no polling in between that would cost CPU or delay events);
// `done` is looked at every few milliseconds. Time stamps are taken in slots, not here.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    // How often `done` and the time-out are checked while the loop runs.
    constexpr int kLookMs = 2;
    // A condition already met returns at once without starting a loop.
    if (done())
        return true;
    QEventLoop loop;
    bool met = false;
    QElapsedTimer clock;
    clock.start();
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            met = true;
        // The time-out is checked after `done`, so a condition first met at the last look still
        // counts as met.
        if (met || g_interrupted || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    look.start(kLookMs);
    loop.exec();
    return met;
}

// Runs the event loop for `ms` milliseconds, ending early within about 100 ms once g_interrupted
// is set.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QTimer interrupted;
    QObject::connect(&interrupted, &QTimer::timeout, &loop, [&loop] {
        if (g_interrupted)
            loop.quit();
    });
    interrupted.start(100);
    loop.exec();
}

// A negative value, such as a Sequence's -1, prints "n/a"; otherwise the value is rounded, so
// 312.6 gives "313 ms".
QString ms(double value)
{
    return value < 0 ? QStringLiteral("n/a") : QStringLiteral("%1 ms").arg(qRound64(value));
}

// Takes KiB and prints MiB with one decimal: 81920 gives "80.0 MiB"; a negative value prints
// "n/a".
QString mib(qint64 kib)
{
    return kib < 0 ? QStringLiteral("n/a") : QStringLiteral("%1 MiB").arg(double(kib) / 1024, 0, 'f', 1);
}

// Returns the first push button under `parent` whose text equals `caption` exactly, or nullptr
// when none does.
QPushButton *button(QWidget *parent, const QString &caption)
{
    for (QPushButton *candidate : parent->findChildren<QPushButton *>()) {
        if (candidate->text() == caption)
            return candidate;
    }
    return nullptr;
}

// Reads the tool's log under its state folder; an unreadable or missing log gives an empty list.
// Splitting on newlines leaves an empty last entry when the file ends with one.
QStringList readLog(const QString &stateHome)
{
    QFile file(stateHome + QStringLiteral("/pelmar/pelmar.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// A private temp, runtime and state folder for one start of the tool, so its lock and log are its own.
QProcessEnvironment toolEnvironment(const QString &root)
{
    QDir(root).mkpath(QStringLiteral("xdg"));
    // Owner-only access: Qt expects XDG_RUNTIME_DIR to be accessible to its owner alone and warns
    // otherwise.
    QFile::setPermissions(root + QStringLiteral("/xdg"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), root);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/xdg"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
    // Removed so a value set in the harness's own environment does not reach the tool.
    env.remove(QStringLiteral("PELMAR_PORTS"));
    // Under xvfb-run (DISPLAY set) the tool meets a real X server; otherwise it draws offscreen.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Asks the tool to end, allows it 10 s, kills it after that, and waits up to 5 s more for it to be
// reaped.
void stopTool(QProcess &tool)
{
    tool.terminate();
    if (!tool.waitForFinished(10000))
        tool.kill();
    tool.waitForFinished(5000);
}

// ---- the tool in its own process: start-up, identity, idle CPU and memory, stalls ------------

void measureStart(const Options &options, QVector<Row> &rows)
{
    // One simulator serves every run; each run starts a fresh tool with its own temporary folders.
    HarnessSim sim(options.binDir + QStringLiteral("/pelmar-sim"));
    if (!sim.start()) {
        rows.append({QStringLiteral("Start-up"), QStringLiteral("failed"), QString(), sim.error()});
        return;
    }
    // Each run that shows an identity appends one value to each list, so every median covers the
    // same runs.
    QVector<double> window, identity, foundToIdentity, windowToQuestion, idleCpu, resident, stalls, busy;
    for (int run = 0; run < options.runs && !g_interrupted; ++run) {
        QTemporaryDir root;
        QProcess tool;
        tool.setProcessEnvironment(toolEnvironment(root.path()));
        tool.setProgram(options.binDir + QStringLiteral("/pelmar"));
        tool.setArguments({QStringLiteral("--watchdog"), QStringLiteral("--port"), sim.devicePath()});
        // Stamped just before start; the other instants come from the tool's log lines, so all of
        // them are wall-clock times.
        const QDateTime started = QDateTime::currentDateTime();
        tool.start();
        const QString state = root.path() + QStringLiteral("/state");
        QStringList lines;
        // The whole log is read again at each look until an "identity shown" line appears or
        // kConnectMs passes.
        const bool shown = waitFor(
            [&] {
                lines = readLog(state);
                return HarnessProbes::logTime(lines, QStringLiteral("identity shown")).isValid();
            },
            kConnectMs);
        // A run without an identity is stopped and left out of every figure; runsNote counts only
        // the runs kept.
        if (!shown) {
            stopTool(tool);
            std::fprintf(stderr, "run %d: no identity shown\n", run + 1);
            continue;
        }
        const QDateTime found = HarnessProbes::logTime(lines, QStringLiteral("target found on"));
        const QDateTime shownAt = HarnessProbes::logTime(lines, QStringLiteral("identity shown"));
        const QDateTime windowAt = HarnessProbes::logTime(lines, QStringLiteral("window shown"));
        window.append(started.msecsTo(windowAt));
        // The question comes with the first identity of a new target, in the same step.
        windowToQuestion.append(windowAt.msecsTo(shownAt));
        identity.append(started.msecsTo(shownAt));
        foundToIdentity.append(found.msecsTo(shownAt));
        // The new target's configuration and first live values come in at once; idle is after them.
        runFor(kSettleMs);
        const qint64 cpuBefore = HarnessProbes::cpuTimeMs(tool.processId());
        QElapsedTimer window5s;
        window5s.start();
        runFor(kIdleCpuWindowMs);
        const qint64 cpuAfter = HarnessProbes::cpuTimeMs(tool.processId());
        idleCpu.append(100.0 * double(cpuAfter - cpuBefore) / double(window5s.elapsed()));
        resident.append(double(HarnessProbes::residentKiB(tool.processId())));
        // The tool is stopped before the last log read, so the stall figures cover the whole run
        // up to its end.
        stopTool(tool);
        const QStringList finalLines = readLog(state);
        stalls.append(double(HarnessProbes::stallFigure(finalLines, QStringLiteral("connected"))));
        // The same phase with `true` gives the figure reported as the CPU in the longest stall in
        // the note below.
        busy.append(double(HarnessProbes::stallFigure(finalLines, QStringLiteral("connected"), true)));
    }
    const QString runsNote = QStringLiteral("median of %1 starts").arg(window.size());
    rows.append({QStringLiteral("Start to window shown"), ms(HarnessProbes::median(window)), QString(), runsNote});
    rows.append({QStringLiteral("Start to the target's identity shown"), ms(HarnessProbes::median(identity)),
                 QString(), runsNote});
    rows.append({QStringLiteral("Target found to identity shown"), ms(HarnessProbes::median(foundToIdentity)),
                 QStringLiteral("about 300 ms"), runsNote});
    rows.append({QStringLiteral("Window shown to the \"New target detected\" question"),
                 ms(HarnessProbes::median(windowToQuestion)),
                 QStringLiteral("60 ms (link: open, probe, 90-byte answer about 10 ms)"), runsNote});
    rows.append({QStringLiteral("Idle CPU, connected"),
                 QStringLiteral("%1 % of a core").arg(HarnessProbes::median(idleCpu), 0, 'f', 1), QString(),
                 QStringLiteral("%1 s after the first answers, watchdog on").arg(kIdleCpuWindowMs / 1000)});
    rows.append({QStringLiteral("Resident memory, connected, idle"), mib(qint64(HarnessProbes::median(resident))),
                 QString(), QStringLiteral("the tool's process, before any READ")});
    rows.append({QStringLiteral("Longest stall while connected (start-up)"), ms(HarnessProbes::median(stalls)),
                 QStringLiteral("60 ms"),
                 QStringLiteral("watchdog in the tool; median of the starts; CPU in the longest: median %1")
                     .arg(ms(HarnessProbes::median(busy)))});
}

void measureSearch(const Options &options, QVector<Row> &rows)
{
    // A port that never answers: the tool keeps searching it, as with a converter switched off.
    HarnessSim sim(options.binDir + QStringLiteral("/pelmar-sim"));
    if (!sim.start({QStringLiteral("--silence"), QStringLiteral("3600000")})) {
        rows.append({QStringLiteral("Search"), QStringLiteral("failed"), QString(), sim.error()});
        return;
    }
    QVector<double> stalls;
    qint64 worst = 0;
    qint64 busiest = 0;
    QString slowSteps;
    // Half of options.runs but at least 3: 6 gives 3, 10 gives 5.
    const int runs = std::max(3, options.runs / 2);
    for (int run = 0; run < runs && !g_interrupted; ++run) {
        QTemporaryDir root;
        QProcess tool;
        tool.setProcessEnvironment(toolEnvironment(root.path()));
        tool.setProgram(options.binDir + QStringLiteral("/pelmar"));
        tool.setArguments({QStringLiteral("--watchdog"), QStringLiteral("--port"), sim.devicePath()});
        tool.start();
        // The tool searches for a fixed time; nothing is awaited, so the log holds the whole
        // search window.
        runFor(kSearchWindowMs);
        stopTool(tool);
        const QStringList lines = readLog(root.path() + QStringLiteral("/state"));
        const qint64 stall = HarnessProbes::stallFigure(lines, QStringLiteral("searching"));
        stalls.append(double(stall));
        // The worst stall and the most CPU in one stall are taken across all runs, besides the
        // median.
        worst = std::max(worst, stall);
        busiest = std::max(busiest, HarnessProbes::stallFigure(lines, QStringLiteral("searching"), true));
        // Slow search steps from every run are gathered into one text; the note keeps its first
        // 300 characters.
        for (const QString &line : lines) {
            if (line.contains(QLatin1String("slow search step")))
                slowSteps += line.section(QLatin1String("slow search step: "), 1) + QStringLiteral("; ");
        }
    }
    rows.append({QStringLiteral("Longest stall while searching a silent port"), ms(HarnessProbes::median(stalls)),
                 QStringLiteral("60 ms"),
                 QStringLiteral("median of %1 runs of %2 s, worst %3 ms, at most %4 ms of one stall on the window's "
                                "thread's CPU; slow steps: %5")
                     .arg(stalls.size()).arg(kSearchWindowMs / 1000).arg(worst).arg(busiest)
                     .arg(slowSteps.isEmpty() ? QStringLiteral("none over 10 ms") : slowSteps.left(300))});
}

// ---- the window in this process against pelmar-sim: sequences, memory, live run --------------

class Session
{
public:
    // The window is built on the simulator's port; the connections below are made before it is
    // shown so no answer or stall is missed.
    explicit Session(const QString &port) : m_window(nullptr, {port})
    {
        // Stamped where the answer leaves the link, before the window works on it.
        QObject::connect(m_window.link()->findChild<LinkController *>(), &LinkController::sig_AnswerArrived,
                         [this](unsigned int id) { m_answers.append({id, m_clock.elapsed()}); });
        QObject::connect(m_window.link(), &MorvikComm::sig_DataReceived, [this](unsigned int id, unsigned char *body) {
            // The store answer's first four bytes are its result code; only the latest is kept,
            // and measureEndurance presets it so a missing answer stays non-zero.
            if (id == responseId(MSG_CALIB_FLUID_DATA_TO_EEPROM) && body) {
                quint32 result = 0;
                std::memcpy(&result, body, sizeof result);
                lastStoreResult = result;
            }
        });
        QObject::connect(m_window.link(), &MorvikComm::sig_ConnectionChanged, [this](int connected) {
            // These phase names are the ones the stall figures are looked up by, such as
            // longestMs("connected").
            m_watchdog.setPhase(connected == TargetLink::kConnected ? QStringLiteral("connected")
                                                                    : QStringLiteral("searching"));
            // Only a change to kLost counts; the live run and endurance rows report the difference
            // or the total.
            if (connected == TargetLink::kLost)
                ++losses;
        });
        // Each stall is put down to what the harness was doing, so a slow step can be found.
        QObject::connect(&m_watchdog, &StallWatchdog::stalled, [this](qint64 stallMs, const QString &) {
            // Each stall is charged to the current `activity`; the first stall under a new key
            // starts from a zeroed Stall.
            Stall &longest = longestByActivity[activity];
            if (stallMs > longest.ms)
                longest = {stallMs, m_watchdog.lastStallCpuMs()};
            // Kept apart from the longest stall: the stall with the most window-thread CPU,
            // whatever its length.
            Stall &busiest = busiestByActivity[activity];
            if (m_watchdog.lastStallCpuMs() > busiest.cpuMs)
                busiest = {stallMs, m_watchdog.lastStallCpuMs()};
        });
        // The clock starts before the watchdog and the window, so every time stamp is measured
        // from here.
        m_clock.start();
        m_watchdog.start();
        m_window.show();
    }

    // Waits until the link is connected and the target's hardware configuration holds a non-zero
    // masterCode.
    bool connect()
    {
        activity = QStringLiteral("connecting");
        const bool ready = waitFor(
            [this] { return m_window.link()->isConnected() && m_window.targetSet().hwConfig.masterCode != 0; },
            kConnectMs);
        // Rejected whether or not it is open, so no dialog stands in front of the measured clicks.
        m_window.reconnectDialog()->reject();
        return ready;
    }

    struct Sequence {
        // -1 stays when the sequence did not finish; sequenceRow skips such runs.
        qint64 elapsedMs = -1;
        qint64 firstAnswerMs = -1;
        // Every request answered from the click to the last answer, and those the button did not ask for.
        QVector<quint32> linkRequests;
        QVector<quint32> others;
        // The requests answered, in order.
        QVector<quint32> requests;
    };

    // Clicks `caption` and waits for the answer to `lastRequest`; counts the requests answered.
    Sequence run(const QString &caption, quint32 lastRequest)
    {
        // A missing button or a time-out returns this default sequence with elapsedMs -1.
        Sequence sequence;
        QPushButton *target = button(m_window.centralPanel(), caption);
        if (!target)
            return sequence;
        // Answers before the click are dropped, so every figure below starts at this click.
        m_answers.clear();
        activity = caption;
        const qint64 clicked = m_clock.elapsed();
        target->click();
        // Turns the request id into the id its answer carries.
        const quint32 last = responseId(lastRequest);
        CentralWidget *central = m_window.centralPanel();
        const auto answered = [&] {
            for (const Answer &answer : m_answers) {
                if (answer.id == last)
                    return true;
            }
            return false;
        };
        // Both must hold: the last request answered and the central panel enabled again.
        if (!waitFor([&] { return answered() && central->isEnabled(); }, kSequenceMs))
            return sequence;
        // Answers are walked in arrival order; firstAnswerMs comes from the first answer of any
        // kind, including other requests.
        for (const Answer &answer : m_answers) {
            // Everything answered in between took its turn on the link; what the button itself did
            // not ask for is named apart.
            const quint32 request = answer.id & ~quint32(kResponseBit);
            sequence.linkRequests.append(request);
            if (sequence.firstAnswerMs < 0)
                sequence.firstAnswerMs = answer.atMs - clicked;
            // Requests outside the button's own list go to `others` and do not end the walk; the
            // walk stops at the answer to `last`, so later answers are ignored.
            if (!ownRequests(caption).contains(request)) {
                sequence.others.append(request);
                continue;
            }
            sequence.requests.append(request);
            if (answer.id == last) {
                sequence.elapsedMs = answer.atMs - clicked;
                break;
            }
        }
        return sequence;
    }

    // The requests a button's sequence consists of.
    static QVector<quint32> ownRequests(const QString &caption)
    {
        QVector<quint32> own{MSG_CALIB_TABLE_GET, MSG_FLUID_TABLE_GET, MSG_HW_CONFIG_GET, MSG_CALIB_CONFIG_GET};
        if (caption != QLatin1String("READ"))
            own = {MSG_HW_CONFIG_SET, MSG_CALIB_CONFIG_SET, MSG_CALIB_TABLE_SET, MSG_FLUID_TABLE_SET,
                   MSG_CALIB_FLUID_DATA_TO_EEPROM};
        return own;
    }

    myMainWindow &window() { return m_window; }
    StallWatchdog &watchdog() { return m_watchdog; }
    int losses = 0;
    quint32 lastStoreResult = 0;
    QString activity;
    struct Stall {
        qint64 ms = 0;
        qint64 cpuMs = 0;
    };
    QMap<QString, Stall> longestByActivity;
    QMap<QString, Stall> busiestByActivity;
    // Each step's longest stall and the one with most of the window thread's CPU in it; a stall with
    // little CPU was the machine (the thread not scheduled), one with much was the tool's own work.
    QString stallsByActivity() const
    {
        QStringList parts;
        const auto describe = [](const Stall &stall) {
            // A stall counts as the tool's own work when its CPU exceeds the watchdog's report
            // threshold.
            const bool own = stall.cpuMs > StallWatchdog::kReportStallMs;
            return QStringLiteral("%1 ms, %2 ms of it the window thread's CPU (%3)")
                .arg(stall.ms).arg(stall.cpuMs).arg(own ? QStringLiteral("the tool's own work") : QStringLiteral("mostly the machine"));
        };
        for (auto it = longestByActivity.begin(); it != longestByActivity.end(); ++it) {
            QString part = QStringLiteral("%1: longest %2").arg(it.key(), describe(it.value()));
            const Stall busiest = busiestByActivity.value(it.key());
            // The busiest stall is added only when it is a different stall from the longest and
            // had some CPU.
            if (busiest.ms != it.value().ms && busiest.cpuMs > 0)
                part += QStringLiteral("; most CPU %1").arg(describe(busiest));
            parts += part;
        }
        return parts.isEmpty() ? QStringLiteral("none over 20 ms") : parts.join(QStringLiteral("; "));
    }
    // The most CPU of the window's thread in one stall during `step`.
    qint64 busiestCpuMs(const QString &step) const { return busiestByActivity.value(step).cpuMs; }

    // Counts the answers to `request` since the last clear of the list, by run() or
    // forgetAnswers().
    int answersOf(quint32 request) const
    {
        return int(std::count_if(m_answers.begin(), m_answers.end(),
                                 [request](const Answer &answer) { return answer.id == responseId(request); }));
    }
    void forgetAnswers() { m_answers.clear(); }

private:
    struct Answer {
        quint32 id = 0;
        qint64 atMs = 0;
    };

    myMainWindow m_window;
    StallWatchdog m_watchdog;
    QElapsedTimer m_clock;
    QVector<Answer> m_answers;
};

// The memory delay of the four memory requests; every other request adds 0.
qint64 memoryDelayMs(quint32 request)
{
    switch (request) {
    case MSG_CALIB_FLUID_DATA_TO_EEPROM: return kSimEepromWriteMs;
    case MSG_CALIB_FLUID_DATA_FROM_EEPROM: return kSimEepromReadMs;
    case MSG_CALIB_FLUID_DATA_TO_FLASH: return kSimFlashWriteMs;
    case MSG_CALIB_FLUID_DATA_FROM_FLASH: return kSimFlashReadMs;
    default: return 0;
    }
}

// Bytes of a request's or response's frame on the wire (a body of zeros: no escapes).
int frameBytes(quint32 id)
{
    // An unknown id, with a negative body length, gives an empty body.
    const QByteArray body(std::max(bodyLength(id), 0), '\0');
    return buildFrame(id, body.constData()).size();
}

// The design's time from a request's write to its answer's delivery and on to the next write, in
// ticks: written at a tick, all out by the next (the request timer starts), the answer taken at the
// first tick after it is in (the second at the earliest), the next request written one tick later.
// `baud` 0: a line without a bit rate.
qint64 requestCycleMs(quint32 request, qint32 baud)
{
    // Ten bits a byte: at 115200 Bd a byte takes 10000/115200, about 0.087 ms; baud 0 makes bytes
    // free.
    const double byteMs = baud > 0 ? 10.0 * 1000.0 / baud : 0.0;
    const double answerInMs = byteMs * (frameBytes(request) + frameBytes(responseId(request))) + double(memoryDelayMs(request));
    // The answer is taken at tick 2 at the earliest. If kTickMs is 20, a GET with no memory delay
    // gives max(2, 1) = 2 and a cycle of 60 ms; the store at baud 0 gives 1500 ms, ceil(75) = 75,
    // and a cycle of 76 ticks, 1520 ms.
    const qint64 takenAtTick = std::max<qint64>(2, qint64(std::ceil(answerInMs / kTickMs)));
    return (takenAtTick + 1) * kTickMs;
}

// From the click to the last answer: the requests' cycles (the click waits half a tick for the first
// write on average, the last answer comes a tick before its cycle ends: about one cycle each).
qint64 sequenceFloorMs(const QVector<quint32> &requests, qint32 baud)
{
    // A sum of cycles; with 60 ms cycles a READ of four GETs has a floor of 240 ms.
    qint64 total = 0;
    for (quint32 request : requests)
        total += requestCycleMs(request, baud);
    return total;
}

QString lineName(qint32 baud)
{
    return baud > 0 ? QStringLiteral("%1 Bd line").arg(baud) : QStringLiteral("line without bit rate");
}

void sequenceRow(QVector<Row> &rows, const QString &what, const QVector<Session::Sequence> &runs, qint32 baud)
{
    QVector<double> elapsed;
    QVector<double> firstAnswers;
    QVector<double> linkFloors;
    QMap<QString, int> others;
    Session::Sequence shape;
    for (const Session::Sequence &sequence : runs) {
        // Runs that never reached their last answer are left out of every figure but counted in
        // the runs total.
        if (sequence.elapsedMs < 0)
            continue;
        elapsed.append(double(sequence.elapsedMs));
        firstAnswers.append(double(sequence.firstAnswerMs));
        linkFloors.append(double(sequenceFloorMs(sequence.linkRequests, baud)));
        for (quint32 request : sequence.others)
            ++others[QString::fromLatin1(messageName(request)).section(QLatin1String("CMD__"), 1)];
        // `shape` ends as the last run without other requests, or the first finished run when
        // every run had some.
        if (sequence.others.isEmpty() || shape.requests.isEmpty())
            shape = sequence;
    }
    // The floor counts only the button's own requests; linkFloors counts everything each run put
    // on the link.
    const qint64 floorMs = sequenceFloorMs(shape.requests, baud);
    const double measured = HarnessProbes::median(elapsed);
    qint64 memory = 0;
    for (quint32 request : shape.requests)
        memory += memoryDelayMs(request);
    QStringList in;
    for (auto it = others.begin(); it != others.end(); ++it)
        in += QStringLiteral("%1 x %2").arg(it.value()).arg(it.key());
    // The percentage over the floor is guarded to 0 when the floor is 0; the one over linkFloors
    // divides by at least 1.
    rows.append({QStringLiteral("%1, %2").arg(what, lineName(baud)), ms(measured),
                 QStringLiteral("%1 ms (%2 requests at the link's pacing of 3 ticks of 20 ms%3%4)")
                     .arg(floorMs).arg(shape.requests.size())
                     .arg(baud > 0 ? QStringLiteral(", bytes on the wire at %1 Bd").arg(baud) : QString())
                     .arg(memory ? QStringLiteral(", %1 ms memory overlapping its ticks").arg(memory) : QString()),
                 QStringLiteral("click to the last answer leaving the link, median of %1 of %2 runs; %3 % over the floor; "
                                "first answer %4 after the click; other requests in the way in all runs: %5 "
                                "(with them the floor is %6, median %7 % over it)")
                     .arg(elapsed.size()).arg(runs.size())
                     .arg(floorMs > 0 ? 100.0 * (measured - double(floorMs)) / double(floorMs) : 0.0, 0, 'f', 1)
                     .arg(ms(HarnessProbes::median(firstAnswers)))
                     .arg(in.isEmpty() ? QStringLiteral("none") : in.join(QStringLiteral(", ")))
                     .arg(ms(HarnessProbes::median(linkFloors)))
                     .arg(100.0 * (measured - HarnessProbes::median(linkFloors)) / std::max(1.0, HarnessProbes::median(linkFloors)), 0, 'f', 1)});
}

void measureSequences(const Options &options, QVector<Row> &rows, bool live, qint32 baud = 0)
{
    HarnessSim sim(options.binDir + QStringLiteral("/pelmar-sim"));
    // Without a bit rate the simulator is started with no --baud option.
    if (!sim.start(baud > 0 ? QStringList{QStringLiteral("--baud"), QString::number(baud)} : QStringList{})) {
        rows.append({QStringLiteral("READ"), QStringLiteral("failed"), QString(), sim.error()});
        return;
    }
    // Memory of the whole harness process before the window exists, for comparison in the READ
    // row.
    const qint64 residentBefore = HarnessProbes::residentKiB();
    Session session(sim.devicePath());
    if (!session.connect()) {
        rows.append({QStringLiteral("READ"), QStringLiteral("failed"), QString(), QStringLiteral("no connection")});
        return;
    }
    if (!live) {
        QVector<Session::Sequence> reads, writes;
        for (int run = 0; run < options.runs && !g_interrupted; ++run)
            reads.append(session.run(QStringLiteral("READ"), MSG_CALIB_CONFIG_GET));
        sequenceRow(rows, QStringLiteral("READ"), reads, baud);
        // The memory row is added only on the pass without a bit rate, so it appears once.
        if (baud == 0)
            rows.append({QStringLiteral("Resident memory after a READ"), mib(HarnessProbes::residentKiB()), QStringLiteral("80 MiB"),
                     QStringLiteral("the window in the harness's process (%1 before it was built)").arg(mib(residentBefore))});
        for (int run = 0; run < options.runs && !g_interrupted; ++run)
            writes.append(session.run(QStringLiteral("Write EXT"), MSG_CALIB_FLUID_DATA_TO_EEPROM));
        sequenceRow(rows, QStringLiteral("Write EXT"), writes, baud);
        // The watchdog's longest stall in the "connected" phase over the whole session, READ and
        // Write EXT together.
        rows.append({QStringLiteral("Longest stall while connected (READ, Write EXT), %1").arg(lineName(baud)),
                     ms(double(session.watchdog().longestMs(QStringLiteral("connected")))),
                     QStringLiteral("20 ms of the window thread's own CPU"),
                     QStringLiteral("watchdog in the harness's process; by step: %1").arg(session.stallsByActivity())});
        return;
    }

    // One READ before the live run; its answers are then forgotten so answersOf counts only the
    // live run's.
    session.run(QStringLiteral("READ"), MSG_CALIB_CONFIG_GET);
    auto *liveGroup = session.window().centralPanel()->settingsPage()->liveRunGroup();
    auto *liveButton = liveGroup->findChild<QPushButton *>(QStringLiteral("liveRunButton"));
    session.forgetAnswers();
    const int lossesBefore = session.losses;
    session.activity = QStringLiteral("live run");
    liveButton->click();
    // With more than one minute, the first minute runs before any measurement; with one minute,
    // nothing is skipped.
    runFor(60 * 1000 < options.liveMinutes * 60000 ? 60 * 1000 : 0);
    const qint64 residentStart = HarnessProbes::residentKiB();
    const qint64 cpuStart = HarnessProbes::cpuTimeMs();
    QElapsedTimer clock;
    clock.start();
    qint64 highest = residentStart;
    QVector<qint64> samples;
    // The measured part is the rest of the run: 10 minutes give 9 after the first; 1 minute gives
    // 60 s.
    while (!g_interrupted && clock.elapsed() < qint64(options.liveMinutes) * 60000 - (options.liveMinutes > 1 ? 60000 : 0)) {
        runFor(10000);
        const qint64 now = HarnessProbes::residentKiB();
        highest = std::max(highest, now);
        // One sample a minute, taken at the first 10 s step of each new minute: at 10 s the list
        // is empty, at 60 s 1 >= 1 adds the second.
        if (samples.isEmpty() || clock.elapsed() / 60000 >= samples.size())
            samples.append(now);
    }
    const qint64 cpuEnd = HarnessProbes::cpuTimeMs();
    const qint64 residentEnd = HarnessProbes::residentKiB();
    const int liveAnswers = session.answersOf(MSG_GET_LIVE_DATA);
    // Read before the CPU windows, so it tells whether the live run lasted through the memory
    // part.
    const bool running = liveGroup->isRunning();
    // The live run's cost with the trend in front and behind another page.
    const auto cpuShare = [](int windowMs) {
        const qint64 before = HarnessProbes::cpuTimeMs();
        QElapsedTimer spent;
        spent.start();
        runFor(windowMs);
        return 100.0 * double(HarnessProbes::cpuTimeMs() - before) / double(std::max<qint64>(1, spent.elapsed()));
    };
    CentralWidget *central = session.window().centralPanel();
    QTabWidget *tabs = central->tabWidget();
    const int cpuWindowMs = options.liveCpuSeconds * 1000;
    double visibleCpu = -1;
    double hiddenCpu = -1;
    if (tabs && !g_interrupted) {
        // The watchdog is off during both windows, as the rows' notes state, so its own checks are
        // not counted.
        session.watchdog().stop();
        tabs->setCurrentWidget(central->settingsPage());
        session.activity = QStringLiteral("live run, trend visible");
        visibleCpu = cpuShare(cpuWindowMs);
        tabs->setCurrentWidget(central->calibrationPage());
        session.activity = QStringLiteral("live run, trend hidden");
        hiddenCpu = cpuShare(cpuWindowMs);
        tabs->setCurrentWidget(central->settingsPage());
        session.watchdog().start();
    }
    liveButton->click();
    QStringList trail;
    for (qint64 sample : samples)
        trail += QString::number(double(sample) / 1024, 'f', 1);
    // Growth is the end value minus the value after the first minute; `highest` covers only the
    // samples after it.
    rows.append({QStringLiteral("Resident memory after a %1-minute live run").arg(options.liveMinutes), mib(residentEnd),
                 QStringLiteral("growth under 5 MiB"),
                 QStringLiteral("growth %1 from minute 1 (highest %2); per minute: %3")
                     .arg(mib(residentEnd - residentStart), mib(highest), trail.join(QLatin1Char(' ')))});
    rows.append({QStringLiteral("Live run: losses, live answers"),
                 QStringLiteral("%1 losses, %2 answers").arg(session.losses - lossesBefore).arg(liveAnswers),
                 QStringLiteral("0 losses"),
                 QStringLiteral("%1; CPU %2 % of a core; longest stalls (watchdog) by step: %3")
                     .arg(running ? QStringLiteral("still running at the end") : QStringLiteral("STOPPED before the end"))
                     .arg(100.0 * double(cpuEnd - cpuStart) / double(std::max<qint64>(1, clock.elapsed())), 0, 'f', 1)
                     .arg(session.stallsByActivity())});
    rows.append({QStringLiteral("Live run CPU, trend visible"), QStringLiteral("%1 % of a core").arg(visibleCpu, 0, 'f', 2),
                 QStringLiteral("1 % of a core"),
                 QStringLiteral("the window's process over %1 s, settings page in front, watchdog off; the simulator not counted")
                     .arg(options.liveCpuSeconds)});
    rows.append({QStringLiteral("Live run CPU, trend hidden"), QStringLiteral("%1 % of a core").arg(hiddenCpu, 0, 'f', 2),
                 QStringLiteral("0.5 % of a core"),
                 QStringLiteral("the same, calibration page in front")});
}

// ---- endurance: READ and Write EXT with lost and garbled answers ---------------------------


void measureEndurance(const Options &options, QVector<Row> &rows)
{
    // A simulated target in this process behind a pseudo-terminal, so its faults can be set
    // directly.
    SimBridge bridge;
    if (!bridge.isOpen()) {
        rows.append({QStringLiteral("Endurance"), QStringLiteral("failed"), QString(), QStringLiteral("no pseudo-terminal")});
        return;
    }
    // One answer in ten dropped and one in ten corrupted.
    bridge.target().faults().setDropFraction(kFaultFraction);
    bridge.target().faults().setCorruptFraction(kFaultFraction);
    Session session(bridge.portPath());
    if (!session.connect()) {
        rows.append({QStringLiteral("Endurance"), QStringLiteral("failed"), QString(), QStringLiteral("no connection")});
        return;
    }
    int completed = 0, equal = 0, storesOk = 0, readEqual = 0;
    QVector<double> readMs, writeMs;
    for (int run = 1; run <= options.enduranceRuns && !g_interrupted; ++run) {
        // Every run brings something new from the converter, so an old EEPROM cannot pass by chance.
        SimConfiguration &ram = bridge.target().ram();
        // The values change with each run: run 3 sets alpha 0.003, offset 0.75, and the first
        // k-factor of table 1 to 103; run % 2 alternates tables 0 and 1.
        ram.calibConfig.alpha = 0.001f * float(run);
        ram.calibConfig.temperatureOffset = 0.25f * float(run);
        ram.calibTables[run % 2].points[0].kFactor = 100.0f + float(run);
        ram.fluidTables[run % 2].densityPoints[0].value = 0.8f + 0.01f * float(run);
        // Preset so a store answer that never arrives is not counted as a result of 0.
        session.lastStoreResult = 0xFFFFFFFF;
        const Session::Sequence read = session.run(QStringLiteral("READ"), MSG_CALIB_CONFIG_GET);
        // The READ is checked against the RAM it was read from, the store further down against the
        // EEPROM.
        const QStringList readDiffers = differingRecords(ram, session.window().targetSet());
        readEqual += readDiffers.isEmpty() ? 1 : 0;
        const Session::Sequence write = session.run(QStringLiteral("Write EXT"), MSG_CALIB_FLUID_DATA_TO_EEPROM);
        // A run counts as completed only when both sequences reached their last answer; only those
        // runs give timings.
        if (read.elapsedMs >= 0 && write.elapsedMs >= 0) {
            ++completed;
            readMs.append(double(read.elapsedMs));
            writeMs.append(double(write.elapsedMs));
        }
        storesOk += session.lastStoreResult == 0 ? 1 : 0;
        const QStringList stored = differingRecords(bridge.target().eeprom(), session.window().targetSet());
        equal += stored.isEmpty() ? 1 : 0;
        std::fprintf(stderr, "endurance run %d: read %lld ms (%s), write %lld ms, store result %u, EEPROM %s\n", run,
                     qint64(read.elapsedMs),
                     readDiffers.isEmpty() ? "as in RAM" : qPrintable(QStringLiteral("differs from RAM: ") + readDiffers.join(QStringLiteral(", "))),
                     qint64(write.elapsedMs), session.lastStoreResult,
                     stored.isEmpty() ? "equal" : qPrintable(QStringLiteral("DIFFERENT: ") + stored.join(QStringLiteral(", "))));
    }
    rows.append({QStringLiteral("Endurance: READ + Write EXT, 10 % dropped, 10 % corrupted"),
                 QStringLiteral("%1/%2 completed, %3/%2 EEPROM equal to the tool's").arg(completed).arg(options.enduranceRuns).arg(equal),
                 QStringLiteral("all"),
                 QStringLiteral("%1 stores answered 0 (a lost store answer is given up after 30 s); %2/%3 reads equal to "
                                "the converter's RAM; %4 losses; median READ %5, Write EXT %6")
                     .arg(storesOk).arg(readEqual).arg(options.enduranceRuns).arg(session.losses)
                     .arg(ms(HarnessProbes::median(readMs)), ms(HarnessProbes::median(writeMs)))});
}

// ---- firmware update through pelmar-cli, the window's updater without the window ---------------

// An Intel-HEX image of `bytes` bytes at the start of the target's flash (0x08000000), with an extended
// linear address record for every 64 KiB.
QByteArray hexImage(int bytes)
{
    // Upper 16 bits of the flash base, 0x0800 for 0x08000000.
    constexpr int kFlashBaseUpper = 0x0800;
    constexpr int kLineBytes = 16;
    // One record: length, 16-bit address high then low, type, data, and a checksum that brings the
    // byte sum to zero; line(1, 0, {}) gives ":00000001FF".
    const auto line = [](int type, int address, const QByteArray &data) {
        QByteArray record;
        record.append(char(data.size()));
        record.append(char((address >> 8) & 0xFF));
        record.append(char(address & 0xFF));
        record.append(char(type));
        record.append(data);
        quint8 sum = 0;
        for (char c : record)
            sum = quint8(sum + quint8(c));
        record.append(char(quint8(-sum)));
        return ':' + record.toHex().toUpper() + '\n';
    };
    QByteArray text;
    for (int at = 0; at < bytes; at += kLineBytes) {
        // At offset 0 and at each 64 KiB a type-4 record sets the upper address: offset 0x10000
        // gives "0801", padded to two bytes.
        if (at % 0x10000 == 0)
            text += line(4, 0, QByteArray::fromHex(QByteArray::number(kFlashBaseUpper + (at >> 16), 16).rightJustified(4, '0')));
        QByteArray data;
        // Each byte is its offset times 7, cut to 8 bits; the last record is shorter when `bytes`
        // is not a multiple of 16.
        for (int i = 0; i < kLineBytes && at + i < bytes; ++i)
            data.append(char((at + i) * 7));
        // Data records carry the offset within the current 64 KiB.
        text += line(0, at & 0xFFFF, data);
    }
    return text + line(1, 0, {});
}

// The requests the simulator names in its trace, in order: the floor is their cycles on the line.
QVector<quint32> requestsTaken(HarnessSim &sim)
{
    // Maps each known request name to its id; ids with a negative body length are left out.
    QHash<QString, quint32> requestByName;
    for (quint32 id = 1; id <= kMaxRequestId; ++id) {
        if (bodyLength(id) >= 0)
            requestByName.insert(QString::fromLatin1(messageName(id)), id);
    }
    QVector<quint32> requests;
    // takeErrorOutput drains standard error, so only the trace since its previous call is read.
    for (const QString &line : sim.takeErrorOutput().split(QLatin1Char('\n'))) {
        // A request counts when its line has " rx " and no transmission error; the name is the
        // first word after " rx ".
        if (!line.contains(QLatin1String(" rx ")) || line.contains(QLatin1String("transmission error")))
            continue;
        const quint32 id = requestByName.value(line.section(QLatin1String(" rx "), 1).section(QLatin1Char(' '), 0, 0));
        // Names not in the map give 0 and are skipped.
        if (id != 0)
            requests.append(id);
    }
    return requests;
}

void measureFirmware(const Options &options, QVector<Row> &rows, qint32 baud)
{
    constexpr int kImageBytes = 100 * 1024;
    constexpr int kSimRestartMs = 3000;
    constexpr int kFlashTimeoutMs = 600000;
    const QString what = QStringLiteral("Firmware update, 100 KiB image (pelmar-cli flash), %1").arg(lineName(baud));
    HarnessSim sim(options.binDir + QStringLiteral("/pelmar-sim"));
    QStringList simArguments{QStringLiteral("--verbose")};
    if (baud > 0)
        simArguments << QStringLiteral("--baud") << QString::number(baud);
    if (!sim.start(simArguments)) {
        rows.append({what, QStringLiteral("failed"), QString(), sim.error()});
        return;
    }
    QTemporaryDir root;
    QFile hex(root.filePath(QStringLiteral("image.hex")));
    // If the image cannot be written, the section adds no row.
    if (!hex.open(QIODevice::WriteOnly) || hex.write(hexImage(kImageBytes)) < 0)
        return;
    hex.close();
    // Drops the trace written so far, so requestsTaken sees only the flash.
    sim.takeErrorOutput();
    QProcess cli;
    cli.setProcessEnvironment(toolEnvironment(root.path()));
    cli.setWorkingDirectory(root.path());
    cli.setProgram(options.binDir + QStringLiteral("/pelmar-cli"));
    cli.setArguments({QStringLiteral("--port"), sim.devicePath(), QStringLiteral("flash"), hex.fileName()});
    QElapsedTimer clock;
    clock.start();
    cli.start();
    // Waits for pelmar-cli to exit, up to ten minutes; the time includes its start and its backup.
    const bool ended = waitFor([&] { return cli.state() == QProcess::NotRunning; }, kFlashTimeoutMs);
    const qint64 elapsedMs = clock.elapsed();
    if (!ended)
        stopTool(cli);
    const QVector<quint32> requests = requestsTaken(sim);
    // The new firmware's text is what follows "firmware: " on standard output; the row keeps its
    // first line.
    const QString firmware = QString::fromLocal8Bit(cli.readAllStandardOutput()).section(QLatin1String("firmware: "), 1).trimmed();
    // The floor is the cycles of the traced requests plus a fixed simulator restart time.
    const qint64 floorMs = sequenceFloorMs(requests, baud) + kSimRestartMs;
    rows.append({what,
                 ended && cli.exitCode() == 0 ? ms(double(elapsedMs)) : QStringLiteral("failed (status %1)").arg(cli.exitCode()),
                 QStringLiteral("%1 ms (%2 requests at the link's pacing%3 + %4 ms restart)")
                     .arg(floorMs).arg(requests.size())
                     .arg(baud > 0 ? QStringLiteral(", bytes on the wire at %1 Bd").arg(baud) : QString())
                     .arg(kSimRestartMs),
                 QStringLiteral("start of pelmar-cli to its end, backup included, one run; new firmware \"%1\"")
                     .arg(firmware.section(QLatin1Char('\n'), 0, 0))});
}

void measureMultiFlash(const Options &options, QVector<Row> &rows)
{
    // Each figure from HarnessMultiFlash becomes one row as it stands; g_interrupted is passed
    // along.
    for (const HarnessMultiFlash::Figure &figure :
         HarnessMultiFlash::measure(options.binDir, hexImage(100 * 1024), options.runs, g_interrupted))
        rows.append({figure.what, figure.measured, figure.limit, figure.note});
}

// The same image through the window: the firmware page's "Start", from the click to the converter's
// first answer with its new firmware (the window was connected and had read the target before).
void measureFirmwareWindow(const Options &options, QVector<Row> &rows)
{
    constexpr int kImageBytes = 100 * 1024;
    constexpr int kSimRestartMs = 3000;
    constexpr int kFlashTimeoutMs = 600000;
    HarnessSim sim(options.binDir + QStringLiteral("/pelmar-sim"));
    if (!sim.start({QStringLiteral("--verbose")})) {
        rows.append({QStringLiteral("Firmware update (window)"), QStringLiteral("failed"), QString(), sim.error()});
        return;
    }
    QTemporaryDir root;
    QFile hex(root.filePath(QStringLiteral("image.hex")));
    if (!hex.open(QIODevice::WriteOnly) || hex.write(hexImage(kImageBytes)) < 0)
        return;
    hex.close();
    const QString hexPath = hex.fileName();
    // Every file dialog the window opens returns the image's path; the previous handler is
    // restored after the update.
    const FileDialogs::Handler previous = FileDialogs::setHandler([hexPath](const FileDialogs::Request &) { return hexPath; });
    myMainWindow window(nullptr, {sim.devicePath()});
    window.show();
    const bool connected = waitFor(
        [&window] { return window.link()->isConnected() && window.targetSet().hwConfig.masterCode != 0; }, kConnectMs);
    window.reconnectDialog()->reject();
    TabFirmwareUpdate *page = window.centralPanel()->firmwarePage();
    sim.takeErrorOutput();
    QElapsedTimer clock;
    clock.start();
    // Without a connection nothing is clicked and `done` stays false, so the row reads "failed".
    if (connected)
        page->startButton()->click();
    const auto ended = [page] {
        // The update has ended when the page has an updater and it reached Finished or Stopped;
        // only Finished counts as a success.
        return page->updater() && (page->updater()->step() == FWUpdater::Finished || page->updater()->step() == FWUpdater::Stopped);
    };
    const bool done = connected && waitFor(ended, kFlashTimeoutMs);
    const qint64 elapsedMs = clock.elapsed();
    FileDialogs::setHandler(previous);
    const QVector<quint32> requests = requestsTaken(sim);
    const bool ok = done && page->updater()->step() == FWUpdater::Finished;
    // Floor at no bit rate, as the simulator here runs without --baud.
    const qint64 floorMs = sequenceFloorMs(requests, 0) + kSimRestartMs;
    rows.append({QStringLiteral("Firmware update, 100 KiB image (window, \"Start\")"),
                 ok ? ms(double(elapsedMs)) : QStringLiteral("failed"),
                 QStringLiteral("%1 ms (%2 requests at the link's pacing + %3 ms restart)")
                     .arg(floorMs).arg(requests.size()).arg(kSimRestartMs),
                 QStringLiteral("click on \"Start\" to the converter's first answer with its new firmware, backup included, one run")});
}

QString table(const QVector<Row> &rows)
{
    QString text = QStringLiteral("| Measure | Measured | Floor or limit | How |\n|---|---|---|---|\n");
    for (const Row &row : rows)
        text += QStringLiteral("| %1 | %2 | %3 | %4 |\n").arg(row.what, row.measured, row.floor, row.note);
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    // As the tool itself does: no GL driver for a window that never draws with OpenGL.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    // QStandardPaths test mode keeps the window in this process away from the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    // The window's debug lines would bury the table; stalls and warnings stay.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Measures the tool against pelmar-sim and writes a Markdown table."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("out"), QStringLiteral("Markdown file to write (default: print only)."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("only"), QStringLiteral("Sections, comma-separated: start,search,sequences,live,endurance,firmware,multi."),
                      QStringLiteral("LIST")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs per timed figure (default 6)."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("live-minutes"), QStringLiteral("Length of the live run (default 10)."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("live-cpu-seconds"),
                      QStringLiteral("Each of the live run's CPU windows, trend visible and hidden (default 30)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("endurance-runs"), QStringLiteral("READ + Write EXT pairs under faults (default 20)."),
                      QStringLiteral("N")});
    parser.process(app);

    Options options;
    options.binDir = QCoreApplication::applicationDirPath();
    options.out = parser.value(QStringLiteral("out"));
    // --only is split on commas; a name that matches no section runs nothing.
    options.sections = parser.isSet(QStringLiteral("only"))
        ? parser.value(QStringLiteral("only")).split(QLatin1Char(','))
        : QStringList{QStringLiteral("start"), QStringLiteral("search"), QStringLiteral("sequences"),
                      QStringLiteral("live"), QStringLiteral("endurance"), QStringLiteral("firmware"),
                      QStringLiteral("multi")};
    if (parser.isSet(QStringLiteral("runs")))
        options.runs = std::max(1, parser.value(QStringLiteral("runs")).toInt());
    if (parser.isSet(QStringLiteral("live-minutes")))
        options.liveMinutes = std::max(1, parser.value(QStringLiteral("live-minutes")).toInt());
    if (parser.isSet(QStringLiteral("live-cpu-seconds")))
        options.liveCpuSeconds = std::max(1, parser.value(QStringLiteral("live-cpu-seconds")).toInt());
    if (parser.isSet(QStringLiteral("endurance-runs")))
        options.enduranceRuns = std::max(1, parser.value(QStringLiteral("endurance-runs")).toInt());

    // No box may wait for a click that never comes; every one is counted instead.
    int boxes = 0;
    // Every box is logged to standard error and answered with Ok at once.
    MessageBoxes::setHandler([&boxes](const MessageBoxes::Request &request) {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", qPrintable(request.text));
        return QMessageBox::Ok;
    });

    TerminationSignals termination;
    // Waits notice the flag within a few milliseconds in waitFor and within 100 ms in runFor.
    QObject::connect(&termination, &TerminationSignals::terminationRequested, [](int) { g_interrupted = true; });

    // Load average before and after the sections, for the heading.
    const QString loadBefore = HarnessProbes::loadAverage();
    const QDateTime began = QDateTime::currentDateTime();
    QVector<Row> rows;
    if (options.sections.contains(QLatin1String("start")))
        measureStart(options, rows);
    if (options.sections.contains(QLatin1String("search")))
        measureSearch(options, rows);
    if (options.sections.contains(QLatin1String("sequences"))) {
        // Sequences run twice: on a line without a bit rate and at 115200 Bd.
        measureSequences(options, rows, false);
        measureSequences(options, rows, false, kLineBaud);
    }
    if (options.sections.contains(QLatin1String("live")))
        measureSequences(options, rows, true);
    if (options.sections.contains(QLatin1String("endurance")))
        measureEndurance(options, rows);
    if (options.sections.contains(QLatin1String("firmware"))) {
        measureFirmware(options, rows, 0);
        measureFirmware(options, rows, kLineBaud);
        measureFirmwareWindow(options, rows);
    }
    if (options.sections.contains(QLatin1String("multi")))
        measureMultiFlash(options, rows);

    const QString text = QStringLiteral("Measured %1 on %2.\nLoad average (1, 5, 15 min) %3 before, %4 after; "
                                        "%5 message boxes.\n\n%6")
                             .arg(began.toString(Qt::ISODate), HarnessProbes::machineText(), loadBefore,
                                  HarnessProbes::loadAverage())
                             .arg(boxes)
                             .arg(table(rows));
    std::fputs(qPrintable(text), stdout);
    // After an interruption the table is printed but the file is not touched, and the exit code is
    // 1.
    if (g_interrupted) {
        std::fputs("interrupted: nothing written\n", stderr);
        return 1;
    }
    if (!options.out.isEmpty()) {
        // Only the harness's own block is replaced; what was written around it by hand stays.
        // A run of some sections only has a block of its own, so it never replaces other sections' rows.
        const QString block = parser.isSet(QStringLiteral("only"))
            ? QStringLiteral("harness table: ") + options.sections.join(QLatin1Char(','))
            : QStringLiteral("harness table");
        const QString begin = QStringLiteral("<!-- %1 -->\n").arg(block);
        const QString end = QStringLiteral("<!-- end of %1 -->\n").arg(block);
        QFile file(options.out);
        // A missing or unreadable file gives an empty document, so the block becomes the whole
        // file.
        QString document = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        file.close();
        const int from = document.indexOf(begin);
        const int to = document.indexOf(end);
        // The block is replaced from its begin marker through its end marker; without both in
        // order it is appended.
        if (from >= 0 && to > from)
            document.replace(from, to + end.size() - from, begin + text + end);
        else
            document += begin + text + end;
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(document.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(options.out));
            return 1;
        }
    }
    return 0;
}
