#pragma once

#include "app/central_widget.h"
#include "app/my_main_window.h"
#include "app/sim_bridge.h"
#include "support/recorded_boxes.h"
#include "widgets/file_dialogs.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

// The tool's main window on an in-process simulated converter over a pseudo-terminal, every
// response the window received and every box it showed, for end-to-end tests of the pages. Gone,
// it leaves the box and file-dialog handlers as it found them and no wait cursor behind.
class WindowOnSimulator
{
public:
    static constexpr int kConnectTimeoutMs = 10000;

    WindowOnSimulator();
    ~WindowOnSimulator();

    bool simulatorOpen() const { return m_sim->isOpen(); }
    SimBridge &sim() { return *m_sim; }
    // The converter comes back on another device node: a fresh simulator in place of this one.
    SimBridge &replaceSimulator()
    {
        m_sim = std::make_unique<SimBridge>();
        return *m_sim;
    }
    RecordedBoxes &boxes() { return m_boxes; }
    myMainWindow *window() const { return m_window.get(); }
    CentralWidget *central() const { return m_window ? m_window->centralPanel() : nullptr; }

    // Opens the window on `ports` (the simulator's port when none is named) and records every
    // answer it receives from then on; waits for nothing.
    void open(const QStringList &ports = {});
    // Opens the window on the simulator's port; true once it is connected, has the hardware
    // configuration and the "New target detected" question is dismissed.
    bool start();
    // Closes the window (as the user does) and keeps the simulator.
    void stop() { m_window.reset(); }

    // Answers so far to request `requestId`.
    int answers(quint32 requestId) const;
    // Presses the central widget's button `caption`, waits for `count` more answers to
    // `lastRequest`, then until `settled` holds (the window enabled when empty).
    bool pressAndWait(const QString &caption, quint32 lastRequest, int count, int timeoutMs,
                      const std::function<bool()> &settled = {});

    QVector<quint32> responses;
    QVector<QByteArray> bodies;

private:
    RecordedBoxes m_boxes;
    FileDialogs::Handler m_previousDialogs;
    std::unique_ptr<SimBridge> m_sim;
    std::unique_ptr<myMainWindow> m_window;
};
