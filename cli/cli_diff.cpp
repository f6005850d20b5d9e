/*
 * Loads and checks the project file and only then connects, so a bad file never touches the
 * target. It then reads the configuration from the chosen memory and compares the converter's
 * fields with the project's. The differences go out either as one JSON object or as one text line
 * each. Any difference ends the job with ExitDiffers rather than a failure, and the outcome text
 * is recorded for the summary.
 */
#include "cli/cli_commands.h"

#include "cli/target_session.h"
#include "files/checksum_library.h"
#include "files/project_file.h"
#include "files/project_text.h"
#include "link/config_diff.h"
#include "link/sequence_progress.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

// `diff FILE.lin`: what the target would change to if the project were written.
int CliCommands::diff()
{
    std::unique_ptr<ChecksumLibrary> library;
    // Without the checksum library the project file cannot be checked, so nothing else is tried.
    if (const int status = requireChecksumLibrary(library))
        return status;
    TargetSet project;
    const ProjectFileResult loaded = loadProjectFile(project, m_options.file, *library);
    // A load that fails without a reason still names the file, as "FILE: the file holds no
    // project".
    if (!loaded.ok)
        return fail(ExitBadFile, loaded.text.isEmpty()
                                     ? QStringLiteral("%1: the file holds no project").arg(m_options.file)
                                     : QStringLiteral("%1: %2").arg(m_options.file, loaded.text));
    if (const int status = connectTarget())
        return status;
    TargetSet converter;
    // Any memory other than external or internal is read as RAM, matching memoryName's default.
    const QString label = m_options.memory == SequenceProgress::MemoryExternal ? QStringLiteral("read ext")
        : m_options.memory == SequenceProgress::MemoryInternal                ? QStringLiteral("read int")
                                                                               : QStringLiteral("read ram");
    if (const int status = readConfiguration(m_options.memory, converter, label))
        return status;
    // The converter's values are the ones read, and the project's values are what the target would
    // take if the file were written.
    const QVector<FieldDifference> differences = ConfigDiff::compare(converter, project, ConfigDiff::Scope::Project);
    const QString fileName = QFileInfo(m_options.file).fileName();
    // Example: three differences in plant.lin give "3 field(s) differ from plant.lin".
    const QString outcome = differences.isEmpty()
        ? QStringLiteral("the target holds %1").arg(fileName)
        : QStringLiteral("%1 field(s) differ from %2").arg(differences.size()).arg(fileName);
    if (m_options.json) {
        QJsonArray list;
        for (const FieldDifference &difference : differences)
            list.append(QJsonObject{{QStringLiteral("page"), difference.page},
                                    {QStringLiteral("section"), difference.section},
                                    {QStringLiteral("field"), difference.field},
                                    {QStringLiteral("converter"), difference.converter},
                                    {QStringLiteral("project"), difference.expected}});
        QJsonObject result = deviceAndMemoryJson();
        result.insert(QStringLiteral("file"), QFileInfo(m_options.file).absoluteFilePath());
        // "differs" repeats whether the list is non-empty, so a reader need not count it.
        result.insert(QStringLiteral("differs"), !differences.isEmpty());
        result.insert(QStringLiteral("differences"), list);
        printJson(result);
    } else {
        for (const FieldDifference &difference : differences)
            printResult(ConfigDiff::line(difference));
    }
    // The outcome message goes out after the results, whatever the output format.
    m_progress.message(outcome);
    if (!differences.isEmpty()) {
        // The outcome of a job that ends with a status other than 0, for the summary and the log.
        m_failure = outcome;
        return ExitDiffers;
    }
    return ExitSuccess;
}
