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
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace {

constexpr int kLockWaitMs = 100;

} // namespace

QString pelmarLockPath()
{
    // The user's own runtime folder: another user's instance, or a lock this user may not remove,
    // never stands in the way.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).absoluteFilePath(QStringLiteral("880415.lock"));
    return QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("880415-%1.lock").arg(::getuid()));
}

int runPelmar(const LaunchOptions &options)
{
    // Taken before the window exists: a second instance must not probe the first one's port.
    QLockFile lock(pelmarLockPath());
    // A lock is stale only when its process is gone (then it is taken over), never for its age: an
    // instance that has run for hours keeps it.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(kLockWaitMs)) {
        QString text = QStringLiteral("You already have this app running.\r\nOnly one instance is allowed.");
        qint64 pid = 0;
        QString host;
        QString application;
        if (lock.getLockInfo(&pid, &host, &application))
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
            watchdog->setPhase(connected == 1 ? QStringLiteral("connected") : QStringLiteral("searching"));
        });
        watchdog->start();
    }
    return QApplication::exec();
}
