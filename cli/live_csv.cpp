#include "cli/live_csv.h"

#include <QByteArrayList>

#include <cmath>

namespace {

struct Column {
    const char *name;
    float qv__pc_link__live_data_t::*field;
};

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
    {"analog_flow_out", &qv__pc_link__live_data_t::analogFlowOut},
    {"frequency_flow_out_hz", &qv__pc_link__live_data_t::freqFlowOut},
    {"analog_temperature_out", &qv__pc_link__live_data_t::analogTempOut},
};

// Seven significant digits hold a float exactly enough; a missing measurement stays empty.
QByteArray number(float value)
{
    if (!std::isfinite(value))
        return {};
    return QByteArray::number(double(value), 'g', 7);
}

} // namespace

QByteArray liveCsvHeader()
{
    QByteArrayList names;
    for (const Column &column : kColumns)
        names.append(column.name);
    return names.join(',');
}

QByteArray liveCsvLine(const qv__pc_link__live_data_t &live)
{
    QByteArrayList values;
    for (const Column &column : kColumns)
        values.append(number(live.*column.field));
    return values.join(',');
}
