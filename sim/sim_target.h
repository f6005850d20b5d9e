#pragma once

#include "link/device_records.h"
#include "link/frame_decoder.h"
#include "sim/live_model.h"
#include "sim/sim_configuration.h"
#include "sim/sim_faults.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// The simulated converter's side of the serial protocol: bytes in, response bytes out, no I/O. The
// caller supplies the time in ms (any monotonic origin), so delays, silences and restarts are driven by
// the caller's clock: `feed` answers what is due at once, `poll` hands out what has become due since.
class SimTarget
{
public:
    static constexpr int kFirmwareImageBytes = 512000;
    static constexpr int kFirmwarePageBytes = 512;

    // Non-zero results of the write requests.
    enum Result : quint32 {
        ResultOk = 0,
        ResultBadIndex = 1,     // table index outside 0..4
        ResultBadContent = 2,   // a count beyond the record's capacity
        ResultBadPage = 3,      // page offset not page-aligned inside the image
        ResultBadChecksum = 4,  // activation sum differs from the image
    };

    // How long each memory copy takes before it is answered (and takes effect).
    struct MemoryDelays {
        int eepromWriteMs = 1500;
        int eepromReadMs = 300;
        int flashWriteMs = 800;
        int flashReadMs = 100;
    };

    struct Identity {
        quint32 deviceId = 4711;
        quint32 hardwareVersion = 3;
        QByteArray firmwareText = "PELMAR-SIM 1.0.0";
    };

    SimTarget();

    QByteArray feed(const QByteArray &bytes, qint64 nowMs);
    QByteArray poll(qint64 nowMs);
    // Time at which `poll` has something to do, or -1.
    qint64 nextDueMs() const;

    // As after power-on: RAM loaded from flash, forcing off, no pending answers.
    void boot();
    // A power cycle: silent for the restart time from `nowMs`, then `boot`.
    void restart(qint64 nowMs);

    SimConfiguration &ram() { return m_ram; }
    SimConfiguration &flash() { return m_flash; }
    SimConfiguration &eeprom() { return m_eeprom; }
    const qv__pc_link__force_measurement_data_t &forcing() const { return m_forcing; }
    const QByteArray &firmwareImage() const { return m_firmwareImage; }
    static quint32 imageSum(const QByteArray &image);
    // Page offsets written since the current image was begun, in arrival order (repeats included).
    const std::vector<quint32> &receivedPages() const { return m_receivedPages; }
    // The firmware text an activated image announces: the text after the image's "PELMAR-FW " marker,
    // or the current text with the image's sum appended.
    QByteArray firmwareTextFor(const QByteArray &image) const;

    Identity &identity() { return m_identity; }
    MemoryDelays &memoryDelays() { return m_delays; }
    SimFaults &faults() { return m_faults; }
    LiveModelSettings &model() { return m_model.settings(); }
    // What meters on the analog outputs show now, and the true values at the inputs.
    OutputReadings meter(qint64 nowMs) { return m_model.outputReadings(m_ram, m_forcing, nowMs); }
    double trueFrequency(qint64 nowMs) const { return m_model.trueFrequency(nowMs); }
    double truePt100Ohm() const { return m_model.truePt100Ohm(); }
    double trueAnalogVolts() const { return m_model.trueAnalogVolts(m_ram); }

    // The identification answer waits this long: the tool's probe discards whatever arrives in its first
    // 100 ms and then collects for 200 ms.
    void setIdDelayMs(int ms) { m_idDelayMs = ms; }
    int idDelayMs() const { return m_idDelayMs; }
    void setRestartMs(int ms) { m_restartMs = ms; }
    int restartMs() const { return m_restartMs; }
    // A worn EEPROM: stores into it are answered with success, but it keeps what it held.
    void setWornEeprom(bool worn) { m_wornEeprom = worn; }
    bool wornEeprom() const { return m_wornEeprom; }

    // Neither reads nor answers for `durationMs` from `nowMs`; answers falling due meanwhile are lost.
    void silence(qint64 nowMs, int durationMs);
    bool isSilent(qint64 nowMs) const { return nowMs >= m_silentFromMs && nowMs < m_silentUntilMs; }

    // Called after flash, EEPROM or the firmware text changed, to persist them.
    void setNonVolatileChanged(std::function<void()> callback) { m_nonVolatileChanged = std::move(callback); }
    // One line per request and response when set.
    void setTrace(std::function<void(const QString &)> trace) { m_trace = std::move(trace); }

private:
    enum class Action { None, RamToEeprom, EepromToRam, RamToFlash, FlashToRam, Restart };
    struct Pending {
        qint64 dueMs = 0;
        quint32 requestId = 0;
        QByteArray frame;
        QString detail;
        SimFaults::Decision fault;
        Action action = Action::None;
    };

    void handleRequest(quint32 id, const quint8 *body, qint64 nowMs);
    void respond(quint32 requestId, const void *body, qint64 dueMs, Action action = Action::None,
                 const QString &detail = QString());
    void respondResult(quint32 requestId, quint32 result, qint64 nowMs, int delayMs = 0,
                       Action action = Action::None);
    QByteArray emitDue(qint64 nowMs);
    void perform(Action action, qint64 nowMs);
    void writePage(const quint8 *body, qint64 nowMs);
    void activate(const quint8 *body, qint64 nowMs);
    void trace(const QString &line);
    void traceForcedOutputs(qint64 nowMs);

    FrameDecoder m_decoder{FrameDecoder::Accept::Requests};
    SimConfiguration m_ram;
    SimConfiguration m_flash;
    SimConfiguration m_eeprom;
    qv__pc_link__force_measurement_data_t m_forcing;
    Identity m_identity;
    MemoryDelays m_delays;
    SimFaults m_faults;
    LiveModel m_model;
    QByteArray m_firmwareImage;
    bool m_updateRunning = false;
    // The image was activated and no page was written since: a repeated activation changes nothing.
    bool m_imageActive = false;
    std::vector<quint32> m_receivedPages;
    int m_idDelayMs = 5;
    int m_restartMs = 3000;
    bool m_wornEeprom = false;
    qint64 m_silentFromMs = -1;
    qint64 m_silentUntilMs = -1;
    bool m_rebootPending = false;
    QByteArray m_nextFirmwareText;
    std::vector<Pending> m_pending;
    std::function<void()> m_nonVolatileChanged;
    std::function<void(const QString &)> m_trace;
};
