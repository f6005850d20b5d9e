#pragma once

class SimTarget;

// Several simulated converters in one process (pelmar-sim --count N), each on a pseudo-terminal of its
// own, for a station that serves many converters at once.
namespace SimFleet {

// The largest --count: a hub with more converters is no test the simulator needs to stand for.
constexpr int kMaxCount = 64;

// Serves `count` copies of `prototype` (device ids prototype's, +1, +2, ...), prints each device path on
// a line of its own in that order, and runs until a byte arrives on `signalFd`. A control line
// "@K COMMAND" goes to converter K (1-based) alone, any other line to every converter; each answers
// "@K REPLY". With `verbose` each converter's request trace goes to standard error after its device path.
int run(const SimTarget &prototype, int count, bool verbose, int signalFd);

} // namespace SimFleet
