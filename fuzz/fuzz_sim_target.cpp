// Arbitrary input to the simulated target: it must neither crash nor answer malformed frames.
#include "sim/sim_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    simFuzzOneInput(data, size);
    return 0;
}
