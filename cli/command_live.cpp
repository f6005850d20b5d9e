#include "cli/cli_command_list.h"

#include "cli/cli_job.h"
#include "cli/event_wait.h"
#include "cli/live_csv.h"
#include "cli/target_session.h"
#include "link/message_catalogue.h"
#include "services/termination_signals.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace {

// The poll's due time is looked at this often.
constexpr int kPollSliceMs = 10;

} // namespace

// `live [--count N] [--interval MS]`: live data, one CSV line (or JSON object) a poll.
int CliCommand::live(CliJob &job)
{
    if (const int status = job.connectTarget())
        return status;
    const CliOptions &options = job.options();
    TargetSession &session = job.session();
    // One process has one set of handlers: the runner of several converters owns them and tells by `stop`.
    std::unique_ptr<TerminationSignals> termination;
    bool interrupted = false;
    if (!job.hooks().stop) {
        termination = std::make_unique<TerminationSignals>();
        QObject::connect(termination.get(), &TerminationSignals::terminationRequested, &session,
                         [&interrupted](int) { interrupted = true; });
    }
    const std::atomic_bool *stop = job.hooks().stop;
    const auto stopped = [&] { return interrupted || (stop && stop->load()); };

    // The analog outputs' unit (V or mA) is the converter's build, named in its master code.
    QByteArray hardware;
    const Outcome asked = session.ask(MSG_HW_CONFIG_GET, {}, hardware);
    if (!asked.ok)
        return job.failTransfer(QStringLiteral("live data"), asked);
    const bool currentOutputs = hasCurrentOutputs(recordFromBytes<qv__pc_link__hardware_config_t>(hardware));
    if (!options.json)
        job.printResult(QString::fromLatin1(liveCsvHeader(currentOutputs)));
    QElapsedTimer clock;
    clock.start();
    for (int poll = 0; !stopped() && !job.outputClosed() && (options.count == 0 || poll < options.count); ++poll) {
        const qint64 due = qint64(poll) * options.intervalMs;
        EventWait::until([&] { return stopped() || clock.elapsed() >= due; }, EventWait::kNoLimitMs, kPollSliceMs);
        if (stopped())
            break;
        QByteArray answer;
        const Outcome outcome = session.ask(MSG_GET_LIVE_DATA, {}, answer);
        if (!outcome.ok)
            return job.failTransfer(QStringLiteral("live data"), outcome);
        const QDateTime time = QDateTime::currentDateTimeUtc();
        const auto live = recordFromBytes<qv__pc_link__live_data_t>(answer);
        if (options.json)
            job.printJson(liveJson(time, live, currentOutputs), true);
        else
            job.printResult(QString::fromLatin1(liveCsvLine(time, live)));
    }
    return ExitSuccess;
}
