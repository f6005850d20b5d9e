#pragma once

#include <cstddef>
#include <cstdint>

// Drives a fresh SimTarget with arbitrary input for fuzzing: chunks of raw bytes and well-framed requests
// with arbitrary bodies, with the clock advancing between them. Aborts when the target answers with
// anything but a well-formed response to a catalogue request. A libFuzzer target only has to call it.
void simFuzzOneInput(const std::uint8_t *data, std::size_t size);
