/*
 * Forwards each call to a LinkController that it creates as its child, and relays that
 * controller's four signals as its own so receivers connect to this widget. The widget is hidden
 * at construction. Its only state besides the link is the hardware-configuration flag.
 */
#include "widgets/morvik_comm.h"

#include "link/link_controller.h"

MorvikComm::MorvikComm(QWidget *parent, const QStringList &extraPorts)
    : QWidget(parent), m_link(new LinkController(this, extraPorts))
{
    hide();
    connect(m_link, &LinkController::sig_ConnectionChanged, this, &MorvikComm::sig_ConnectionChanged);
    connect(m_link, &LinkController::sig_DataReceived, this, &MorvikComm::sig_DataReceived);
    connect(m_link, &LinkController::sig_PortMessage, this, &MorvikComm::sig_PortMessage);
    connect(m_link, &LinkController::sig_SearchStatus, this, &MorvikComm::sig_SearchStatus);
}

MorvikComm::~MorvikComm() = default;

void MorvikComm::setExtraPorts(const QStringList &paths)
{
    m_link->setExtraPorts(paths);
}

int MorvikComm::queueRequest(quint32 id, const void *body, LinkCompletion done)
{
    return m_link->queueRequest(id, body, std::move(done));
}

int MorvikComm::queueLatest(quint32 id, const void *body)
{
    return m_link->queueLatest(id, body);
}

int MorvikComm::connected() const
{
    return m_link->connected();
}

QString MorvikComm::portName() const
{
    return m_link->portName();
}

void MorvikComm::restartAliveTimer()
{
    m_link->restartAliveTimer();
}

void MorvikComm::restartIdleTimer()
{
    m_link->restartIdleTimer();
}

QMetaObject::Connection MorvikComm::watchAnswers(QObject *context, AnswerWatcher watcher)
{
    // The watcher is moved into the lambda. Qt drops the connection when context is destroyed, so
    // the watcher never runs after its owner is gone.
    return connect(this, &MorvikComm::sig_DataReceived, context,
                   [watcher = std::move(watcher)](unsigned int id, unsigned char *body) { watcher(id, body); });
}

void MorvikComm::MainTimeOut()
{
    m_link->tick();
}

void MorvikComm::SerialRxCallback()
{
    m_link->readPort();
}
