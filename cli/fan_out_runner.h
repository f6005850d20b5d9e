#pragma once

#include "cli/cli_options.h"
#include "cli/converter_result.h"

#include <QMutex>
#include <QHash>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

// pelmar-cli on several converters at once (two or more --port, or --all): one thread a converter,
// each with a link of its own that searches only its own port and runs the one-converter job of
// CliCommands. Lines are prefixed with the port; a summary line per converter ends the run.
class FanOutRunner
{
public:
    explicit FanOutRunner(const CliOptions &options);
    ~FanOutRunner();

    // Whether `options` ask for several converters; one port or none keeps the one-converter tool.
    static bool applies(const CliOptions &options);
    // The commands that run on several converters.
    static QStringList commands();

    // The exit status of the whole run.
    int run();
    // One per converter, in the order their ports were taken.
    QVector<ConverterResult> results() const;

private:
    struct Worker;

    int runConverters();
    int checkOptions();
    QStringList portsToSearch() const;
    bool isNoConverter(const ConverterResult &result) const;
    void startWorker(const QString &port, double timeoutS);
    void runWorker(Worker &worker);
    // Writes `text` (maybe several lines) prefixed with the port; with --all a port's lines are held
    // until a target answers there, and dropped when none does.
    // --format json: a poll of live goes out at once with its port; detect's or read's object waits for the summary.
    void takeJson(Worker &worker, const QJsonObject &object);
    void emitLines(Worker &worker, std::FILE *stream, const QString &text);
    void writeLines(const QString &port, std::FILE *stream, const QString &text);
    QString claimProjectFile(Worker &worker, quint32 deviceId, QString &error);

    CliOptions m_options;
    std::vector<std::unique_ptr<Worker>> m_workers;
    QStringList m_started; // canonical paths of the ports with a worker
    QString m_environmentPorts; // PELMAR_PORTS as the run found it
    std::atomic_bool m_stop{false};
    mutable QMutex m_mutex; // the output streams and the workers' shared fields
    QHash<quint32, QString> m_projectFiles; // read -o FOLDER: device id -> port that claimed it
    QString m_outcome; // for the support log's outcome line
};
