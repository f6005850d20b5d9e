/*
 * Compares the target's configuration with a project file and reports each differing field. The
 * project is loaded before connecting; the chosen memory is then read, and ConfigDiff::compare
 * lists the fields in project scope. The differences are printed as text lines or as one JSON
 * object, and a one-line outcome goes out as a progress message.
 */
#include "cli/cli_command_list.h"

#include "cli/cli_job.h"
#include "link/config_diff.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

// `diff FILE.lin`: what the target would change to if the project were written.
int CliCommand::diff(CliJob &job)
{
    const CliOptions &options = job.options();
    TargetSet project;
    if (const int status = job.loadProjectThenConnect(project))
        return status;
    TargetSet converter;
    if (const int status = job.readConfiguration(options.memory, converter,
                                                 QStringLiteral("read %1").arg(memoryName(options.memory))))
        return status;
    // The converter comes first and the project second, matching each difference's "converter ->
    // project" order.
    const QVector<FieldDifference> differences = ConfigDiff::compare(converter, project, ConfigDiff::Scope::Project);
    const QString fileName = QFileInfo(options.file).fileName();
    const QString outcome = differences.isEmpty()
        ? QStringLiteral("the target holds %1").arg(fileName)
        : QStringLiteral("%1 field(s) differ from %2").arg(differences.size()).arg(fileName);
    if (options.json) {
        QJsonArray list;
        for (const FieldDifference &difference : differences)
            list.append(QJsonObject{{QStringLiteral("page"), difference.page},
                                    {QStringLiteral("section"), difference.section},
                                    {QStringLiteral("field"), difference.field},
                                    {QStringLiteral("converter"), difference.converter},
                                    {QStringLiteral("project"), difference.expected}});
        QJsonObject result = job.deviceAndMemoryJson();
        result.insert(QStringLiteral("file"), QFileInfo(options.file).absoluteFilePath());
        result.insert(QStringLiteral("differs"), !differences.isEmpty());
        result.insert(QStringLiteral("differences"), list);
        job.printJson(result);
    } else {
        for (const FieldDifference &difference : differences)
            job.printResult(ConfigDiff::line(difference));
    }
    // message is not held back by --quiet, so the outcome is shown either way.
    job.progress().message(outcome);
    // A difference gives status 1 (ExitDiffers) rather than one of the failure codes; 0 means no
    // field differs.
    if (!differences.isEmpty()) {
        job.setFailure(outcome);
        return ExitDiffers;
    }
    return ExitSuccess;
}
