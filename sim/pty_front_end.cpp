/*
 * Puts the simulated target behind a pseudo-terminal so that a client can open it like a serial
 * port. Bytes read from the master side are fed to SimTarget, and its replies are written back,
 * queued in m_output while the terminal cannot take them. With a baud rate set, two LinePacers
 * delay each direction to serial-line pace and m_lineTimer pumps them. Independently, m_dueTimer
 * calls the target's poll at its next due time. open() must succeed before any traffic, since it
 * creates the notifiers.
 */
#include "sim/pty_front_end.h"

#include "sim/sim_target.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kReadChunkBytes = 4096;

} // namespace

PtyFrontEnd::PtyFrontEnd(SimTarget &target, QObject *parent) : QObject(parent), m_target(target)
{
    // One clock gives the nanosecond times that both pacers compare against each other.
    m_clock.start();
    m_dueTimer.setSingleShot(true);
    m_dueTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_dueTimer, &QTimer::timeout, this, &PtyFrontEnd::onDue);
    m_lineTimer.setSingleShot(true);
    m_lineTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_lineTimer, &QTimer::timeout, this, &PtyFrontEnd::pumpLine);
}

void PtyFrontEnd::setBaud(qint32 baud)
{
    // Replacing the pacers drops anything still queued in either direction.
    m_toTarget = LinePacer(baud);
    m_fromTarget = LinePacer(baud);
}

PtyFrontEnd::~PtyFrontEnd()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyFrontEnd::open(QString &error)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // On any failure the descriptors opened so far remain set, and the destructor closes them.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const char *name = ::ptsname(m_master);
    if (!name) {
        error = QStringLiteral("cannot name the pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_devicePath = QString::fromLocal8Bit(name);
    // Our own open slave handle keeps the master from reporting EIO while no client has the device
    // open.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slave < 0) {
        error = QStringLiteral("cannot open %1: %2").arg(m_devicePath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    termios tio{};
    // Raw mode stops the terminal discipline from echoing or translating bytes between client and
    // target.
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B115200);
        ::cfsetospeed(&tio, B115200);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyFrontEnd::onReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // Enabled only while m_output holds bytes the terminal would not take.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyFrontEnd::onWritable);
    return true;
}

void PtyFrontEnd::onReadable()
{
    char buffer[kReadChunkBytes];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof(buffer));
        if (n > 0) {
            // Unpaced input reaches the target at once and its reply is sent immediately. Paced
            // input waits in m_toTarget until pumpLine finds it has arrived.
            if (m_toTarget.paced())
                m_toTarget.push(QByteArray(buffer, int(n)), m_clock.nsecsElapsed());
            else
                send(m_target.feed(QByteArray(buffer, int(n)), nowMs()));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: drained; EIO cannot last while our slave handle is open
    }
    if (m_toTarget.paced())
        pumpLine();
    // Feeding the target can change when it next wants to be polled.
    reschedule();
}

void PtyFrontEnd::onWritable()
{
    writeOut(QByteArray());
}

void PtyFrontEnd::onDue()
{
    send(m_target.poll(nowMs()));
    reschedule();
}

void PtyFrontEnd::reschedule()
{
    const qint64 due = m_target.nextDueMs();
    if (due < 0) {
        m_dueTimer.stop();
        return;
    }
    // The delay is held between 0 and one day. Past due times fire at once, and the millisecond
    // count fits an int.
    m_dueTimer.start(int(qBound<qint64>(0, due - nowMs(), 24 * 3600 * 1000)));
}

void PtyFrontEnd::send(const QByteArray &bytes)
{
    if (!m_fromTarget.paced()) {
        writeOut(bytes);
        return;
    }
    m_fromTarget.push(bytes, m_clock.nsecsElapsed());
    pumpLine();
}

void PtyFrontEnd::pumpLine()
{
    const qint64 now = m_clock.nsecsElapsed();
    const QByteArray arrived = m_toTarget.take(now);
    if (!arrived.isEmpty()) {
        // The reply joins the outgoing line at the same instant the request finished arriving.
        m_fromTarget.push(m_target.feed(arrived, nowMs()), now);
        reschedule();
    }
    writeOut(m_fromTarget.take(now));
    qint64 due = m_toTarget.nextDueNs();
    const qint64 outDue = m_fromTarget.nextDueNs();
    // The timer follows whichever direction has its next byte due first.
    if (due < 0 || (outDue >= 0 && outDue < due))
        due = outDue;
    if (due < 0) {
        m_lineTimer.stop();
        return;
    }
    // Whole milliseconds: about eleven bytes at a time at 115200 Bd, as a USB serial adapter hands them on.
    m_lineTimer.start(int(qMax<qint64>(0, (due - now + 999999) / 1000000)));
}

void PtyFrontEnd::writeOut(const QByteArray &bytes)
{
    // New bytes go behind any unwritten ones, so the order is kept. The write notifier later
    // retries with no new bytes.
    m_output += bytes;
    while (!m_output.isEmpty()) {
        const ssize_t n = ::write(m_master, m_output.constData(), size_t(m_output.size()));
        if (n > 0) {
            m_output.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // the slave's input queue is full: wait until it drains
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_output.isEmpty());
}
