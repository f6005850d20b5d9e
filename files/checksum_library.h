#pragma once

#include <QString>
#include <QStringList>

// Holder of the checksum library, one per file operation. The library is looked up only in the
// tool's own installation, never in the working directory or the library search path, so a
// library planted next to a project file never runs. It stays loaded after the holder is gone.
class ChecksumLibrary
{
public:
    // Looks beside the executable, then in the package's library folder relative to it.
    ChecksumLibrary();
    // Looks only in `installDir`.
    explicit ChecksumLibrary(const QString &installDir);

    // True only when the library was found and all seven operations resolved.
    bool loaded = false;

    // Each returns 0 on success, -1 without calling when not loaded, any other value on failure.
    int InsertChecksumIntoFile(const QString &path);
    int LIN_InsertChecksumIntoFile(const QString &path);
    int InsertChecksumIntoNewFile(const QString &sourcePath, const QString &targetPath);
    int CalcChecksum(const QString &path, unsigned int *value);
    int CheckChecksum(const QString &path);
    int LIN_CheckChecksum(const QString &path);
    // `text` must hold at least 128 bytes.
    int GetErrorText(int code, char *text);

    // The text of a failure code, for logs and the command line.
    QString errorText(int code);

    static constexpr const char *kLibraryFileName = "libMorvikChecksum.so";
    // The folders searched by the default constructor, in order.
    static QStringList installDirs();

private:
    using PathCall = int (*)(void *self, char *path);
    using TwoPathCall = int (*)(void *self, char *source, char *target);
    using CalcCall = int (*)(void *self, char *path, unsigned int *value);
    using TextCall = int (*)(void *self, int code, char *text);

    void loadFrom(const QStringList &dirs);
    int callPath(PathCall call, const QString &path);

    PathCall m_insertChecksumIntoFile = nullptr;
    PathCall m_linInsertChecksumIntoFile = nullptr;
    TwoPathCall m_insertChecksumIntoNewFile = nullptr;
    CalcCall m_calcChecksum = nullptr;
    PathCall m_checkChecksum = nullptr;
    PathCall m_linCheckChecksum = nullptr;
    TextCall m_getErrorText = nullptr;
};
