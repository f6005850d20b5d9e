#include "app/application_entry.h"

#include "app/app_log.h"
#include "app/launch_options.h"
#include "app/message_boxes.h"
#include "app/my_main_window.h"
#include "app/simulator_process.h"
#include "app/stall_watchdog.h"
#include "app/termination_signals.h"
#include "link/morvik_comm.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <memory>

namespace {

constexpr int kLockWaitMs = 100;

} // namespace

QString pelmarLockPath()
{
    return QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("880415.lock"));
}

int runPelmar(const LaunchOptions &options)
{
    // Taken before the window exists: a second instance must not probe the first one's port.
    QLockFile lock(pelmarLockPath());
    if (!lock.tryLock(kLockWaitMs)) {
        MessageBoxes::show({nullptr, QMessageBox::Warning, QString(),
                            QStringLiteral("You already have this app running.\r\nOnly one instance is allowed."),
                            QMessageBox::Ok});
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
            watchdog->setPhase(connected == 1 ? QStringLiteral("connected") : QStringLiteral("searching"));
        });
        watchdog->start();
    }
    return QApplication::exec();
}
