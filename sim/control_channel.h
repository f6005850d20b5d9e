#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

// Reads command lines from a file descriptor (standard input or a FIFO) and hands each to a handler.
class ControlChannel : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QString &line)>;

    ControlChannel(int fd, Handler handler, QObject *parent = nullptr);
    ~ControlChannel() override;

    // Creates the FIFO at `path` (or uses an existing one) and opens it; -1 with `error` set on failure.
    // `created` tells whether this call made the FIFO.
    static int openFifo(const QString &path, bool &created, QString &error);

    void setCloseOnDestruction(bool close) { m_closeOnDestruction = close; }
    // Called once when the input ends (its writer closed it, or went away).
    void setOnEnd(std::function<void()> onEnd) { m_onEnd = std::move(onEnd); }

private:
    void onReadable();

    int m_fd = -1;
    bool m_closeOnDestruction = false;
    Handler m_handler;
    std::function<void()> m_onEnd;
    bool m_ended = false;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_partial;
};
