/*
 * Lists the ports a search would try, drawn from the --port names, the ports environment variable
 * and the system's serial ports, with whether each can be used, and never connects to a target.
 * The survey is made once and printed in one of two forms: a single JSON object holding a ports
 * array, or one tab-separated line per port. When the text form has nothing to show, it prints a
 * note instead.
 */
#include "cli/cli_command_list.h"

#include "cli/cli_job.h"
#include "cli/port_survey.h"
#include "link/port_discovery.h"

#include <QJsonArray>
#include <QJsonObject>

// `ports`: every port the search would probe, and whether it can be used; no target is asked.
int CliCommand::ports(CliJob &job)
{
    const CliOptions &options = job.options();
    const QVector<SurveyedPort> surveyed = PortSurvey::survey(
        options.ports, qEnvironmentVariable(kPortsEnvironmentVariable), systemSerialPorts(), true);
    if (options.json) {
        QJsonArray list;
        for (const SurveyedPort &port : surveyed)
            list.append(QJsonObject{{QStringLiteral("path"), port.path},
                                    {QStringLiteral("source"), SurveyedPort::sourceName(port.source)},
                                    {QStringLiteral("probed"), port.probed},
                                    {QStringLiteral("usable"), port.usable},
                                    {QStringLiteral("reason"), port.reason}});
        job.printJson({{QStringLiteral("ports"), list}});
        return ExitSuccess;
    }
    // Only the text form reports an empty survey this way; the JSON form above prints an empty
    // array and still succeeds.
    if (surveyed.isEmpty()) {
        job.progress().note(QStringLiteral("no port to probe: no --port, %1 is empty and no serial port is present")
                                .arg(QLatin1String(kPortsEnvironmentVariable)));
        return ExitSuccess;
    }
    for (const SurveyedPort &port : surveyed)
        job.printResult(QStringLiteral("%1\t%2\t%3: %4")
                            .arg(port.path, SurveyedPort::sourceName(port.source),
                                 port.usable ? QStringLiteral("usable") : QStringLiteral("not usable"), port.reason));
    return ExitSuccess;
}
