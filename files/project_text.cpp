/*
 * Turns the project part of a TargetSet into line-based project text and back. writeProjectText
 * writes a start mark, the hardware section, the tagged configuration fields from kConfigTags,
 * then every calibration and fluid slot as a "$tag:" line with a fixed block beneath, and closes
 * with the end mark. Parser splits the text into lines and dispatches lines holding '$' by tag to
 * block readers. These check counts and line ranges before filling a zeroed image, which is
 * returned as Parsed only when sendable accepts all of it. applyProjectPart copies just those
 * fields into a live TargetSet.
 */
#include "files/project_text.h"

#include "link/float_text.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using CalibConfig = qv__pc_link__calib_config_t;

constexpr int kTagCalibSource = 1;
constexpr int kTagAivTable = 6;
// Calibration slot s is tagged 1000*(s+1) and fluid slot s 100*(s+1). With fewer than ten slots,
// fluid tags 100..900 stay apart from calibration tags and from tags 1, 6 and 14..40.
constexpr int kCalibTagStep = 1000;
constexpr int kFluidTagStep = 100;
// The first line must start with kStartMark or the whole text is invalid. A line without '$' that
// starts with kEndMark stops the scan, so anything after it is ignored.
constexpr char kStartMark[] = "****";
constexpr char kEndMark[] = "####";

// One single-value tag of the calibration configuration: an integer or a float field.
struct ConfigTag {
    int tag;
    quint32 CalibConfig::*integer;
    float CalibConfig::*real;
    bool blankLineAfter; // the writer groups the scaling fields with empty lines
};

// The order here is the order of writing. The parser looks entries up by tag, so order does not
// matter when reading.
constexpr ConfigTag kConfigTags[] = {
    {14, &CalibConfig::method, nullptr, false},
    {15, &CalibConfig::activeFluidIndex, nullptr, false},
    {16, &CalibConfig::activeCalibIndex, nullptr, false},
    {17, nullptr, &CalibConfig::alpha, false},
    {18, &CalibConfig::flowType, nullptr, false},
    {19, &CalibConfig::temperatureInput, nullptr, false},
    {20, nullptr, &CalibConfig::temperatureOffset, false},
    {21, &CalibConfig::updateRate, nullptr, false},
    {22, &CalibConfig::averageFreqPeriods, nullptr, false},
    {23, nullptr, &CalibConfig::minFrequency, false},
    {24, nullptr, &CalibConfig::cutOffFlow, false},
    {25, nullptr, &CalibConfig::analogFlowMin, false},
    {26, nullptr, &CalibConfig::analogFlowMax, false},
    {27, nullptr, &CalibConfig::analogFlowOutMin, false},
    {28, nullptr, &CalibConfig::analogFlowOutMax, true},
    {29, nullptr, &CalibConfig::freqOutFlowMin, false},
    {30, nullptr, &CalibConfig::freqOutFlowMax, false},
    {31, nullptr, &CalibConfig::freqOutFreqMin, false},
    {32, nullptr, &CalibConfig::freqOutFreqMax, true},
    {33, nullptr, &CalibConfig::analogTempMin, false},
    {34, nullptr, &CalibConfig::analogTempMax, false},
    {35, nullptr, &CalibConfig::analogTempOutMin, false},
    {36, nullptr, &CalibConfig::analogTempOutMax, true},
    {37, &CalibConfig::temperatureUnit, nullptr, true},
    {38, &CalibConfig::displaySettings, nullptr, true},
    {39, &CalibConfig::canEnable, nullptr, true},
    {40, &CalibConfig::canSettings, nullptr, true},
};

// Unknown tags give nullptr, and readTagged then skips the line.
const ConfigTag *configTag(int tag)
{
    for (const ConfigTag &entry : kConfigTags) {
        if (entry.tag == tag)
            return &entry;
    }
    return nullptr;
}

// ---- writing ----

class Writer
{
public:
    void line(const QByteArray &text = QByteArray())
    {
        m_text += text;
        m_text += '\n';
    }
    void tagged(int tag, const QByteArray &value = QByteArray())
    {
        // tagged(15, "2") writes "$15:2"; with no value it writes a bare "$1000:".
        line('$' + QByteArray::number(tag) + ':' + value);
    }
    // A field's bytes as they stand; a line break inside would split the file's lines.
    template <std::size_t N>
    void text(const char (&field)[N])
    {
        QByteArray bytes = textField(field);
        bytes.replace('\r', ' ').replace('\n', ' ');
        line(bytes);
    }
    QByteArray finish()
    {
        // The end mark gets no newline after it.
        m_text += kEndMark;
        return m_text;
    }

private:
    QByteArray m_text;
};

