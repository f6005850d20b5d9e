/*
 * Implements the exported checksum class over files on disk. stampWith and checkWith read a whole
 * file with readWhole, and hand the bytes to a stamp_format function. A stamped result is written
 * back through writeWhole, which writes a temporary file beside the target and renames it over.
 * Verdicts and failures are turned into the Error codes, and GetErrorText maps those codes to
 * fixed texts. No member reads or writes any object state.
 */
#include "files/checksum/morvik_checksum.h"

#include "files/checksum/stamp_format.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Project and calibration files are a few kilobytes; this bounds what a wrong path can cost.
constexpr long long kMaxFileBytes = 16LL * 1024 * 1024;

// Only a regular file within the limit; no exception leaves the library (a folder makes the stream throw).
std::optional<std::string> readWhole(const char *path)
{
    if (!path)
        return std::nullopt;
    // stat runs before the file is opened, so folders, devices and oversized files are refused
    // without being read.
    struct stat status {};
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kMaxFileBytes)
        return std::nullopt;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(status.st_size));
        char chunk[65536];
        // read() reports failure on the last, partial chunk, but gcount() still holds its length,
        // so the tail is appended; the loop ends once gcount() is 0.
        while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
            bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
            // Rechecked while reading, because the file may have grown since stat.
            if (static_cast<long long>(bytes.size()) > kMaxFileBytes)
                return std::nullopt;
        }
        // The loop always ends with eof and fail set; only bad() marks a real read error.
        if (in.bad())
            return std::nullopt;
        return bytes;
    } catch (...) {
        return std::nullopt;
    }
}

// A stamp must never leave half a file behind: write beside it, then rename over it.
int writeWhole(const char *path, const std::string &bytes)
{
    if (!path)
        return MorvikChecksum::CannotWrite;
    // Through a symbolic link the file it points to is stamped; the link stays a link.
    char resolved[PATH_MAX];
    // When realpath fails, for example because the target does not exist yet, the path is used as
    // given.
    const std::string target(::realpath(path, resolved) ? resolved : path);
    // The temporary file sits in the target's own folder, so the rename replaces the target in one
    // step.
    const std::string temporary = target + ".stamp~";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return MorvikChecksum::CannotWrite;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing makes write errors show in the stream state before the check.
        out.flush();
        if (!out) {
            std::remove(temporary.c_str());
            return MorvikChecksum::CannotWrite;
        }
    }
    // When the rename fails, the temporary file is removed and the target keeps its old bytes.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        return MorvikChecksum::CannotWrite;
    }
    return MorvikChecksum::Ok;
}

// notStampable is returned only when stamp() gives nothing. stampCalibration always gives a value,
// so calibration calls fail only on reading or writing.
int stampWith(char *source, char *target, std::optional<std::string> (*stamp)(const std::string &),
              int notStampable)
{
    const auto bytes = readWhole(source);
    if (!bytes)
        return MorvikChecksum::CannotOpen;
    const auto stamped = stamp(*bytes);
    if (!stamped)
        return notStampable;
    return writeWhole(target, *stamped);
}

int checkWith(char *path, stamp_format::Verdict (*check)(const std::string &))
{
    const auto bytes = readWhole(path);
    if (!bytes)
        return MorvikChecksum::CannotOpen;
    switch (check(*bytes)) {
    case stamp_format::Verdict::Valid:
        return MorvikChecksum::Ok;
    case stamp_format::Verdict::NoStamp:
        return MorvikChecksum::NoChecksum;
    case stamp_format::Verdict::NotAProject:
        return MorvikChecksum::NotAProject;
    // Mismatch falls out of the switch, so any verdict not listed also ends as Mismatch.
    case stamp_format::Verdict::Mismatch:
        break;
    }
    return MorvikChecksum::Mismatch;
}

} // namespace

int MorvikChecksum::InsertChecksumIntoFile(char *path)
{
    // Source and target are the same path, so the file is stamped in place.
    return stampWith(path, path, stamp_format::stampCalibration, UnknownError);
}

int MorvikChecksum::LIN_InsertChecksumIntoFile(char *path)
{
    return stampWith(path, path, stamp_format::stampProject, NotAProject);
}

int MorvikChecksum::InsertChecksumIntoNewFile(char *sourcePath, char *targetPath)
{
    return stampWith(sourcePath, targetPath, stamp_format::stampCalibration, UnknownError);
}

int MorvikChecksum::CalcChecksum(char *path, unsigned int *value)
{
    const auto bytes = readWhole(path);
    if (!bytes)
        return CannotOpen;
    // A null value leaves only the readability check.
    if (value)
        *value = stamp_format::calibrationChecksum(*bytes);
    return Ok;
}

int MorvikChecksum::CheckChecksum(char *path)
{
    return checkWith(path, stamp_format::checkCalibration);
}

int MorvikChecksum::LIN_CheckChecksum(char *path)
{
    return checkWith(path, stamp_format::checkProject);
}

int MorvikChecksum::GetErrorText(int code, char *text)
{
    // The texts follow the Error values 0 to 6 in order and are indexed by code.
    static constexpr std::array<const char *, 7> kTexts = {
        "no error",
        "cannot open file",
        "file carries no checksum",
        "checksum does not match the file",
        "cannot write file",
        "not a project file",
        "unknown error",
    };
    if (!text)
        return UnknownError;
    const bool known = code >= 0 && code < static_cast<int>(kTexts.size());
    // An out-of-range code gets the "unknown error" text; snprintf cuts at kErrorTextSize and
    // always terminates.
    std::snprintf(text, kErrorTextSize, "%s", kTexts[known ? code : UnknownError]);
    return known ? Ok : UnknownError;
}
