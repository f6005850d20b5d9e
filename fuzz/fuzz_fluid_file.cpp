// Feeds arbitrary text to the fluid file import and checks that what it accepts survives a save and a
// second import unchanged.
#include "files/fluid_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const FluidFileResult first = parseFluidFile(text);
    // Refused input is fine; only accepted content goes on to the round trip.
    if (!first.ok)
        return 0;
    const FluidFileContent &c = first.content;
    // Accepted lists never hold more pairs than the visible rows.
    if (c.viscosity.pairs.size() > FluidPointList::kVisibleRows || c.density.pairs.size() > FluidPointList::kVisibleRows)
        std::abort();
    const QString saved = writeFluidFile(c.viscosity, c.density, c.name);
    // Saving and reading again must give the same pairs and name.
    const FluidFileResult second = parseFluidFile(saved);
    if (!second.ok || second.content.viscosity.pairs != c.viscosity.pairs
        || second.content.density.pairs != c.density.pairs || second.content.name != c.name)
        std::abort();
    // The second save must be byte for byte the first, so the format settles after one pass.
    if (writeFluidFile(second.content.viscosity, second.content.density, second.content.name) != saved)
        std::abort();
    qv__pc_link__fluid_table_t record;
    fluidListsToRecord(c.viscosity, c.density, c.name, record);
    // The record's counts must match the list sizes.
    if (record.viscosityCount != quint32(c.viscosity.pairs.size()) || record.densityCount != quint32(c.density.pairs.size()))
        std::abort();
    return 0;
}