QByteArray number(quint32 value)
{
    return QByteArray::number(value);
}

// Block layout: the tag, curve index, state, point count, average temperature, five text lines,
// one line per point, then a blank line. readCalibTable expects the same offsets: fixed lines at
// i+1..i+9 and points from i+10.
void writeCalibTable(Writer &out, const qv__pc_link__calib_table_t &table, int slot)
{
    // A count beyond the record (a confused target) must not read past it, nor make a file
    // that cannot be loaded again.
    const quint32 points = qMin(table.pointCount, quint32(kCalibPointCount));
    out.tagged(kCalibTagStep * (slot + 1));
    out.line(number(table.curveIndex));
    out.line(number(table.tableState));
    out.line(number(points));
    out.line(projectFloatText(table.averageTemperature));
    out.text(table.serialNumber);
    out.text(table.modelNumber);
    out.text(table.jobNumber);
    out.text(table.calibrationDate);
    out.text(table.calibrationName);
    for (quint32 i = 0; i < points; ++i) {
        const qv__pc_link__calib_point_t &point = table.points[i];
        out.line(projectFloatText(point.frequency) + '\t' + projectFloatText(point.kFactor) + '\t'
                 + projectFloatText(point.fv));
    }
    out.line();
}

void writeFluidPoints(Writer &out, const qv__pc_link__fluid_point_t *points, quint32 count)
{
    for (quint32 i = 0; i < count; ++i)
        out.line(projectFloatText(points[i].temperature) + '\t' + projectFloatText(points[i].value));
}

// Block layout: the tag, fluid index, state, viscosity count, density count, name, "Viscosity",
// the viscosity points, "Density", the density points, then a blank line. The parser skips both
// label lines by position and never checks their text.
void writeFluidTable(Writer &out, const qv__pc_link__fluid_table_t &table, int slot)
{
    const quint32 viscosity = qMin(table.viscosityCount, quint32(kViscosityPointCount));
    const quint32 density = qMin(table.densityCount, quint32(kDensityPointCount));
    out.tagged(kFluidTagStep * (slot + 1));
    out.line(number(table.fluidIndex));
    out.line(number(table.tableState));
    out.line(number(viscosity));
    out.line(number(density));
    out.text(table.fluidName);
    out.line("Viscosity");
    writeFluidPoints(out, table.viscosityPoints, viscosity);
    out.line("Density");
    writeFluidPoints(out, table.densityPoints, density);
    out.line();
}

// ---- reading ----

