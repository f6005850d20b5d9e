#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What pelmar-cli said and how it ended.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// How pelmar-cli is run: in which folder, which program, with which environment, for how long at most.
struct CliCall {
    CliCall(const QString &folder = QString()); // NOLINT: a folder alone is the usual call
    QString folder; // empty: the test's own
    QString program; // pelmar-cli beside the test
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    int limitMs = defaultLimitMs;

    static inline int defaultLimitMs = 60000;
};

// Runs pelmar-cli to its end as a user runs it; one that does not end within the limit is killed
// and said so in `err`.
CliRun runCli(const QStringList &args, const CliCall &call = CliCall());
