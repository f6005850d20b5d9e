/*
 * Parses and runs one control line against a SimTarget, and builds the help text and the option
 * list. One table of numeric commands drives execute, status, helpText and commandsWithArgument.
 * Each table entry holds a range, an integer flag, a setter and, when the command has a readable
 * value, a getter. execute splits the line into a command word and arguments, handles the fixed
 * words first, then looks the word up in the table, parses and range-checks the value, and applies
 * it. Every reply is one line, starting "ok" or "error: ".
 */
#include "sim/sim_control.h"

#include "link/message_catalogue.h"
#include "sim/sim_configuration.h"
#include "sim/sim_target.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Upper limit for every millisecond argument: one hour.
constexpr int kMaxDelayMs = 3600 * 1000;

// apply receives the target, the parsed value and the current clock in ms. A null read means
// status leaves the command out, as for silence and nine-digit-floats.
struct NumberCommand {
    const char *name;
    const char *argument;
    const char *help;
    double min;
    double max;
    bool integer;
    std::function<void(SimTarget &, double, qint64)> apply;
    std::function<double(SimTarget &)> read;
};

const std::vector<NumberCommand> &numberCommands()
{
    // Built once on first use. The entry order sets the order of the fields in status, in help and
    // in the option list.
    static const std::vector<NumberCommand> commands = {
        {"drop", "FRACTION", "lose this fraction (0..1) of the responses", 0, 1, false,
         [](SimTarget &t, double v, qint64) { t.faults().setDropFraction(v); },
         [](SimTarget &t) { return t.faults().dropFraction(); }},
        {"corrupt", "FRACTION", "flip one bit (after the checksum) in this fraction (0..1) of the responses", 0, 1,
         false, [](SimTarget &t, double v, qint64) { t.faults().setCorruptFraction(v); },
         [](SimTarget &t) { return t.faults().corruptFraction(); }},
        {"delay", "MS", "answer every request this much later", 0, kMaxDelayMs, true,
         [](SimTarget &t, double v, qint64) { t.faults().setDelayMs(int(v)); },
         [](SimTarget &t) { return double(t.faults().delayMs()); }},
        {"silence", "MS", "neither read nor answer for this long, from now", 0, kMaxDelayMs, true,
         [](SimTarget &t, double v, qint64 now) { t.silence(now, int(v)); }, nullptr},
        {"seed", "N", "restart the fault generator with this seed", 0, std::numeric_limits<quint32>::max(), true,
         [](SimTarget &t, double v, qint64) { t.faults().setSeed(quint32(v)); },
         [](SimTarget &t) { return double(t.faults().seed()); }},
        {"eeprom-write-ms", "MS", "time to copy RAM to the EEPROM (request 12)", 0, kMaxDelayMs, true,
         [](SimTarget &t, double v, qint64) { t.memoryDelays().eepromWriteMs = int(v); },
         [](SimTarget &t) { return double(t.memoryDelays().eepromWriteMs); }},
        {"eeprom-read-ms", "MS", "time to copy the EEPROM to RAM (request 13)", 0, kMaxDelayMs, true,
         [](SimTarget &t, double v, qint64) { t.memoryDelays().eepromReadMs = int(v); },
         [](SimTarget &t) { return double(t.memoryDelays().eepromReadMs); }},
        {"flash-write-ms", "MS", "time to copy RAM to the flash (request 14)", 0, kMaxDelayMs, true,
         [](SimTarget &t, double v, qint64) { t.memoryDelays().flashWriteMs = int(v); },
         [](SimTarget &t) { return double(t.memoryDelays().flashWriteMs); }},
        {"flash-read-ms", "MS", "time to copy the flash to RAM (request 15)", 0, kMaxDelayMs, true,
         [](SimTarget &t, double v, qint64) { t.memoryDelays().flashReadMs = int(v); },
         [](SimTarget &t) { return double(t.memoryDelays().flashReadMs); }},
        {"nine-digit-floats", "1", "move every float in use in RAM, flash and EEPROM to one that needs nine significant digits", 1, 1, true,
         [](SimTarget &t, double, qint64) {
             // Its range is 1..1, so only the argument 1 is accepted; it rewrites all three
             // memories in one call.
             for (SimConfiguration *memory : {&t.ram(), &t.flash(), &t.eeprom()})
                 useNineDigitFloats(*memory);
         },
         nullptr},
        {"id-delay-ms", "MS", "time to answer identification (request 3)", 0, kMaxDelayMs, true,
         [](SimTarget &t, double v, qint64) { t.setIdDelayMs(int(v)); },
         [](SimTarget &t) { return double(t.idDelayMs()); }},
        {"restart-ms", "MS", "silence after a firmware activation or a reboot", 0, kMaxDelayMs, true,
         [](SimTarget &t, double v, qint64) { t.setRestartMs(int(v)); },
         [](SimTarget &t) { return double(t.restartMs()); }},
        {"worn-eeprom", "0|1", "1: stores into the EEPROM are answered with success but change nothing", 0, 1,
         true, [](SimTarget &t, double v, qint64) { t.setWornEeprom(v != 0); },
         [](SimTarget &t) { return t.wornEeprom() ? 1.0 : 0.0; }},
        {"frequency", "HZ", "meter frequency set point", 0, 100000, false,
         [](SimTarget &t, double v, qint64) { t.model().frequencySetPointHz = v; },
         [](SimTarget &t) { return t.model().frequencySetPointHz; }},
        {"drift", "PERCENT", "amplitude of the slow frequency drift", 0, 50, false,
         [](SimTarget &t, double v, qint64) { t.model().driftPercent = v; },
         [](SimTarget &t) { return t.model().driftPercent; }},
        {"temperature", "C", "fluid temperature", -200, 850, false,
         [](SimTarget &t, double v, qint64) { t.model().temperatureC = v; },
         [](SimTarget &t) { return t.model().temperatureC; }},
        {"pcb-temperature", "C", "temperature of the electronics board", -40, 125, false,
         [](SimTarget &t, double v, qint64) { t.model().pcbTemperatureC = v; },
         [](SimTarget &t) { return t.model().pcbTemperatureC; }},
        {"frequency-error-ppm", "PPM", "error of the frequency input before the ppm offset correction",
         -100000, 100000, false, [](SimTarget &t, double v, qint64) { t.model().frequencyErrorPpm = v; },
         [](SimTarget &t) { return t.model().frequencyErrorPpm; }},
        {"pt100-error-ppm", "PPM", "error of the PT100 resistance before its crystal factor", -100000, 100000,
         false, [](SimTarget &t, double v, qint64) { t.model().pt100ErrorPpm = v; },
         [](SimTarget &t) { return t.model().pt100ErrorPpm; }},
        {"analog-error-ppm", "PPM", "error of the analog input voltage before its crystal factor", -100000,
         100000, false, [](SimTarget &t, double v, qint64) { t.model().analogErrorPpm = v; },
         [](SimTarget &t) { return t.model().analogErrorPpm; }},
        {"flow-dac-gain-error-ppm", "PPM", "true gain error of the flow output stage", -100000, 100000, false,
         [](SimTarget &t, double v, qint64) { t.model().flowDac.gainErrorPpm = v; },
         [](SimTarget &t) { return t.model().flowDac.gainErrorPpm; }},
        {"flow-dac-offset-error-codes", "CODES", "true offset of the flow output stage in DAC codes", -5000, 5000,
         false, [](SimTarget &t, double v, qint64) { t.model().flowDac.offsetErrorCodes = v; },
         [](SimTarget &t) { return t.model().flowDac.offsetErrorCodes; }},
        {"temp-dac-gain-error-ppm", "PPM", "true gain error of the temperature output stage", -100000, 100000,
         false, [](SimTarget &t, double v, qint64) { t.model().tempDac.gainErrorPpm = v; },
         [](SimTarget &t) { return t.model().tempDac.gainErrorPpm; }},
        {"temp-dac-offset-error-codes", "CODES", "true offset of the temperature output stage in DAC codes", -5000,
         5000, false, [](SimTarget &t, double v, qint64) { t.model().tempDac.offsetErrorCodes = v; },
         [](SimTarget &t) { return t.model().tempDac.offsetErrorCodes; }},
        {"device-id", "N", "device number reported by identification", 0, std::numeric_limits<quint32>::max(),
         true, [](SimTarget &t, double v, qint64) { t.identity().deviceId = quint32(v); },
         [](SimTarget &t) { return double(t.identity().deviceId); }},
        {"hw-version", "N", "hardware version reported by identification", 0,
         std::numeric_limits<quint32>::max(), true,
         [](SimTarget &t, double v, qint64) { t.identity().hardwareVersion = quint32(v); },
         [](SimTarget &t) { return double(t.identity().hardwareVersion); }},
    };
    return commands;
}