QList<QByteArray> splitLines(const QByteArray &text)
{
    // Empty text gives no lines, which run() reports as Empty. A final '\n' would leave an empty
    // last element, so it is removed, and each '\r' before a newline is chopped. Example:
    // "a\r\nb\n" gives "a" and "b".
    if (text.isEmpty())
        return {};
    QList<QByteArray> lines = text.split('\n');
    if (text.endsWith('\n'))
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

// Integers are read as signed 32-bit decimals, as the file has always been read.
bool parseInteger(const QByteArray &text, quint32 *value)
{
    bool ok = false;
    // A negative value wraps: "-1" is stored as 4294967295. Text that is no int leaves *value
    // untouched and returns false.
    const int parsed = QString::fromLatin1(text).toInt(&ok, 10);
    if (ok)
        *value = quint32(parsed);
    return ok;
}

bool parseFloat(const QByteArray &text, float *value)
{
    return parseFloatBytes(text, value);
}

// A block's count: a number beyond 0..capacity (even one past 32 bits) is a fault, never wrapped
// or clamped; a text that is no number counts as 0, as every block value does.
bool blockCount(const QByteArray &text, qint64 capacity, qint64 *count)
{
    bool ok = false;
    const qlonglong parsed = QString::fromLatin1(text).trimmed().toLongLong(&ok, 10);
    if (!ok) {
        // Digits too many for 64 bits are still a number, and far too large.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        if (digits.match(QString::fromLatin1(text).trimmed()).hasMatch())
            return false;
        *count = 0;
        return true;
    }
    if (parsed < 0 || parsed > capacity)
        return false;
    *count = parsed;
    return true;
}

// Inside blocks a value that is no number counts as 0.
quint32 blockInteger(const QByteArray &text)
{
    quint32 value = 0;
    return parseInteger(text, &value) ? value : 0;
}

float blockFloat(const QByteArray &text)
{
    float value = 0;
    return parseFloat(text, &value) ? value : 0.0f;
}

// A text line as its field keeps it: up to a NUL, the rest of the field zero.
template <std::size_t N>
void storeText(char (&field)[N], const QByteArray &line)
{
    // Bytes after an embedded NUL are dropped, so the field holds what a C string read of the line
    // would.
    const int nul = line.indexOf('\0');
    setTextField(field, nul < 0 ? line : line.left(nul));
}

// The i-th tab-separated column of a point line; a missing column reads as 0.
float column(const QList<QByteArray> &columns, int i)
{
    return i < columns.size() ? blockFloat(columns.at(i)) : 0.0f;
}

bool finite(float value)
{
    return std::isfinite(value);
}

bool finitePoints(const qv__pc_link__fluid_point_t *points, quint32 count)
{
    // An empty range counts as finite.
    return std::all_of(points, points + count, [](const auto &p) { return finite(p.temperature) && finite(p.value); });
}

// The whole project is checked before anything of it may be sent: a converter refuses a table
// index beyond 4 after the tables before it were written, and computes with every number it is
// given.
bool sendable(const TargetSet &image)
{
    // Counts were capped by the block readers and unread slots are zeroed, so each range checked
    // here lies inside its array, and an untouched slot passes with index 0 and no points.
    const qv__pc_link__hardware_config_t &hw = image.hwConfig;
    for (quint32 n = 0; n < hw.aivCount; ++n) {
        if (!finite(hw.aivTable[n].voltage) || !finite(hw.aivTable[n].temperature))
            return false;
    }
    for (const ConfigTag &entry : kConfigTags) {
        if (entry.real && !finite(image.calibConfig.*entry.real))
            return false;
    }
    for (const qv__pc_link__calib_table_t &table : image.calibTables) {
        // A table index of kTableSlotCount or more refuses the whole project.
        if (table.curveIndex >= quint32(kTableSlotCount) || !finite(table.averageTemperature))
            return false;
        const auto *points = table.points;
        if (!std::all_of(points, points + table.pointCount,
                         [](const auto &p) { return finite(p.frequency) && finite(p.kFactor) && finite(p.fv); }))
            return false;
    }
    for (const qv__pc_link__fluid_table_t &table : image.fluidTables) {
        if (table.fluidIndex >= quint32(kTableSlotCount)
            || !finitePoints(table.viscosityPoints, table.viscosityCount)
            || !finitePoints(table.densityPoints, table.densityCount))
            return false;
    }
    return true;
}

class Parser
{
public:
    explicit Parser(const QByteArray &text) : m_lines(splitLines(text))
    {
        // Zeroing the whole image first means fields and slots the text never mentions are 0 in
        // the result.
        std::memset(static_cast<void *>(&m_result.image), 0, sizeof(TargetSet));
    }

    ProjectParse run()
    {
        if (m_lines.isEmpty()) {
            m_result.outcome = ProjectParse::Outcome::Empty;
            return m_result;
        }
        if (!m_lines.first().startsWith(kStartMark))
            return invalid(0);
        int i = 0;
        while (i < m_lines.size()) {
            const QByteArray &line = m_lines.at(i);
            // Lines without '$' are skipped: section headings, blank lines and the labels between
            // blocks. Reaching the last line without an end mark is accepted as well.
            if (!line.contains('$')) {
                if (line.startsWith(kEndMark))
                    break;
                ++i;
                continue;
            }
            const int next = readTagged(i);
            if (next < 0)
                return invalid(i);
            i = next;
        }
        // -1 marks a fault that belongs to no single line.
        if (!sendable(m_result.image))
            return invalid(-1);
        m_result.outcome = ProjectParse::Outcome::Parsed;
        return m_result;
    }

private:
    // A fresh, zeroed result, so nothing read before the fault is handed out. faultLine is a
    // 0-based index into the split lines, or -1.
    ProjectParse invalid(int line)
    {
        ProjectParse result;
        std::memset(static_cast<void *>(&result.image), 0, sizeof(TargetSet));
        result.outcome = ProjectParse::Outcome::Invalid;
        result.faultLine = line;
        return result;
    }

    // True when lines first..last all exist.
    bool has(int first, qint64 last) const { return first >= 0 && last < m_lines.size(); }

    // Reads the tagged line i and its block; the next line to scan, or -1 when the block is bad.
    int readTagged(int i)
    {
        const QByteArray &line = m_lines.at(i);
        const int tag = getFileIDfromLine(QString::fromLatin1(line));
        // Tags are checked in this order: the AIV table, then the table slots, then single values.
        if (tag == kTagAivTable)
            return readAivTable(i);
        for (int slot = 0; slot < kTableSlotCount; ++slot) {
            if (tag == kCalibTagStep * (slot + 1))
                return readCalibTable(i, m_result.image.calibTables[slot]);
            if (tag == kFluidTagStep * (slot + 1))
                return readFluidTable(i, m_result.image.fluidTables[slot]);
        }
        // A tag that matches no block and no configuration entry is skipped like any other single
        // line.
        const int colon = line.indexOf(':');
        if (colon < 0)
            return i + 1; // a single value without ":" has no value
        // Only the text up to the next ':' counts: "$17:1.5:x" reads 1.5. A failed parse leaves
        // the field at its zeroed value.
        const QByteArray value = line.mid(colon + 1).split(':').first();
        if (tag == kTagCalibSource) {
            parseInteger(value, &m_result.image.hwConfig.calibSource);
        } else if (const ConfigTag *entry = configTag(tag)) {
            CalibConfig &config = m_result.image.calibConfig;
            if (entry->integer)
                parseInteger(value, &(config.*entry->integer));
            else
                parseFloat(value, &(config.*entry->real));
        }
        return i + 1;
    }

    // The count is on line i+1 and the rows follow it. Example: a tag at index 10 with count 2
    // reads rows 12 and 13 and returns 14.
    int readAivTable(int i)
    {
        if (!has(i + 1, i + 1))
            return -1;
        qint64 count = 0;
        if (!blockCount(m_lines.at(i + 1), kAivEntryCount, &count) || !has(i + 2, i + 1 + count))
            return -1;
        qv__pc_link__hardware_config_t &hw = m_result.image.hwConfig;
        hw.aivCount = quint32(count);
        for (int n = 0; n < count; ++n) {
            const QList<QByteArray> columns = m_lines.at(i + 2 + n).split('\t');
            hw.aivTable[n].voltage = column(columns, 0);
            hw.aivTable[n].temperature = column(columns, 1);
        }
        return int(i + 2 + count);
    }

    int readCalibTable(int i, qv__pc_link__calib_table_t &table)
    {
        if (!has(i + 1, i + 9))
            return -1;
        qint64 count = 0;
        if (!blockCount(m_lines.at(i + 3), kCalibPointCount, &count) || !has(i + 10, i + 9 + count))
            return -1;
        table.curveIndex = blockInteger(m_lines.at(i + 1));
        table.tableState = blockInteger(m_lines.at(i + 2));
        table.pointCount = quint32(count);
        table.averageTemperature = blockFloat(m_lines.at(i + 4));
        storeText(table.serialNumber, m_lines.at(i + 5));
        storeText(table.modelNumber, m_lines.at(i + 6));
        storeText(table.jobNumber, m_lines.at(i + 7));
        storeText(table.calibrationDate, m_lines.at(i + 8));
        storeText(table.calibrationName, m_lines.at(i + 9));
        for (int n = 0; n < count; ++n) {
            // Written as frequency, K-factor, F/V: not the record's order.
            const QList<QByteArray> columns = m_lines.at(i + 10 + n).split('\t');
            table.points[n].frequency = column(columns, 0);
            table.points[n].kFactor = column(columns, 1);
            table.points[n].fv = column(columns, 2);
        }
        return int(i + 10 + count);
    }

    void readFluidPoints(int first, qint64 count, qv__pc_link__fluid_point_t *points)
    {
        for (int n = 0; n < count; ++n) {
            const QList<QByteArray> columns = m_lines.at(first + n).split('\t');
            points[n].temperature = column(columns, 0);
            points[n].value = column(columns, 1);
        }
    }

    // Example: a tag at index 40 with 2 viscosity points and 1 density point has the name at 45,
    // viscosity rows at 47..48 and the density row at 50, and returns 51. has(i+7, i+7+2+1) checks
    // up to that last row, 50.
    int readFluidTable(int i, qv__pc_link__fluid_table_t &table)
    {
        if (!has(i + 1, i + 6))
            return -1;
        qint64 viscosity = 0;
        qint64 density = 0;
        if (!blockCount(m_lines.at(i + 3), kViscosityPointCount, &viscosity)
            || !blockCount(m_lines.at(i + 4), kDensityPointCount, &density)
            || !has(i + 7, i + 7 + viscosity + density))
            return -1;
        table.fluidIndex = blockInteger(m_lines.at(i + 1));
        table.tableState = blockInteger(m_lines.at(i + 2));
        table.viscosityCount = quint32(viscosity);
        table.densityCount = quint32(density);
        storeText(table.fluidName, m_lines.at(i + 5));
        readFluidPoints(i + 7, viscosity, table.viscosityPoints);
        readFluidPoints(int(i + 8 + viscosity), density, table.densityPoints);
        return int(i + 8 + viscosity + density);
    }

    const QList<QByteArray> m_lines;
    ProjectParse m_result;
};

} // namespace

