/*
 * Turns one live-data record into a CSV line or a JSON object, with a header row to match. One
 * table of columns drives all three outputs. Each column is a name and a pointer to a float field
 * of the record, so the header, the lines and the JSON keys come out in the same order. Only the
 * two analog output names depend on how the converter is built; their values are written the same
 * either way.
 */
#include "cli/live_csv.h"

#include "cli/record_json.h"

#include <QByteArrayList>

#include <cmath>

namespace {

constexpr quint32 kCurrentOutputBit = 0x40;

struct Column {
    const char *name;
    // Pointer to the record's float member; live.*field reads it from any record.
    float qv__pc_link__live_data_t::*field;
    bool analogOutput = false; // named with "_v" or "_ma" as the converter is built
};

constexpr char kTimeColumn[] = "time_utc";

constexpr Column kColumns[] = {
    {"frequency_hz", &qv__pc_link__live_data_t::frequencyIn},
    {"temperature_c", &qv__pc_link__live_data_t::temperatureIn},
    {"analog_temperature_in_v", &qv__pc_link__live_data_t::analogTempIn},
    {"pt100_ohm", &qv__pc_link__live_data_t::pt100Resistance},
    {"pcb_temperature_c", &qv__pc_link__live_data_t::pcbTemperature},
    {"viscosity_mm2_s", &qv__pc_link__live_data_t::viscosity},
    {"density_kg_dm3", &qv__pc_link__live_data_t::density},
    {"fv_hz_per_mm2_s", &qv__pc_link__live_data_t::fv},
    {"k_factor_pulses_per_l", &qv__pc_link__live_data_t::kFactor},
    {"volume_flow_l_min", &qv__pc_link__live_data_t::volumeFlow},
    {"mass_flow_kg_min", &qv__pc_link__live_data_t::massFlow},
    {"analog_flow_out", &qv__pc_link__live_data_t::analogFlowOut, true},
    {"frequency_flow_out_hz", &qv__pc_link__live_data_t::freqFlowOut},
    {"analog_temperature_out", &qv__pc_link__live_data_t::analogTempOut, true},
};

// Adds the unit to an analog output's name: analog_flow_out becomes analog_flow_out_ma with
// current outputs and analog_flow_out_v without; other names pass unchanged.
QByteArray columnName(const Column &column, bool currentOutputs)
{
    QByteArray name(column.name);
    if (column.analogOutput)
        name += currentOutputs ? "_ma" : "_v";
    return name;
}

// Seven significant digits hold a float exactly enough; a missing measurement stays empty.
QByteArray number(float value)
{
    if (!std::isfinite(value))
        return {};
    // With 'g' and 7 digits, 1234.5678 is written as 1234.568.
    return QByteArray::number(double(value), 'g', 7);
}

QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

bool hasCurrentOutputs(const qv__pc_link__hardware_config_t &hwConfig)
{
    return (hwConfig.masterCode & kCurrentOutputBit) != 0;
}

QByteArray liveCsvHeader(bool currentOutputs)
{
    QByteArrayList names{kTimeColumn};
    for (const Column &column : kColumns)
        names.append(columnName(column, currentOutputs));
    return names.join(',');
}

QByteArray liveCsvLine(const QDateTime &time, const qv__pc_link__live_data_t &live)
{
    // The ISO time text is ASCII, so Latin-1 keeps it byte for byte.
    QByteArrayList values{timeText(time).toLatin1()};
    for (const Column &column : kColumns)
        values.append(number(live.*column.field));
    return values.join(',');
}

QJsonObject liveJson(const QDateTime &time, const qv__pc_link__live_data_t &live, bool currentOutputs)
{
    QJsonObject object{{QLatin1String(kTimeColumn), timeText(time)}};
    for (const Column &column : kColumns)
        object.insert(QString::fromLatin1(columnName(column, currentOutputs)), RecordJson::number(live.*column.field));
    return object;
}
