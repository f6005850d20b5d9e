// Feeds arbitrary bytes to the project file reader; whatever it accepts must stay inside the
// records and write out to a file that reads back the same.
#include "files/project_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

template <std::size_t N>
void checkText(const char (&field)[N])
{
    if (qstrnlen(field, N) >= N)
        std::abort();
    // The bytes after the text are zero, so nothing old leaks into a record sent to the target.
    for (std::size_t i = qstrnlen(field, N); i < N; ++i) {
        if (field[i] != '\0')
            std::abort();
    }
}

void checkImage(const TargetSet &image)
{
    if (image.hwConfig.aivCount > quint32(kAivEntryCount))
        std::abort();
    for (const auto &table : image.calibTables) {
        if (table.pointCount > quint32(kCalibPointCount))
            std::abort();
        checkText(table.serialNumber);
        checkText(table.modelNumber);
        checkText(table.jobNumber);
        checkText(table.calibrationDate);
        checkText(table.calibrationName);
    }
    for (const auto &table : image.fluidTables) {
        if (table.viscosityCount > quint32(kViscosityPointCount) || table.densityCount > quint32(kDensityPointCount))
            std::abort();
        checkText(table.fluidName);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const ProjectParse parsed = parseProjectText(input);
    if (parsed.outcome != ProjectParse::Outcome::Parsed)
        return 0;
    checkImage(parsed.image);

    // Loading changes nothing outside the project part.
    TargetSet target;
    std::memset(static_cast<void *>(&target), 0x5A, sizeof target);
    TargetSet expected = target;
    applyProjectPart(parsed.image, target);
    expected.hwConfig.calibSource = target.hwConfig.calibSource;
    expected.hwConfig.aivCount = target.hwConfig.aivCount;
    std::memcpy(expected.hwConfig.aivTable, target.hwConfig.aivTable, sizeof target.hwConfig.aivTable);
    expected.calibConfig = target.calibConfig;
    std::memcpy(expected.calibTables, target.calibTables, sizeof target.calibTables);
    std::memcpy(expected.fluidTables, target.fluidTables, sizeof target.fluidTables);
    if (std::memcmp(&expected, &target, sizeof target) != 0)
        std::abort();

    // What the writer makes of it always loads again, and settles after one more pass (integers
    // above 2^31 - 1 are not read back).
    const ProjectParse first = parseProjectText(writeProjectText(parsed.image));
    if (first.outcome != ProjectParse::Outcome::Parsed)
        std::abort();
    const QByteArray settled = writeProjectText(first.image);
    const ProjectParse second = parseProjectText(settled);
    if (second.outcome != ProjectParse::Outcome::Parsed || writeProjectText(second.image) != settled)
        std::abort();
    return 0;
}
