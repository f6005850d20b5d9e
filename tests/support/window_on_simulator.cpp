/*
 * Runs the main window against a SimBridge. start() opens the window on the simulator's port and
 * records each received response id and body. It then waits until the link is connected and a
 * hardware-configuration answer has arrived. answers() counts recorded ids, and pressAndWait uses
 * that count to wait for a button's requests to be answered.
 */
#include "support/window_on_simulator.h"

#include "app/dialog_reonnect.h"
#include "link/message_catalogue.h"
#include "widgets/morvik_comm.h"

#include <QPushButton>
#include <QTest>

WindowOnSimulator::WindowOnSimulator()
    : m_sim(std::make_unique<SimBridge>())
{
}

// The window goes first: it must not see its converter vanish on the way out.
WindowOnSimulator::~WindowOnSimulator()
{
    m_window.reset();
}

bool WindowOnSimulator::start()
{
    m_window = std::make_unique<myMainWindow>(nullptr, QStringList{m_sim->portPath()});
    QObject::connect(m_window->link(), &MorvikComm::sig_DataReceived, m_window.get(),
                     [this](unsigned int id, unsigned char *body) {
                         responses.append(id);
                         // A negative body length for an id is clamped to 0, so such a response is
                         // recorded with an empty body.
                         bodies.append(QByteArray(reinterpret_cast<const char *>(body), qMax(0, bodyLength(id))));
                     });
    m_window->show();
    const bool ready = QTest::qWaitFor(
        [this] { return m_window->link()->connected() == 1 && responses.contains(responseId(MSG_HW_CONFIG_GET)); },
        kConnectTimeoutMs);
    // The question is rejected even when the wait timed out, so none is left open.
    m_window->reconnectDialog()->reject();
    return ready;
}

int WindowOnSimulator::answers(quint32 requestId) const
{
    return int(responses.count(responseId(requestId)));
}

bool WindowOnSimulator::pressAndWait(const QString &caption, quint32 lastRequest, int count, int timeoutMs,
                                     const std::function<bool()> &settled)
{
    QPushButton *button = nullptr;
    // When several buttons share the caption, the last one found is pressed.
    for (QPushButton *candidate : central()->findChildren<QPushButton *>()) {
        if (candidate->text() == caption)
            button = candidate;
    }
    if (!button)
        return false;
    const int before = answers(lastRequest);
    button->click();
    return QTest::qWaitFor([&] { return answers(lastRequest) >= before + count; }, timeoutMs)
        && QTest::qWaitFor([&] { return central()->isEnabled() && (!settled || settled()); }, timeoutMs);
}