SimControl::Reply ok(const QString &text = QString())
{
    // An empty text gives just "ok"; otherwise "ok " is put before the text.
    return {true, text.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + text};
}

SimControl::Reply error(const QString &text)
{
    return {false, QStringLiteral("error: ") + text};
}

// Decimal, or 0x-prefixed hexadecimal for integers.
bool parseNumber(const QString &text, bool integer, double &value)
{
    // Hex applies only to integer commands, so "0x10" is 16 for seed but is rejected for drop.
    // Decimal goes through the C locale, so '.' is the separator whatever the system locale.
    // Integers must be whole: "2.5" fails for delay, while "1e3" passes as 1000.
    bool parsed = false;
    if (integer && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = double(text.mid(2).toULongLong(&parsed, 16));
    else
        value = QLocale::c().toDouble(text, &parsed);
    return parsed && std::isfinite(value) && (!integer || value == std::floor(value));
}

QString formatNumber(double value)
{
    // Up to 12 significant digits in %g style, so 0.25 prints as "0.25" and 1000 as "1000".
    return QLocale::c().toString(value, 'g', 12);
}

// Gives one "name=value" per readable command, then "fail=" with "id:result" pairs joined by
// commas (or "none"), then the quoted firmware text, all separated by spaces.
QString status(SimTarget &target)
{
    QStringList parts;
    for (const NumberCommand &c : numberCommands())
        if (c.read)
            parts << QStringLiteral("%1=%2").arg(QLatin1String(c.name), formatNumber(c.read(target)));
    QStringList failures;
    const auto &map = target.faults().failures();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        failures << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
    parts << QStringLiteral("fail=%1").arg(failures.isEmpty() ? QStringLiteral("none") : failures.join(','));
    parts << QStringLiteral("firmware=\"%1\"").arg(QString::fromLatin1(target.identity().firmwareText));
    return parts.join(' ');
}

// "fail off" clears every entry. Otherwise an integer id from 1 to kMaxRequestId and an optional
// result (default 1) are needed. A result of 0 removes the entry in setFailure, so "fail 12 3"
// sets request 12 to answer 3, and "fail 12 0" undoes it.
SimControl::Reply fail(SimTarget &target, const QStringList &args)
{
    if (args.size() == 1 && args.at(0) == QLatin1String("off")) {
        target.faults().clearFailures();
        return ok();
    }
    if (args.isEmpty() || args.size() > 2)
        return error(QStringLiteral("usage: fail ID [RESULT] | fail off"));
    double id = 0;
    double result = 1;
    // The range is checked before the conversion to quint32, so bodyLength only sees in-range ids.
    // Ids for which bodyLength is negative are rejected.
    if (!parseNumber(args.at(0), true, id) || id < 1 || id > kMaxRequestId || bodyLength(quint32(id)) < 0)
        return error(QStringLiteral("\"%1\" is not a request id").arg(args.at(0)));
    // Only requests whose response body is 4 bytes long can be given a result.
    if (bodyLength(responseId(quint32(id))) != 4)
        return error(QStringLiteral("request %1 is not answered with a result").arg(args.at(0)));
    if (args.size() == 2
        && (!parseNumber(args.at(1), true, result) || result < 0 || result > std::numeric_limits<quint32>::max()))
        return error(QStringLiteral("\"%1\" is not a result value").arg(args.at(1)));
    target.faults().setFailure(quint32(id), quint32(result));
    return ok();
}

} // namespace

