/*
 * Connects to the target and prints its identity: with --format json the device object, otherwise
 * four "name: value" lines for id, port, firmware and hardware.
 */
#include "cli/cli_command_list.h"

#include "cli/cli_job.h"
#include "cli/target_session.h"

// `detect`: which target answers, and on which port.
int CliCommand::detect(CliJob &job)
{
    if (const int status = job.connectTarget())
        return status;
    TargetSession &session = job.session();
    const qv__pc_link__get_id_data_t &id = session.identity();
    // The JSON branch returns early, so the text lines appear only without --format json.
    if (job.options().json) {
        job.printJson(job.deviceJson());
        return ExitSuccess;
    }
    job.printResult(QStringLiteral("id: %1").arg(id.deviceId));
    job.printResult(QStringLiteral("port: %1").arg(session.portName()));
    job.printResult(QStringLiteral("firmware: %1").arg(QString::fromLocal8Bit(textField(id.firmwareVersion))));
    job.printResult(QStringLiteral("hardware: %1").arg(id.hardwareVersion));
    return ExitSuccess;
}
