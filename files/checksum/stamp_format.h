#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where a checksum sits in a file and what it covers, as pure functions over the file's bytes.
//   calibration file: line 0 starts with "{CRC32:XXXXXXXX}"; the CRC covers every byte after it.
//   project file: the first line is "****CRC32:XXXXXXXX"; the CRC covers every byte after that line.
namespace stamp_format {

enum class Verdict { Valid, NoStamp, Mismatch, NotAProject };

std::uint32_t crc32(const std::string &bytes);

std::uint32_t calibrationChecksum(const std::string &file);
// The file with a fresh stamp; an old stamp is replaced, never stacked.
std::optional<std::string> stampCalibration(const std::string &file);
Verdict checkCalibration(const std::string &file);

// Empty when the first line does not begin with "****".
std::optional<std::string> stampProject(const std::string &file);
Verdict checkProject(const std::string &file);

} // namespace stamp_format
