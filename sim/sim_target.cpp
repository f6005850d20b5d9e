/*
 * Simulates one converter's side of the link: feed decodes request bytes, handleRequest turns each
 * request into a pending response frame with a due time, and emitDue releases the responses that
 * are due, in order, applying faults and queued actions. RAM, EEPROM and flash are
 * SimConfiguration copies; the copy actions run when their answer leaves, and changes to the
 * non-volatile memories are reported through a callback. A firmware update gathers pages into an
 * image, checks its sum on activation, and after that answer goes silent for the restart time and
 * then boots with new firmware text. Callers must poll at nextDueMs for pending responses and
 * reboots to leave.
 */
#include "sim/sim_target.h"

#include "link/frame_codec.h"
#include "link/message_catalogue.h"

#include <algorithm>
#include <cstring>

namespace {

quint32 readLe32(const quint8 *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

bool carriesResult(quint32 requestId)
{
    // A request carries a result when its response body is exactly the size of one result record.
    return bodyLength(responseId(requestId)) == int(sizeof(qv__pc_link__result_t));
}

} // namespace

SimTarget::SimTarget()
    : m_flash(freshSimConfiguration()), m_firmwareImage(kFirmwareImageBytes, char(0xFF))
{
    std::memset(static_cast<void *>(&m_forcing), 0, sizeof(m_forcing));
    m_eeprom = m_flash;
    boot();
}

void SimTarget::boot()
{
    m_ram = m_flash;
    // Boot reloads RAM from flash, so RAM changes that were not saved are lost, along with any
    // forcing, queued responses and partly decoded bytes.
    std::memset(static_cast<void *>(&m_forcing), 0, sizeof(m_forcing));
    m_pending.clear();
    m_decoder = FrameDecoder(FrameDecoder::Accept::Requests);
}

void SimTarget::restart(qint64 nowMs)
{
    // A plain restart keeps the current firmware text and drops every unanswered response.
    m_nextFirmwareText = m_identity.firmwareText;
    m_pending.clear();
    silence(nowMs, m_restartMs);
    m_rebootPending = true;
    trace(QStringLiteral("restarting for %1 ms").arg(m_restartMs));
}

quint32 SimTarget::imageSum(const QByteArray &image)
{
    quint32 sum = 0;
    const auto *bytes = reinterpret_cast<const quint8 *>(image.constData());
    // Sums whole little-endian words modulo 2^32 and ignores a trailing partial word; the bytes 01
    // 00 00 00 02 00 00 00 give 3.
    for (int i = 0; i + 4 <= image.size(); i += 4)
        sum += readLe32(bytes + i);
    return sum;
}

void SimTarget::silence(qint64 nowMs, int durationMs)
{
    m_silentFromMs = nowMs;
    // A negative duration counts as zero; the new decoder discards any partly received frame.
    m_silentUntilMs = nowMs + qMax(durationMs, 0);
    m_decoder = FrameDecoder(FrameDecoder::Accept::Requests);
}

QByteArray SimTarget::feed(const QByteArray &bytes, qint64 nowMs)
{
    // Responses and a reboot that are already due go out before any of these bytes are read.
    QByteArray out = emitDue(nowMs);
    for (int i = 0; i < bytes.size(); ++i) {
        // A silent converter (restarting, or a silence fault) does not even read the line.
        if (isSilent(nowMs))
            break;
        const bool delivered = m_decoder.decodeByte(quint8(bytes.at(i)));
        FrameDelivery &delivery = m_decoder.delivery();
        if (!delivery.ready)
            continue;
        delivery.ready = false;
        if (delivered)
            handleRequest(delivery.id, delivery.body.data(), nowMs);
        else
            trace(QStringLiteral("rx transmission error, no answer"));
        // Responses with no delay leave right after their request, before the next byte is
        // decoded.
        out += emitDue(nowMs);
    }
    return out;
}

QByteArray SimTarget::poll(qint64 nowMs)
{
    return emitDue(nowMs);
}

qint64 SimTarget::nextDueMs() const
{
    qint64 next = -1;
    for (const Pending &p : m_pending)
        if (next < 0 || p.dueMs < next)
            next = p.dueMs;
    // The reboot time counts only while a reboot is pending; -1 means nothing is scheduled.
    if (m_rebootPending && (next < 0 || m_silentUntilMs < next))
        next = m_silentUntilMs;
    return next;
}

void SimTarget::handleRequest(quint32 id, const quint8 *body, qint64 nowMs)
{
    trace(QStringLiteral("rx %1").arg(QLatin1String(messageName(id))));
    if (carriesResult(id)) {
        // An injected failure uses the real operation's delay, so a failed EEPROM write answers
        // after eepromWriteMs but copies nothing.
        if (const quint32 failure = m_faults.failureFor(id)) {
            int delayMs = 0;
            switch (id) {
            case MSG_CALIB_FLUID_DATA_TO_EEPROM: delayMs = m_delays.eepromWriteMs; break;
            case MSG_CALIB_FLUID_DATA_FROM_EEPROM: delayMs = m_delays.eepromReadMs; break;
            case MSG_CALIB_FLUID_DATA_TO_FLASH: delayMs = m_delays.flashWriteMs; break;
            case MSG_CALIB_FLUID_DATA_FROM_FLASH: delayMs = m_delays.flashReadMs; break;
            default: break;
            }
            respondResult(id, failure, nowMs, delayMs);
            return;
        }
    }

    switch (id) {
    case MSG_GET_LIVE_DATA: {
        const auto live = m_model.compute(m_ram, m_forcing, nowMs);
        respond(id, &live, nowMs);
        break;
    }
    case MSG_FORCE_MEASUREMENT_SET:
        m_forcing = recordFromBytes<qv__pc_link__force_measurement_data_t>(body);
        traceForcedOutputs(nowMs);
        respond(id, &m_forcing, nowMs);
        break;
    case MSG_GET_ID: {
        qv__pc_link__get_id_data_t idData;
        idData.deviceId = m_identity.deviceId;
        idData.hardwareVersion = m_identity.hardwareVersion;
        setTextField(idData.firmwareVersion, m_identity.firmwareText);
        // The identity answer alone gets the extra m_idDelayMs.
        respond(id, &idData, nowMs + m_idDelayMs);
        break;
    }
    case MSG_HW_CONFIG_GET:
        respond(id, &m_ram.hwConfig, nowMs);
        break;
    case MSG_HW_CONFIG_SET: {
        const auto hw = recordFromBytes<qv__pc_link__hardware_config_t>(body);
        // An aivCount above the table size is rejected and leaves RAM unchanged.
        if (hw.aivCount > quint32(kAivEntryCount)) {
            respondResult(id, ResultBadContent, nowMs);
            break;
        }
        m_ram.hwConfig = hw;
        respondResult(id, ResultOk, nowMs);
        break;
    }
    case MSG_CALIB_TABLE_GET:
    case MSG_FLUID_TABLE_GET: {
        const quint32 index = readLe32(body);
        // An out-of-range index gets no answer at all, unlike the SET requests, which answer
        // ResultBadIndex.
        if (index >= quint32(kTableSlotCount)) {
            trace(QStringLiteral("   table index %1 outside 0..4, no answer").arg(index));
            break;
        }
        if (id == MSG_CALIB_TABLE_GET)
            respond(id, &m_ram.calibTables[index], nowMs);
        else
            respond(id, &m_ram.fluidTables[index], nowMs);
        break;
    }
    case MSG_CALIB_TABLE_SET: {
        const auto table = recordFromBytes<qv__pc_link__calib_table_t>(body);
        if (table.curveIndex >= quint32(kTableSlotCount))
            respondResult(id, ResultBadIndex, nowMs);
        else if (table.pointCount > quint32(kCalibPointCount))
            respondResult(id, ResultBadContent, nowMs);
        else {
            m_ram.calibTables[table.curveIndex] = table;
            respondResult(id, ResultOk, nowMs);
        }
        break;
    }
    case MSG_FLUID_TABLE_SET: {
        const auto table = recordFromBytes<qv__pc_link__fluid_table_t>(body);
        if (table.fluidIndex >= quint32(kTableSlotCount))
            respondResult(id, ResultBadIndex, nowMs);
        else if (table.viscosityCount > quint32(kViscosityPointCount)
                 || table.densityCount > quint32(kDensityPointCount))
            respondResult(id, ResultBadContent, nowMs);
        else {
            m_ram.fluidTables[table.fluidIndex] = table;
            respondResult(id, ResultOk, nowMs);
        }
        break;
    }
    case MSG_CALIB_FLUID_DATA_TO_EEPROM:
        // The copy is queued with the answer and happens in perform when the answer is due, not
        // when the request arrives.
        respondResult(id, ResultOk, nowMs, m_delays.eepromWriteMs, Action::RamToEeprom);
        break;
    case MSG_CALIB_FLUID_DATA_FROM_EEPROM:
        respondResult(id, ResultOk, nowMs, m_delays.eepromReadMs, Action::EepromToRam);
        break;
    case MSG_CALIB_FLUID_DATA_TO_FLASH:
        respondResult(id, ResultOk, nowMs, m_delays.flashWriteMs, Action::RamToFlash);
        break;
    case MSG_CALIB_FLUID_DATA_FROM_FLASH:
        respondResult(id, ResultOk, nowMs, m_delays.flashReadMs, Action::FlashToRam);
        break;
    case MSG_CALIB_CONFIG_GET:
        respond(id, &m_ram.calibConfig, nowMs);
        break;
    case MSG_CALIB_CONFIG_SET:
        m_ram.calibConfig = recordFromBytes<qv__pc_link__calib_config_t>(body);
        respondResult(id, ResultOk, nowMs);
        break;
    case MSG_FIRMWARE_UPDATE_WRITE_PAGE:
        writePage(body, nowMs);
        break;
    case MSG_FIRMWARE_UPDATE_ACTIVATE:
        activate(body, nowMs);
        break;
    default:
        // The decoder delivers catalogue requests only; nothing else reaches here.
        break;
    }
}

void SimTarget::writePage(const quint8 *body, qint64 nowMs)
{
    const quint32 offset = readLe32(body);
    // The offset must be page-aligned and the whole page must fit; with, for example, 256-byte
    // pages in a 1024-byte image, only 0, 256, 512 and 768 pass.
    if (offset % kFirmwarePageBytes != 0 || offset > quint32(kFirmwareImageBytes - kFirmwarePageBytes)) {
        respondResult(MSG_FIRMWARE_UPDATE_WRITE_PAGE, ResultBadPage, nowMs);
        return;
    }
    // The first page after an activation, or the very first page, erases the image, so pages never
    // written read as 0xFF.
    if (!m_updateRunning) {
        m_firmwareImage.fill(char(0xFF));
        m_receivedPages.clear();
        m_updateRunning = true;
        m_imageActive = false;
    }
    m_receivedPages.push_back(offset);
    std::memcpy(m_firmwareImage.data() + offset, body + 4, kFirmwarePageBytes);
    respondResult(MSG_FIRMWARE_UPDATE_WRITE_PAGE, ResultOk, nowMs);
}

void SimTarget::activate(const quint8 *body, qint64 nowMs)
{
    const quint32 expected = readLe32(body);
    const quint32 actual = imageSum(m_firmwareImage);
    // The next page write starts a new image, whatever the outcome.
    m_updateRunning = false;
    if (expected != actual) {
        trace(QStringLiteral("   image sum %1, activation asked for %2")
                  .arg(actual, 8, 16, QLatin1Char('0')).arg(expected, 8, 16, QLatin1Char('0')));
        respondResult(MSG_FIRMWARE_UPDATE_ACTIVATE, ResultBadChecksum, nowMs);
        return;
    }
    // A repeated activation with a matching sum is answered OK without another restart.
    if (m_imageActive) {
        // The tool repeats an activation whose answer it missed; the image already runs.
        trace(QStringLiteral("   image already active"));
        respondResult(MSG_FIRMWARE_UPDATE_ACTIVATE, ResultOk, nowMs);
        return;
    }
    m_imageActive = true;
    m_nextFirmwareText = firmwareTextFor(m_firmwareImage);
    respondResult(MSG_FIRMWARE_UPDATE_ACTIVATE, ResultOk, nowMs, 0, Action::Restart);
}

QByteArray SimTarget::firmwareTextFor(const QByteArray &image) const
{
    static const QByteArray marker = QByteArrayLiteral("PELMAR-FW ");
    constexpr int kMaxTextBytes = 31;
    // The text starts at the marker itself and runs for at most 31 printable ASCII bytes.
    const int at = image.indexOf(marker);
    if (at >= 0) {
        QByteArray text;
        for (int i = at; i < image.size() && text.size() < kMaxTextBytes; ++i) {
            const char c = image.at(i);
            if (c < 0x20 || c > 0x7E)
                break;
            text += c;
        }
        return text;
    }
    // Without a marker, any earlier " (image ...)" suffix is removed and the sum is added as 8 hex
    // digits; a sum of 0x1a2b gives " (image 00001a2b)".
    QByteArray base = m_identity.firmwareText;
    const int suffix = base.indexOf(" (image ");
    if (suffix >= 0)
        base.truncate(suffix);
    return base + " (image " + QByteArray::number(imageSum(image), 16).rightJustified(8, '0') + ")";
}

void SimTarget::respond(quint32 requestId, const void *body, qint64 dueMs, Action action, const QString &detail)
{
    Pending pending;
    pending.detail = detail;
    // The fault delay is added to every response, on top of any per-request delay.
    pending.dueMs = dueMs + m_faults.delayMs();
    pending.requestId = requestId;
    pending.frame = buildFrame(responseId(requestId), body);
    // The size passed is eight framing bytes plus the body, in bits; a negative body length counts
    // as zero.
    pending.fault = m_faults.decide(8 * (8 + qMax(bodyLength(responseId(requestId)), 0)));
    pending.action = action;
    // Keep due order; equal times leave in the order they were asked.
    const auto at = std::upper_bound(m_pending.begin(), m_pending.end(), pending.dueMs,
                                     [](qint64 due, const Pending &p) { return due < p.dueMs; });
    m_pending.insert(at, std::move(pending));
}

void SimTarget::respondResult(quint32 requestId, quint32 result, qint64 nowMs, int delayMs, Action action)
{
    const qv__pc_link__result_t record{result};
    respond(requestId, &record, nowMs + delayMs, action, QStringLiteral(" result %1").arg(result));
}

QByteArray SimTarget::emitDue(qint64 nowMs)
{
    QByteArray out;
    // The reboot is handled before the queue; the queue was cleared when the restart began.
    if (m_rebootPending && nowMs >= m_silentUntilMs) {
        m_rebootPending = false;
        m_identity.firmwareText = m_nextFirmwareText;
        boot();
        trace(QStringLiteral("restarted with firmware \"%1\"").arg(QString::fromLatin1(m_identity.firmwareText)));
        if (m_nonVolatileChanged)
            m_nonVolatileChanged();
    }
    while (!m_pending.empty() && m_pending.front().dueMs <= nowMs) {
        Pending p = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
        // The action runs even when its response is silenced or dropped, and it runs at the
        // response's due time.
        perform(p.action, p.dueMs);
        const char *name = messageName(responseId(p.requestId));
        QString note;
        // Silence is judged at the response's own due time, not at the time of the poll.
        const bool silent = isSilent(p.dueMs);
        if (silent) {
            note = QStringLiteral(" (silent, not sent)");
        } else if (p.fault.drop) {
            note = QStringLiteral(" (dropped)");
        } else {
            if (p.fault.corrupt) {
                p.frame = SimFaults::flipBit(p.frame, p.fault.corruptBit);
                note = QStringLiteral(" (corrupted, bit %1)").arg(p.fault.corruptBit);
            }
            out += p.frame;
        }
        trace(QStringLiteral("tx %1%2%3").arg(QLatin1String(name), p.detail, note));
        // The restart silence is measured from the activation answer's due time.
        if (p.action == Action::Restart) {
            // The activation was answered; the new firmware starts after the restart.
            silence(p.dueMs, m_restartMs);
            m_rebootPending = true;
            trace(QStringLiteral("restarting for %1 ms").arg(m_restartMs));
        }
    }
    return out;
}

void SimTarget::perform(Action action, qint64)
{
    switch (action) {
    case Action::RamToEeprom:
        // A worn EEPROM answers OK to a write but keeps its old contents and reports no change.
        if (m_wornEeprom)
            return;
        m_eeprom = m_ram;
        break;
    case Action::EepromToRam:
        m_ram = m_eeprom;
        // Loading into RAM returns before the callback because no non-volatile memory changed.
        return;
    case Action::RamToFlash:
        m_flash = m_ram;
        break;
    case Action::FlashToRam:
        m_ram = m_flash;
        return;
    case Action::None:
    case Action::Restart:
        return;
    }
    if (m_nonVolatileChanged)
        m_nonVolatileChanged();
}

void SimTarget::traceForcedOutputs(qint64 nowMs)
{
    // The meter is read only when there is a trace to write to and at least one output is forced.
    if (!m_trace || (!m_forcing.flowDacForceEnable && !m_forcing.tempDacForceEnable))
        return;
    const OutputReadings r = meter(nowMs);
    // r.current selects the unit for both outputs.
    const QString unit = r.current ? QStringLiteral("mA") : QStringLiteral("V");
    if (m_forcing.flowDacForceEnable)
        trace(QStringLiteral("   meter: flow output %1 %2 at DAC code %3").arg(r.flow, 0, 'f', 4).arg(unit).arg(r.flowCode));
    if (m_forcing.tempDacForceEnable)
        trace(QStringLiteral("   meter: temperature output %1 %2 at DAC code %3").arg(r.temp, 0, 'f', 4).arg(unit).arg(r.tempCode));
}

void SimTarget::trace(const QString &line)
{
    if (m_trace)
        m_trace(line);
}
