/*
 * Declares the records that cross the link as their raw in-memory bytes, together with the helpers
 * that turn them into wire bytes and back. The static_asserts pin the byte order, the float size,
 * every record's size and the offsets other code relies on, so any layout change fails the build.
 * The text helpers keep fixed char fields NUL-terminated, and the byte readers zero-fill input
 * that comes up short.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstring>
#include <type_traits>

// Records travel on the wire as their in-memory bytes: little-endian 32-bit words, no gaps.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "records are copied whole onto a little-endian wire");
static_assert(sizeof(float) == 4, "records hold IEEE-754 single-precision floats");

// The array lengths below come from these counts and fix the wire sizes: 64 calibration points of
// 12 bytes give 768 bytes, and 176 + 768 is the asserted 944 for a calibration table.
constexpr int kTextFieldSize = 32;
constexpr int kCalibPointCount = 64;
constexpr int kViscosityPointCount = 48;
constexpr int kDensityPointCount = 24;
constexpr int kAivEntryCount = 10;
// The number of table slots per kind, used as the index range 0 to 4 when tables are read one at a
// time.
constexpr int kTableSlotCount = 5;

// Made of 27 four-byte words with no padding, so it is 108 bytes. displaySettings is the twelfth
// word, at offset 44.
struct qv__pc_link__calib_config_t {
    quint32 method = 0;
    quint32 activeFluidIndex = 0;
    quint32 activeCalibIndex = 0;
    float alpha = 0;
    quint32 flowType = 0;
    quint32 temperatureInput = 0;
    float temperatureOffset = 0;
    quint32 updateRate = 0;
    quint32 averageFreqPeriods = 0;
    float minFrequency = 0;
    float cutOffFlow = 0;
    quint32 displaySettings = 0;
    float analogFlowMin = 0;
    float analogFlowMax = 0;
    float analogFlowOutMin = 0;
    float analogFlowOutMax = 0;
    float freqOutFlowMin = 0;
    float freqOutFlowMax = 0;
    float freqOutFreqMin = 0;
    float freqOutFreqMax = 0;
    quint32 temperatureUnit = 0;
    float analogTempMin = 0;
    float analogTempMax = 0;
    float analogTempOutMin = 0;
    float analogTempOutMax = 0;
    quint32 canEnable = 0;
    quint32 canSettings = 0;
};

struct qv__pc_link__ain_t_table_entry_t {
    float voltage = 0;
    float temperature = 0;
};

// aivTable starts at offset 28 and holds 10 entries of 8 bytes, so flowDacGain lands at 28 + 80 =
// 108. aivCount is a separate word and does not change the table's length.
struct qv__pc_link__hardware_config_t {
    quint32 calibSource = 0;
    float freqOffsetPpm = 0;
    float crystalFactorPt100 = 0;
    float crystalFactorReserve = 0;
    float crystalFactorAnalogTemp = 0;
    float hwReserve = 0;
    quint32 aivCount = 0;
    qv__pc_link__ain_t_table_entry_t aivTable[kAivEntryCount] = {};
    float flowDacGain = 0;
    float flowDacOffset = 0;
    quint32 flowDacReserve = 0;
    float tempDacGain = 0;
    float tempDacOffset = 0;
    quint32 tempDacReserve = 0;
    quint32 masterCode = 0;
};

struct qv__pc_link__calib_point_t {
    float frequency = 0;
    float fv = 0;
    float kFactor = 0;
};

// Four words (16 bytes) and five 32-byte texts (160 bytes) put points at offset 176.
struct qv__pc_link__calib_table_t {
    quint32 curveIndex = 0;
    quint32 tableState = 0;
    quint32 pointCount = 0;
    float averageTemperature = 0;
    char serialNumber[kTextFieldSize] = {};
    char modelNumber[kTextFieldSize] = {};
    char jobNumber[kTextFieldSize] = {};
    char calibrationDate[kTextFieldSize] = {};
    char calibrationName[kTextFieldSize] = {};
    qv__pc_link__calib_point_t points[kCalibPointCount] = {};
};

// One fluid point: temperature in degrees C and viscosity (mm2/s) or density (kg/dm3).
struct qv__pc_link__fluid_point_t {
    float temperature = 0;
    float value = 0;
};

// Four words and the 32-byte name put the viscosity points at 48. Then 48 × 8 bytes reach 432, and
// 24 × 8 bytes end the record at 624.
struct qv__pc_link__fluid_table_t {
    quint32 fluidIndex = 0;
    quint32 tableState = 0;
    quint32 viscosityCount = 0;
    quint32 densityCount = 0;
    char fluidName[kTextFieldSize] = {};
    qv__pc_link__fluid_point_t viscosityPoints[kViscosityPointCount] = {};
    qv__pc_link__fluid_point_t densityPoints[kDensityPointCount] = {};
};

struct qv__pc_link__get_id_data_t {
    quint32 idReserve = 0;
    quint32 deviceId = 0;
    quint32 hardwareVersion = 0;
    // Sits at offset 12, and 12 + 68 gives the 80-byte record.
    char firmwareVersion[68] = {};
};

struct qv__pc_link__result_t {
    quint32 result = 0;
};

struct qv__pc_link__force_measurement_data_t {
    quint32 freqForceEnable = 0;
    float freqForceValue = 0;
    quint32 tempForceEnable = 0;
    float tempForceValue = 0;
    quint32 viscForceEnable = 0;
    float viscForceValue = 0;
    quint32 densForceEnable = 0;
    float densForceValue = 0;
    quint32 flowDacForceEnable = 0;
    quint32 flowDacForceValue = 0;
    quint32 tempDacForceEnable = 0;
    quint32 tempDacForceValue = 0;
};

struct qv__pc_link__live_data_t {
    float frequencyIn = 0;
    float temperatureIn = 0;
    float analogTempIn = 0;
    float pt100Resistance = 0;
    float pcbTemperature = 0;
    // Follows five floats at offset 20 and takes 48 bytes, so viscosity starts at 68.
    qv__pc_link__force_measurement_data_t forceState;
    float viscosity = 0;
    float density = 0;
    float fv = 0;
    float kFactor = 0;
    float volumeFlow = 0;
    float massFlow = 0;
    float analogFlowOut = 0;
    float freqFlowOut = 0;
    float analogTempOut = 0;
    quint32 liveReserve1 = 0;
    quint32 liveCalibSource = 0;
    quint32 liveReserve2 = 0;
};

// Wire sizes and the offsets that other code or stored files rely on.
static_assert(sizeof(qv__pc_link__calib_config_t) == 108);
// Sizes and offsets are checked field by field, so the compiler catches a reordered or resized
// field before the byte copies go wrong on the wire.
static_assert(offsetof(qv__pc_link__calib_config_t, displaySettings) == 44);
static_assert(offsetof(qv__pc_link__calib_config_t, analogFlowMin) == 48);
static_assert(offsetof(qv__pc_link__calib_config_t, freqOutFlowMin) == 64);
static_assert(offsetof(qv__pc_link__calib_config_t, temperatureUnit) == 80);
static_assert(offsetof(qv__pc_link__calib_config_t, analogTempMin) == 84);
static_assert(offsetof(qv__pc_link__calib_config_t, canSettings) == 104);
static_assert(sizeof(qv__pc_link__ain_t_table_entry_t) == 8);
static_assert(sizeof(qv__pc_link__hardware_config_t) == 136);
static_assert(offsetof(qv__pc_link__hardware_config_t, aivCount) == 24);
static_assert(offsetof(qv__pc_link__hardware_config_t, aivTable) == 28);
static_assert(offsetof(qv__pc_link__hardware_config_t, flowDacGain) == 108);
static_assert(offsetof(qv__pc_link__hardware_config_t, tempDacGain) == 120);
static_assert(offsetof(qv__pc_link__hardware_config_t, masterCode) == 132);
static_assert(sizeof(qv__pc_link__calib_table_t) == 944);
static_assert(offsetof(qv__pc_link__calib_table_t, serialNumber) == 16);
static_assert(offsetof(qv__pc_link__calib_table_t, calibrationName) == 144);
static_assert(offsetof(qv__pc_link__calib_table_t, points) == 176);
static_assert(sizeof(qv__pc_link__fluid_table_t) == 624);
static_assert(offsetof(qv__pc_link__fluid_table_t, fluidName) == 16);
static_assert(offsetof(qv__pc_link__fluid_table_t, viscosityPoints) == 48);
static_assert(offsetof(qv__pc_link__fluid_table_t, densityPoints) == 432);
static_assert(sizeof(qv__pc_link__get_id_data_t) == 80);
static_assert(offsetof(qv__pc_link__get_id_data_t, firmwareVersion) == 12);
static_assert(sizeof(qv__pc_link__result_t) == 4);
static_assert(sizeof(qv__pc_link__force_measurement_data_t) == 48);
static_assert(offsetof(qv__pc_link__force_measurement_data_t, flowDacForceEnable) == 32);
static_assert(sizeof(qv__pc_link__live_data_t) == 116);
static_assert(offsetof(qv__pc_link__live_data_t, forceState) == 20);
static_assert(offsetof(qv__pc_link__live_data_t, viscosity) == 68);
static_assert(offsetof(qv__pc_link__live_data_t, analogTempOut) == 100);
static_assert(offsetof(qv__pc_link__live_data_t, liveCalibSource) == 108);

// Record <-> wire bytes. The record's size is its catalogue body length.
template <typename Record>
QByteArray recordToBytes(const Record &record)
{
    // Whole-record byte copies need a trivially copyable type.
    static_assert(std::is_trivially_copyable_v<Record>);
    return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof(Record)));
}

// Fills `record` from the first sizeof(Record) bytes; a shorter input leaves a zero tail.
template <typename Record>
Record recordFromBytes(const void *bytes, std::size_t available = sizeof(Record))
{
    static_assert(std::is_trivially_copyable_v<Record>);
    // The record is zeroed first, so bytes the input lacks stay zero. For example, 100 bytes of a
    // 108-byte calibration configuration leave canEnable and canSettings at 0. Input longer than
    // the record is cut to sizeof(Record).
    Record record;
    std::memset(static_cast<void *>(&record), 0, sizeof(Record));
    std::memcpy(static_cast<void *>(&record), bytes, qMin(available, sizeof(Record)));
    return record;
}

template <typename Record>
Record recordFromBytes(const QByteArray &bytes)
{
    // Passing the array's size keeps a short array from being read past its end.
    return recordFromBytes<Record>(bytes.constData(), std::size_t(bytes.size()));
}

// Stores text in a fixed field: cut to size-1 bytes, NUL-terminated, rest zero.
template <std::size_t N>
void setTextField(char (&field)[N], const QByteArray &text)
{
    // A 40-byte text keeps its first 31 bytes with a NUL in byte 31. An empty text leaves the
    // field all zeros.
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), qMin(std::size_t(text.size()), N - 1));
}

// The text of a fixed field, up to its first NUL (never past the field).
template <std::size_t N>
QByteArray textField(const char (&field)[N])
{
    // qstrnlen stops at N, so a field with no NUL gives all 32 bytes and never reads the next
    // field.
    return QByteArray(field, int(qstrnlen(field, N)));
}
