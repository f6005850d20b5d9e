#include "cli/cli_commands.h"

#include "cli/target_session.h"
#include "files/checksum_library.h"
#include "files/project_file.h"
#include "files/project_text.h"
#include "link/config_diff.h"
#include "link/sequence_progress.h"

#include <QFileInfo>

// `diff FILE.lin`: what the target would change to if the project were written.
int CliCommands::diff()
{
    std::unique_ptr<ChecksumLibrary> library;
    if (const int status = requireChecksumLibrary(library))
        return status;
    TargetSet project;
    const ProjectFileResult loaded = loadProjectFile(project, m_options.file, *library);
    if (!loaded.ok)
        return fail(ExitBadFile, loaded.text.isEmpty()
                                     ? QStringLiteral("%1: the file holds no project").arg(m_options.file)
                                     : QStringLiteral("%1: %2").arg(m_options.file, loaded.text));
    if (const int status = connectTarget())
        return status;
    TargetSet converter;
    const QString label = m_options.memory == SequenceProgress::MemoryExternal ? QStringLiteral("read ext")
        : m_options.memory == SequenceProgress::MemoryInternal                ? QStringLiteral("read int")
                                                                               : QStringLiteral("read ram");
    if (const int status = readConfiguration(m_options.memory, converter, label))
        return status;
    const QVector<FieldDifference> differences = ConfigDiff::compare(converter, project, ConfigDiff::Scope::Project);
    for (const FieldDifference &difference : differences)
        printResult(ConfigDiff::line(difference));
    if (!differences.isEmpty()) {
        m_progress.message(QStringLiteral("%1 field(s) differ from %2").arg(differences.size())
                               .arg(QFileInfo(m_options.file).fileName()));
        return ExitDiffers;
    }
    m_progress.message(QStringLiteral("the target holds %1").arg(QFileInfo(m_options.file).fileName()));
    return ExitSuccess;
}
