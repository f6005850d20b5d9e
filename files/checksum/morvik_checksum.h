#pragma once

// The checksum library's exported class. The tool resolves these members by their mangled names
// and calls them with its own holder as the object, so no member may touch `this`.
class __attribute__((visibility("default"))) MorvikChecksum
{
public:
    enum Error {
        Ok = 0,
        CannotOpen = 1,
        NoChecksum = 2,
        Mismatch = 3,
        CannotWrite = 4,
        NotAProject = 5,
        UnknownError = 6,
    };

    // Calibration files: line 0 carries the stamp as a prefix; the parser never reads it.
    int InsertChecksumIntoFile(char *path);
    // Project files: the stamp follows the "****" that opens the first line.
    int LIN_InsertChecksumIntoFile(char *path);
    // Writes a stamped copy of a calibration file.
    int InsertChecksumIntoNewFile(char *sourcePath, char *targetPath);
    // The checksum of a calibration file's protected content (without the stamp).
    int CalcChecksum(char *path, unsigned int *value);
    int CheckChecksum(char *path);
    int LIN_CheckChecksum(char *path);
    // Copies the text of `code` into `text`, which must hold kErrorTextSize bytes.
    int GetErrorText(int code, char *text);

    static constexpr int kErrorTextSize = 128;
};
