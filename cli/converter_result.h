#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// What one converter's job came to when pelmar-cli served several at once: plain data, so a summary
// line or a JSON object can be made of it alike.
struct ConverterResult {
    QString port;
    bool identified = false; // a target answered on the port
    quint32 deviceId = 0;    // valid when identified
    int status = 0;          // the job's exit status (CliExit)
    QString failure;         // what went wrong, empty on success
    QStringList results;     // the job's result lines, in order
    QJsonObject json;        // --format json: the object of detect or read
    qint64 elapsedMs = 0;    // from the job's start to its end
};

// Rank of an exit status when several converters ended differently: higher is more severe. A
// converter possibly left half-written (6) comes first, then one that holds other than was meant (7),
// then files (4), the checksum library (5), no target (3) and the command line (2); codes not listed
// rank between 3 and 5, success lowest.
int exitSeverity(int status);
// The status of the whole run: 0 when every one succeeded, otherwise the most severe; `none` when
// there are no results.
int mostSevereStatus(const QVector<ConverterResult> &results, int none);
// "summary: PORT: device N: ok (2.4 s)" or "summary: PORT: device N: status S (2.4 s): failure".
QString summaryLine(const ConverterResult &result);
// The same for --format json: {"port", "device" (the id, or null), "status", "seconds", "failure" (when
// it failed), "result" (detect, read, diff: the object one converter gives)}.
QJsonObject summaryJson(const ConverterResult &result);
