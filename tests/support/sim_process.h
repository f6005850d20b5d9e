#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// One pelmar-sim process for a test: its device paths read from its first lines, its request trace
// (with --verbose) gathered from standard error, stopped with SIGTERM when the test is done with it.
class SimProcess
{
public:
    static constexpr int kStartMs = 15000;
    static constexpr int kAnswerMs = 5000;

    // `leading` go before the arguments of every start.
    explicit SimProcess(const QStringList &leading = {});
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // pelmar-sim beside the test.
    static QString program();

    // Starts the simulator and reads `count` device paths, one a line; true when all came.
    bool start(const QStringList &args = {}, int count = 1);
    QString device() const { return m_devices.value(0); }
    QStringList devices() const { return m_devices; }

    // The next line of standard output (trimmed; empty when none came in time).
    QString readLine(int timeoutMs = kAnswerMs);
    // A control command on standard input, and its answer line.
    QString command(const QString &line);
    // A control command whose answer nobody waits for.
    bool send(const QByteArray &line);
    // The requests received so far, by name; with `device`, only those of that converter.
    QStringList received(const QString &device = QString());

    // SIGTERM, and the exit code it leads to (-1 when it did not stop normally).
    int stop();
    // The converter loses power: its pseudo-terminal goes with it.
    void kill();
    QProcess &process() { return m_process; }

private:
    QStringList m_leading;
    QProcess m_process;
    QStringList m_devices;
    QString m_trace;
};