namespace SimControl {

Reply execute(SimTarget &target, const QString &line, qint64 nowMs)
{
    const QString trimmed = line.trimmed();
    // SectionSkipEmpty ignores repeated spaces. rest keeps the inner spacing, which firmware
    // stores as it is.
    const QString command = trimmed.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const QString rest = trimmed.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);
    // Arguments split on any run of whitespace, with empty pieces dropped.
    const QStringList args = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);

    if (command.isEmpty())
        return error(QStringLiteral("empty command"));
    if (command == QLatin1String("help"))
        return ok(helpText().replace(QLatin1Char('\n'), QLatin1String("; ")));
    if (command == QLatin1String("status"))
        return ok(status(target));
    if (command == QLatin1String("fail"))
        return fail(target, args);
    if (command == QLatin1String("meter")) {
        // Both outputs are shown in the same unit, mA when r.current is set and V otherwise.
        const OutputReadings r = target.meter(nowMs);
        const QString unit = r.current ? QStringLiteral("mA") : QStringLiteral("V");
        return ok(QStringLiteral("flow-out=%1 %2 code=%3 temp-out=%4 %2 code=%5")
                      .arg(formatNumber(r.flow), unit).arg(r.flowCode).arg(formatNumber(r.temp)).arg(r.tempCode));
    }
    if (command == QLatin1String("reference"))
        return ok(QStringLiteral("frequency=%1 Hz pt100=%2 Ohm analog-in=%3 V")
                      .arg(formatNumber(target.trueFrequency(nowMs)), formatNumber(target.truePt100Ohm()),
                           formatNumber(target.trueAnalogVolts())));
    if (command == QLatin1String("reboot")) {
        target.restart(nowMs);
        return ok();
    }
    if (command == QLatin1String("firmware")) {
        // The length is counted on the text after the command word, spaces included, before it is
        // converted to Latin-1.
        if (rest.isEmpty() || rest.size() > 67)
            return error(QStringLiteral("firmware needs a text of 1..67 characters"));
        target.identity().firmwareText = rest.toLatin1();
        return ok();
    }
    // Reached only for words not handled above; the first entry with a matching name runs.
    for (const NumberCommand &c : numberCommands()) {
        if (command != QLatin1String(c.name))
            continue;
        double value = 0;
        // Exactly one argument is accepted; "drop" on its own, or "drop 0.1 0.2", gives the usage
        // error.
        if (args.size() != 1 || !parseNumber(args.at(0), c.integer, value))
            return error(QStringLiteral("%1 needs one %2 %3").arg(command, c.integer ? "integer" : "number",
                                                                     QLatin1String(c.argument)));
        // Parsing comes before the range check: "drop 1.5" parses and then gives "drop 1.5 is
        // outside 0..1".
        if (value < c.min || value > c.max)
            return error(QStringLiteral("%1 %2 is outside %3..%4")
                             .arg(command, args.at(0), formatNumber(c.min), formatNumber(c.max)));
        // nowMs is passed on, and silence uses it as the start of the quiet time.
        c.apply(target, value, nowMs);
        return ok();
    }
    return error(QStringLiteral("unknown command \"%1\" (try help)").arg(command));
}

