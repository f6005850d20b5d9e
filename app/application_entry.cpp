#include "app/application_entry.h"

#include "app/launch_options.h"
#include "app/my_main_window.h"
#include "services/app_log.h"
#include "services/instance_lock.h"
#include "services/simulator_process.h"
#include "services/stall_watchdog.h"
#include "services/termination_signals.h"
#include "widgets/message_boxes.h"
#include "widgets/morvik_comm.h"

#include <QApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <memory>

int runPelmar(const LaunchOptions &options)
{
    InstanceLock lock;
    if (!lock.take()) {
        QString text = QStringLiteral("You already have this app running.\r\nOnly one instance is allowed.");
        if (const qint64 pid = lock.holderPid())
            text += QStringLiteral("\r\n") + QCoreApplication::translate("ApplicationEntry", "The running instance is process %1.").arg(pid);
        MessageBoxes::show({nullptr, QMessageBox::Warning, QString(), text, QMessageBox::Ok});
        return 1;
    }

    SimulatorProcess simulator;
    myMainWindow window(nullptr, options.ports);
    if (options.simulate) {
        QObject::connect(&simulator, &SimulatorProcess::portReady, &window, [&](const QString &path) {
            window.link()->setExtraPorts(options.ports + QStringList{path});
        });
        QObject::connect(&simulator, &SimulatorProcess::failed, &window, [&](const QString &text) {
            qWarning("%s", qPrintable(text));
            window.statusBar()->showMessage(text);
        });
        simulator.start();
    }
    // Killing the tool ends it as closing the window does: the forcing stop goes out, the port is
    // closed and the lock released. A second signal does not wait for the target any more.
    TerminationSignals termination;
    int signalsSeen = 0;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window, [&](int signalNumber) {
        qInfo("signal %d: closing", signalNumber);
        if (++signalsSeen > 1 || window.close())
            QApplication::quit();
    });
    window.setWindowTitle(QStringLiteral("Pelmar+ "));
    // Fills the screen even where no window manager honours the maximised state.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    // Posted behind the first show: logged once the event loop has painted the window.
    QTimer::singleShot(0, &window, [] { qCInfo(lcApp) << "window shown"; });
    std::unique_ptr<StallWatchdog> watchdog;
    if (options.watchdog) {
        watchdog = std::make_unique<StallWatchdog>();
        QObject::connect(window.link(), &MorvikComm::sig_ConnectionChanged, watchdog.get(), [&](int connected) {
            watchdog->setPhase(connected == TargetLink::kConnected ? QStringLiteral("connected")
                                                                   : QStringLiteral("searching"));
        });
        watchdog->start();
    }
    return QApplication::exec();
}
