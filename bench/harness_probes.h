#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// What the harness reads off a running process and off the tool's support log.
namespace HarnessProbes {

// Resident set size of `pid` (0: this process) in KiB, -1 when unreadable.
qint64 residentKiB(qint64 pid = 0);
// User plus system CPU time of `pid` (0: this process) in milliseconds, -1 when unreadable.
qint64 cpuTimeMs(qint64 pid = 0);

// Wall-clock time of the first log line after `from` whose text contains `needle`; invalid when none.
QDateTime logTime(const QStringList &lines, const QString &needle, int from = 0);
// From the watchdog's last summary line: the longest stall in `phase` or, with `busiest`, the most
// CPU time of the window's thread inside one stall; -1 when there is none.
qint64 stallFigure(const QStringList &lines, const QString &phase, bool busiest = false);

double median(QVector<double> values);

// "nproc", CPU model and memory of this machine, and its load average now.
QString machineText();
QString loadAverage();

} // namespace HarnessProbes
