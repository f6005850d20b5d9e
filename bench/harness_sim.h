#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// pelmar-sim in a process of its own, as a user runs it beside the tool; its control commands go
// through its standard input.
class HarnessSim
{
public:
    explicit HarnessSim(const QString &program) : m_program(program) {}
    ~HarnessSim();

    // Starts the simulator with `arguments`; false with `error()` set when it gives no device path.
    bool start(const QStringList &arguments = {});
    QString devicePath() const { return m_devicePath; }
    QString error() const { return m_error; }
    // Runs one control command and returns its answer line ("ok ...", "error: ...").
    QString command(const QString &line);
    // What the simulator wrote to standard error since the last call (with --verbose, a line a frame).
    QString takeErrorOutput() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QString m_program;
    QProcess m_process;
    QString m_devicePath;
    QString m_error;
};
