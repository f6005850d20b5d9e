/*
 * Computes, writes and checks the checksum stamps of calibration and project files as pure
 * functions on byte strings. A calibration stamp is a fixed-length prefix located by
 * calibrationStampLength. A project stamp fills the first line after "****", and firstLineEnd
 * marks where the covered rest begins. Stamping strips any old stamp before computing the CRC of
 * the rest. Checking recomputes that CRC and compares it with the digits parsed from the stamp.
 */
#include "files/checksum/stamp_format.h"

#include <array>
#include <cstdio>

namespace stamp_format {
namespace {

// Stamps hold exactly eight uppercase hex digits.
constexpr std::size_t kHexDigits = 8;
const std::string kCalibrationOpen = "{CRC32:";
const std::string kCalibrationClose = "}";
const std::string kProjectOpen = "****";
const std::string kProjectTag = "CRC32:";

std::string hex(std::uint32_t value)
{
    char text[kHexDigits + 1];
    // %08X pads with zeros, so 0x1A becomes "0000001A".
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

std::optional<std::uint32_t> parseHex(const std::string &file, std::size_t at)
{
    // Too short a file yields nothing instead of reading past its end.
    if (file.size() < at + kHexDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + kHexDigits; ++i) {
        const char c = file[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Each digit shifts in four bits, so eight digits fill all 32.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Length of a valid calibration stamp at the start of the file, 0 when there is none.
std::size_t calibrationStampLength(const std::string &file)
{
    // The length is 7 + 8 + 1 = 16 characters.
    const std::size_t length = kCalibrationOpen.size() + kHexDigits + kCalibrationClose.size();
    // Once parseHex succeeds, the file holds at least 15 bytes, so the third compare starts within
    // it.
    if (file.compare(0, kCalibrationOpen.size(), kCalibrationOpen) != 0
        || !parseHex(file, kCalibrationOpen.size())
        || file.compare(kCalibrationOpen.size() + kHexDigits, kCalibrationClose.size(), kCalibrationClose) != 0)
        return 0;
    return length;
}

// The first line without its line end; the rest starts at the line end, which stays part of it.
std::size_t firstLineEnd(const std::string &file)
{
    std::size_t end = file.find('\n');
    if (end == std::string::npos)
        end = file.size();
    // With CRLF the end stops before the CR, so the rest begins with "\r\n".
    if (end > 0 && file[end - 1] == '\r')
        --end;
    return end;
}

} // namespace

std::uint32_t crc32(const std::string &bytes)
{
    // The lookup table is built once, on the first call, and shared by all later calls.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The register starts at all ones, and the result is inverted at the end.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes)
        crc = table[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t calibrationChecksum(const std::string &file)
{
    // With no stamp the length is 0, and the whole file is covered.
    return crc32(file.substr(calibrationStampLength(file)));
}

std::optional<std::string> stampCalibration(const std::string &file)
{
    // The old stamp is stripped first, so stamping an already stamped file gives the same bytes as
    // stamping it once.
    const std::string content = file.substr(calibrationStampLength(file));
    return kCalibrationOpen + hex(crc32(content)) + kCalibrationClose + content;
}

Verdict checkCalibration(const std::string &file)
{
    const std::size_t stamp = calibrationStampLength(file);
    if (stamp == 0)
        return Verdict::NoStamp;
    // The stamp length is non-zero only when the digits parsed, so stored cannot be empty here.
    const auto stored = parseHex(file, kCalibrationOpen.size());
    return *stored == crc32(file.substr(stamp)) ? Verdict::Valid : Verdict::Mismatch;
}

std::optional<std::string> stampProject(const std::string &file)
{
    if (file.compare(0, kProjectOpen.size(), kProjectOpen) != 0)
        return std::nullopt;
    // Everything else on the first line is dropped, so the new first line is exactly "****CRC32:"
    // plus eight digits.
    const std::string rest = file.substr(firstLineEnd(file));
    return kProjectOpen + kProjectTag + hex(crc32(rest)) + rest;
}

Verdict checkProject(const std::string &file)
{
    if (file.compare(0, kProjectOpen.size(), kProjectOpen) != 0)
        return Verdict::NotAProject;
    const std::size_t end = firstLineEnd(file);
    const std::size_t at = kProjectOpen.size() + kProjectTag.size();
    // The first line must be exactly 4 + 6 + 8 = 18 characters long.
    if (end != at + kHexDigits || file.compare(kProjectOpen.size(), kProjectTag.size(), kProjectTag) != 0)
        return Verdict::NoStamp;
    const auto stored = parseHex(file, at);
    if (!stored)
        return Verdict::NoStamp;
    // The CRC covers the same range that stampProject covered.
    return *stored == crc32(file.substr(end)) ? Verdict::Valid : Verdict::Mismatch;
}

} // namespace stamp_format
