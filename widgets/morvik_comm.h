#pragma once

#include "link/target_link.h"

#include <QStringList>
#include <QWidget>

class LinkController;

// The main window's handle on the serial link to the target. The link itself
// (search, queue, resends, keep-alive) lives in LinkController, which needs no
// widget; this class only gives it the widget identity the window expects.
class MorvikComm : public QWidget, public TargetLink // never shown
{
    Q_OBJECT
public:
    // Starts searching at once.
    explicit MorvikComm(QWidget *parent = nullptr, const QStringList &extraPorts = {});
    ~MorvikComm() override;

    // Ports probed first and always (--port, --simulate).
    void setExtraPorts(const QStringList &paths);
    using TargetLink::queueRequest;
    // Body length queued, or -1 for an unassigned id or a full queue; `done` as LinkController's.
    int queueRequest(quint32 id, const void *body, LinkCompletion done) override;
    // Newest body only, waits for room rather than being refused (LinkController::queueLatest).
    int queueLatest(quint32 id, const void *body) override;
    // 1 while a target is connected.
    int connected() const override;
    // The connected port's system location, for the status bar.
    QString portName() const;
    // Used by the firmware updater, so the target's restart is not taken for a loss.
    void restartAliveTimer() override;
    void restartIdleTimer() override;
    QMetaObject::Connection watchAnswers(QObject *context, AnswerWatcher watcher) override;
    // True once the connected converter's own hardware configuration has arrived; the window
    // sets it. Before that no hardware configuration may be written.
    bool hardwareConfigArrived() const override { return m_hardwareConfigArrived; }
    void setHardwareConfigArrived(bool arrived) { m_hardwareConfigArrived = arrived; }

signals:
    void sig_ConnectionChanged(int connected);
    // The body is valid only during the synchronous delivery; receivers copy what they keep.
    void sig_DataReceived(unsigned int id, unsigned char *body);
    // A port problem the user can fix (e.g. a port we may not open); shown once.
    void sig_PortMessage(const QString &text);
    // What the search sees while no target is connected.
    void sig_SearchStatus(const QString &text);

private slots:
    // One step of the link; the link's own 20 ms tick runs it.
    void MainTimeOut();
    // Pulls the bytes the port has received into the link's ring.
    void SerialRxCallback();

private:
    LinkController *m_link = nullptr;
    bool m_hardwareConfigArrived = false;
};