// Lists the table entries first, then the fixed commands, one per line; execute joins them with ";
// " instead.
QString helpText()
{
    QStringList lines;
    for (const NumberCommand &c : numberCommands())
        lines << QStringLiteral("%1 %2: %3").arg(QLatin1String(c.name), QLatin1String(c.argument),
                                                 QLatin1String(c.help));
    lines << QStringLiteral("fail ID [RESULT]: answer request ID with RESULT (default 1, 0 clears); fail off")
          << QStringLiteral("firmware TEXT: firmware text reported by identification")
          << QStringLiteral("meter: what meters on the two analog outputs show, with the DAC codes")
          << QStringLiteral("reference: the true frequency, PT100 resistance and analog voltage at the inputs")
          << QStringLiteral("reboot: power cycle (silent for restart-ms, then RAM from flash, forcing off)")
          << QStringLiteral("status: all settings on one line")
          << QStringLiteral("help: this list");
    return lines.join(QLatin1Char('\n'));
}

// Lists every table entry, nine-digit-floats included, then fail and firmware. meter, reference,
// reboot, status and help take no argument and are left out. The fail entry gives its argument as
// "ID[:RESULT]".
QVector<CommandInfo> commandsWithArgument()
{
    QVector<CommandInfo> commands;
    for (const NumberCommand &c : numberCommands())
        commands.append({QLatin1String(c.name), QLatin1String(c.argument), QLatin1String(c.help)});
    commands.append({QStringLiteral("fail"), QStringLiteral("ID[:RESULT]"),
                     QStringLiteral("answer request ID with RESULT (default 1); repeatable")});
    commands.append({QStringLiteral("firmware"), QStringLiteral("TEXT"),
                     QStringLiteral("firmware text reported by identification")});
    return commands;
}

} // namespace SimControl
