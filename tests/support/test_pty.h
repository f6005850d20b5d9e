#pragma once

#include <QByteArray>
#include <QString>

// The master side of a raw pseudo-terminal for serial tests; the tool opens slavePath().
// A slave descriptor is kept open, so the master sees no hang-up when the tool closes its port.
class TestPty
{
public:
    TestPty();
    ~TestPty();
    TestPty(const TestPty &) = delete;
    TestPty &operator=(const TestPty &) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    // Everything the tool has written so far (never blocks).
    QByteArray readAvailable();
    // Queues bytes for the tool and writes what the pty takes now; the rest goes with the next call.
    // Returns true when nothing is left waiting.
    bool write(const QByteArray &bytes = {});
    // The device vanishes: the tool's side sees an I/O error.
    void close();

private:
    int m_master = -1;
    int m_slaveKeep = -1;
    QString m_slavePath;
    QByteArray m_pending;
};
