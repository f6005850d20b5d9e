#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// The simulated target as a child process: started beside the executable, its pseudo-terminal
// announced on the first line of its output, stopped with the tool.
class SimulatorProcess : public QObject
{
    Q_OBJECT
public:
    explicit SimulatorProcess(QObject *parent = nullptr);
    ~SimulatorProcess() override;

    // pelmar-sim in the folder of the running executable.
    static QString defaultProgram();

    // Returns false (and emits failed) when the program is missing; the port follows later.
    bool start(const QString &program = defaultProgram(), const QStringList &arguments = {});
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QString portPath() const { return m_portPath; }

signals:
    void portReady(const QString &path);
    void failed(const QString &text);

private:
    void readOutput();

    // Dies with the tool even when the tool itself is killed.
    class ChildProcess : public QProcess
    {
    public:
        void setParentPid(qint64 pid) { m_parentPid = pid; }

    protected:
        void setupChildProcess() override;

    private:
        qint64 m_parentPid = 0;
    };

    ChildProcess m_process;
    QByteArray m_firstLine;
    QString m_portPath;
};
