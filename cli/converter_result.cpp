/*
 * Ranks exit statuses and turns one converter's result into either a summary line or a JSON
 * object, for a run over several converters. Severity comes from a fixed order list, and
 * mostSevereStatus folds the results through exitSeverity. Both summary forms share the same
 * one-line failure text and the same elapsed seconds.
 */
#include "cli/converter_result.h"

#include "cli/cli_options.h"

namespace {

constexpr double kMsPerSecond = 1000.0;
// Most severe first.
constexpr int kSeverityOrder[] = {ExitTransferFailed, ExitVerifyMismatch, ExitBadFile, ExitChecksumLibrary,
                                  ExitNoTarget, ExitUsage};
// Statuses that are not in the list rank just above this one.
constexpr int kUnlistedRankAbove = ExitNoTarget;

int listedRank(int status)
{
    constexpr int count = int(sizeof(kSeverityOrder) / sizeof(kSeverityOrder[0]));
    for (int i = 0; i < count; ++i) {
        if (kSeverityOrder[i] == status)
            return 2 * (count - i);
    }
    return -1;
}

// The failure on one line: a message may name each port it looked at on a line of its own.
QString failureLine(const QString &failure)
{
    QStringList parts;
    for (const QString &line : failure.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        parts << line.trimmed();
    return parts.join(QStringLiteral("; "));
}

double seconds(const ConverterResult &result)
{
    return double(result.elapsedMs) / kMsPerSecond;
}

} // namespace

int exitSeverity(int status)
{
    if (status == ExitSuccess)
        return 0;
    const int rank = listedRank(status);
    // An unlisted status gets ExitNoTarget's rank plus one, which is 5, so it sits between no
    // target (4) and the checksum library (6).
    return rank >= 0 ? rank : listedRank(kUnlistedRankAbove) + 1;
}

int mostSevereStatus(const QVector<ConverterResult> &results, int none)
{
    if (results.isEmpty())
        return none;
    // Success ranks 0, so any failure replaces it; when two results are equally severe, the first
    // one seen is kept.
    int status = ExitSuccess;
    for (const ConverterResult &result : results) {
        if (exitSeverity(result.status) > exitSeverity(status))
            status = result.status;
    }
    return status;
}

QString summaryLine(const ConverterResult &result)
{
    const QString device = result.identified ? QStringLiteral("device %1").arg(result.deviceId)
                                             : QStringLiteral("no target");
    const QString elapsed = QString::number(seconds(result), 'f', 1);
    if (result.status == ExitSuccess)
        return QStringLiteral("summary: %1: %2: ok (%3 s)").arg(result.port, device, elapsed);
    return QStringLiteral("summary: %1: %2: status %3 (%4 s): %5")
        .arg(result.port, device).arg(result.status).arg(elapsed, failureLine(result.failure));
}

QJsonObject summaryJson(const ConverterResult &result)
{
    QJsonObject summary{{QStringLiteral("port"), result.port},
                        {QStringLiteral("device"), result.identified ? QJsonValue(qint64(result.deviceId)) : QJsonValue()},
                        {QStringLiteral("status"), result.status},
                        {QStringLiteral("seconds"), qRound(seconds(result) * 10) / 10.0}};
    if (result.status != ExitSuccess)
        summary.insert(QStringLiteral("failure"), failureLine(result.failure));
    if (!result.json.isEmpty())
        summary.insert(QStringLiteral("result"), result.json);
    return summary;
}
