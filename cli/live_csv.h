#pragma once

#include "link/device_records.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>

// Live data as comma-separated values, in the units the converter reports them in; the column
// names carry the unit so a spreadsheet needs no legend. The first column is the time of the
// answer in ISO 8601 (UTC, milliseconds). The analog outputs are in mA on a converter built with
// current outputs (master code bit 0x40), else in V.
QByteArray liveCsvHeader(bool currentOutputs = false);
QByteArray liveCsvLine(const QDateTime &time, const qv__pc_link__live_data_t &live);
// The same as one JSON object with the header's names as keys.
QJsonObject liveJson(const QDateTime &time, const qv__pc_link__live_data_t &live, bool currentOutputs = false);
// Whether the hardware configuration's master code names current outputs.
bool hasCurrentOutputs(const qv__pc_link__hardware_config_t &hwConfig);