QByteArray projectFloatText(float value)
{
    return floatBytes(value);
}

QByteArray writeProjectText(const TargetSet &targetSet)
{
    Writer out;
    out.line(kStartMark);
    out.line("HW:Config");
    const qv__pc_link__hardware_config_t &hw = targetSet.hwConfig;
    out.tagged(kTagCalibSource, number(hw.calibSource));
    out.tagged(kTagAivTable);
    // The count is written clamped, so the parser's capacity check accepts the file again.
    const quint32 entries = qMin(hw.aivCount, quint32(kAivEntryCount));
    out.line(number(entries));
    for (quint32 i = 0; i < entries; ++i)
        out.line(projectFloatText(hw.aivTable[i].voltage) + '\t' + projectFloatText(hw.aivTable[i].temperature));

    out.line("Calib_Config");
    const CalibConfig &config = targetSet.calibConfig;
    for (const ConfigTag &entry : kConfigTags) {
        out.tagged(entry.tag, entry.integer ? number(config.*entry.integer) : projectFloatText(config.*entry.real));
        if (entry.blankLineAfter)
            out.line();
    }
    out.line();
    out.line("Calib Tables");
    for (int slot = 0; slot < kTableSlotCount; ++slot)
        writeCalibTable(out, targetSet.calibTables[slot], slot);
    out.line();
    out.line("Fluid Tables");
    for (int slot = 0; slot < kTableSlotCount; ++slot)
        writeFluidTable(out, targetSet.fluidTables[slot], slot);
    return out.finish();
}

