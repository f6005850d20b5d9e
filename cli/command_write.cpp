#include "cli/cli_command_list.h"

#include "cli/cli_job.h"
#include "cli/target_session.h"
#include "files/project_text.h"
#include "link/answer_silence.h"
#include "link/config_diff.h"
#include "link/sequence_progress.h"

namespace {

// Reads `written`'s memory back and compares; on a difference the RAM gets what was sent again.
int verifyWritten(CliJob &job, const TargetSet &written, const AnswerSilence &silence)
{
    const int memory = job.options().memory;
    TargetSet readBack;
    if (const int status = job.readConfiguration(memory, readBack, QStringLiteral("verify %1").arg(memoryName(memory))))
        return status;
    const QVector<FieldDifference> differences = ConfigDiff::compare(readBack, written, ConfigDiff::Scope::Written);
    if (differences.isEmpty())
        return ExitSuccess;
    const QString cause = silence.heard() ? QStringLiteral("the converter restarted during the write; ") : QString();
    QString text = QStringLiteral("verification failed: %1%2 holds %3 field(s) other than written "
                                  "(field: converter -> written):")
                       .arg(cause, memoryName(memory)).arg(differences.size());
    for (const QString &line : ConfigDiff::summary(differences).split(QLatin1Char('\n')))
        text += QStringLiteral("\n  ") + line;
    // The read-back loaded the memory into RAM; the converter goes on with what was sent.
    if (memory != SequenceProgress::MemoryRam) {
        TargetSet ignored;
        text += job.session().run(ramWriteRequests(written), ignored).ok
            ? QStringLiteral("\n  RAM has been written again with what was sent.")
            : QStringLiteral("\n  RAM could not be written again; it holds what the memory holds.");
    }
    return job.fail(ExitVerifyMismatch, text);
}

} // namespace

// `write FILE.lin [--to MEMORY] [--no-verify]`: the project into the target, then read back.
int CliCommand::write(CliJob &job)
{
    const CliOptions &options = job.options();
    TargetSet project;
    if (const int status = job.loadProjectThenConnect(project))
        return status;

    // As the window does: READ, load, write, so the target's own fields stay its own.
    TargetSet targetSet;
    if (const int status = job.readConfiguration(SequenceProgress::MemoryRam, targetSet, QStringLiteral("read ram")))
        return status;
    applyProjectPart(project, targetSet);
    const QString label = QStringLiteral("write %1").arg(memoryName(options.memory));
    TargetSet unchanged = targetSet;
    AnswerSilence silence;
    const Outcome written =
        job.session().run(writeSequence(targetSet, options.memory), unchanged, [&](int done, int total) {
            // The store itself may take seconds; only a pause among the RAM writes tells of a restart.
            if (done == 0)
                silence.start();
            else if (done < total)
                silence.answered();
            job.progress().step(label, done, total);
        });
    if (!written.ok)
        return job.failTransfer(label, written);
    job.progress().finish();

    if (options.verify) {
        if (const int status = verifyWritten(job, targetSet, silence))
            return status;
    }
    job.printResult(QStringLiteral("written to %1%2").arg(memoryName(options.memory),
                                                           options.verify ? QStringLiteral(", verified") : QString()));
    return ExitSuccess;
}
