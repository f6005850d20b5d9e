#pragma once

#include "link/device_records.h"

#include <QByteArray>

// Live data as comma-separated values, in the units the converter reports them in; the column
// names carry the unit so a spreadsheet needs no legend.
QByteArray liveCsvHeader();
QByteArray liveCsvLine(const qv__pc_link__live_data_t &live);