ProjectParse parseProjectText(const QByteArray &text)
{
    return Parser(text).run();
}

// Copies only calibSource, the AIV count and table, the calibration configuration and every table
// slot; the other fields of targetSet keep their values. The whole aivTable array is copied, rows
// beyond aivCount included.
void applyProjectPart(const TargetSet &image, TargetSet &targetSet)
{
    targetSet.hwConfig.calibSource = image.hwConfig.calibSource;
    targetSet.hwConfig.aivCount = image.hwConfig.aivCount;
    std::memcpy(targetSet.hwConfig.aivTable, image.hwConfig.aivTable, sizeof(image.hwConfig.aivTable));
    targetSet.calibConfig = image.calibConfig;
    for (int slot = 0; slot < kTableSlotCount; ++slot) {
        targetSet.calibTables[slot] = image.calibTables[slot];
        targetSet.fluidTables[slot] = image.fluidTables[slot];
    }
}

// Takes the first non-empty part before a ':', removes every '$' from it and reads an int.
// "$1000:" gives 1000; "$15" without a colon gives 15; "::" or "$x:" gives -1.
int getFileIDfromLine(const QString &line)
{
    const QStringList parts = line.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return -1;
    QString tag = parts.first();
    tag.remove(QLatin1Char('$'));
    bool ok = false;
    const int value = tag.toInt(&ok, 10);
    return ok ? value : -1;
}

QByteArray projectPartBytes(const TargetSet &targetSet)
{
    // Only the project fields are copied in from targetSet, so its other fields do not reach the
    // returned bytes.
    TargetSet part;
    applyProjectPart(targetSet, part);
    return QByteArray(reinterpret_cast<const char *>(&part), int(sizeof(TargetSet)));
}
