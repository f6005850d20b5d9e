#pragma once

#include "link/device_records.h"
#include "link/target_set.h"

#include <QJsonObject>
#include <QJsonValue>

// The records as JSON objects, one member per field under the field's own name, so a script (and
// any command comparing two sets) can name a field as "calibConfig.alpha" or
// "calibTables[1].points[3].kFactor". Floats are written with the fewest digits that give the same
// float back; a value that is not a number becomes null. Table points and analog input entries are
// listed up to their count (at most the record's capacity), as a project file holds them.
namespace RecordJson {

QJsonValue number(float value);

QJsonObject identity(const qv__pc_link__get_id_data_t &id);
QJsonObject calibConfig(const qv__pc_link__calib_config_t &config);
QJsonObject hwConfig(const qv__pc_link__hardware_config_t &config);
QJsonObject calibTable(const qv__pc_link__calib_table_t &table);
QJsonObject fluidTable(const qv__pc_link__fluid_table_t &table);

// hwConfig, calibConfig, calibTables and fluidTables of the set.
QJsonObject configuration(const TargetSet &set);

} // namespace RecordJson
