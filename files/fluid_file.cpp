/*
 * Reads and writes fluid files: a density block, then a viscosity block, of kBlockLines
 * "temperature,value" lines each, then an optional name line. Parsing drops blank lines, skips
 * "0,0" slots and fills missing fields with "0". Writing emits each block's complete pairs and
 * pads the block with "0,0" lines.
 */
#include "files/fluid_file.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int kBlockLines = FluidPointList::kVisibleRows;
constexpr int kPointLines = 2 * kBlockLines;
const QString kLineEnd = QStringLiteral("\r\n");
const QString kEmptySlot = QStringLiteral("0");

// Appends the pair of a point line unless it is an empty slot.
void readPointLine(const QString &line, FluidPointList &list)
{
    // Runs of commas count as one separator, and value() gives an empty string for a missing
    // field.
    static const QRegularExpression commas(QStringLiteral("[,]+"));
    const QStringList fields = line.split(commas);
    const QString temperature = fields.value(0).trimmed();
    const QString value = fields.value(1).trimmed();
    // Only an exact "0" in both fields is skipped; "0.0,0" is kept as a pair.
    if (temperature == kEmptySlot && value == kEmptySlot)
        return;
    // A missing or empty field counts as 0; the table shows it so, as the record holds it.
    list.pairs.append({temperature.isEmpty() ? kEmptySlot : temperature, value.isEmpty() ? kEmptySlot : value});
}

void writeBlock(QString &out, const FluidPointList &list)
{
    // Pairs beyond kBlockLines are not written; fluidPairsLeftOut counts them.
    const QVector<FluidPointList::Pair> pairs = list.completePairs();
    for (int i = 0; i < kBlockLines; ++i) {
        if (i < pairs.size())
            out += pairs[i].temperature + QLatin1Char(',') + pairs[i].value + kLineEnd;
        else
            out += QStringLiteral("0,0") + kLineEnd;
    }
}

} // namespace

FluidFileResult parseFluidFile(const QString &text)
{
    QStringList lines;
    // Blank lines are dropped before counting, so every later position counts only non-blank
    // lines.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Lines of blanks count as blank lines too.
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    FluidFileResult result;
    // Both blocks must be present in full.
    if (lines.size() < kPointLines) {
        result.text = QCoreApplication::translate("GroupFluidData", "File is invalid");
        result.reason = QStringLiteral("%1 lines that are not blank; a fluid file has %2").arg(lines.size()).arg(kPointLines);
        return result;
    }
    for (int i = 0; i < kBlockLines; ++i)
        readPointLine(lines[i], result.content.density);
    for (int i = kBlockLines; i < kPointLines; ++i)
        readPointLine(lines[i], result.content.viscosity);
    // The first non-blank line after the blocks is the name; any further lines are ignored.
    if (lines.size() > kPointLines) {
        result.content.hasName = true;
        result.content.name = lines[kPointLines];
    }
    result.ok = true;
    return result;
}

int fluidPairsLeftOut(const FluidPointList &list)
{
    // For example, were kBlockLines 12, 15 complete pairs would give 3.
    return std::max(0, int(list.completePairs().size()) - kBlockLines);
}

QString writeFluidFile(const FluidPointList &viscosity, const FluidPointList &density, const QString &name)
{
    QString out;
    // Density goes first, whatever the parameter order, which is the order parseFluidFile reads.
    writeBlock(out, density);
    writeBlock(out, viscosity);
    // The name line is always written. An empty name reads back as a blank line, so hasName is
    // then false.
    out += name + kLineEnd;
    return out;
}
