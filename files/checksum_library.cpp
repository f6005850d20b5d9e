/*
 * Loads the checksum library from the tool's install folders and binds its seven members by
 * mangled name. Each wrapper turns a QString path into the system encoding. It then calls the
 * bound member with the holder itself as the object pointer, or returns -1 when loading failed.
 * Loads are serialised across threads.
 */
#include "files/checksum_library.h"

#include "files/input_file.h"

#include "files/files_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>

namespace {

// The library's members by their Itanium mangled names, in the order the holder resolves them.
constexpr const char *kInsertChecksumIntoFile = "_ZN14MorvikChecksum22InsertChecksumIntoFileEPc";
// Mangled names encode the class and the parameter types, so changing a signature in the library
// changes the name that must be resolved.
constexpr const char *kLinInsertChecksumIntoFile = "_ZN14MorvikChecksum26LIN_InsertChecksumIntoFileEPc";
constexpr const char *kInsertChecksumIntoNewFile = "_ZN14MorvikChecksum25InsertChecksumIntoNewFileEPcS0_";
constexpr const char *kCalcChecksum = "_ZN14MorvikChecksum12CalcChecksumEPcPj";
constexpr const char *kCheckChecksum = "_ZN14MorvikChecksum13CheckChecksumEPc";
constexpr const char *kLinCheckChecksum = "_ZN14MorvikChecksum17LIN_CheckChecksumEPc";
constexpr const char *kGetErrorText = "_ZN14MorvikChecksum12GetErrorTextEiPc";

// This matches the 128 bytes the library writes at most.
constexpr int kErrorTextBytes = 128;

template <typename Call>
bool resolve(QLibrary &library, const char *symbol, Call &call)
{
    // A missing symbol leaves call null; it is logged and reported as false.
    call = reinterpret_cast<Call>(library.resolve(symbol));
    if (!call)
        qCWarning(lcFiles) << "checksum library lacks" << symbol;
    return call != nullptr;
}

} // namespace

ChecksumLibrary::ChecksumLibrary()
{
    loadFrom(installDirs());
}

ChecksumLibrary::ChecksumLibrary(const QString &installDir)
{
    loadFrom({installDir});
}

QStringList ChecksumLibrary::installDirs()
{
    const QString executableDir = QCoreApplication::applicationDirPath();
    // When the executable's folder is unknown, nothing is searched.
    if (executableDir.isEmpty())
        return {};
    // cleanPath folds the "..", so "/opt/x/bin" yields "/opt/x/lib/pelmar".
    return {executableDir, QDir::cleanPath(executableDir + QStringLiteral("/../lib/pelmar"))};
}

void ChecksumLibrary::loadFrom(const QStringList &dirs)
{
    // Several converters' threads load the library at once; Qt's library registry then lost one of the
    // loads' entries (a leak seen under LeakSanitizer), so loads take turns.
    static QBasicMutex loading;
    QMutexLocker locker(&loading);
    for (const QString &dir : dirs) {
        const QFileInfo candidate(QDir(dir), QString::fromLatin1(kLibraryFileName));
        // Only an absolute path to an existing file reaches the loader, so it never searches.
        if (dir.isEmpty() || !QDir::isAbsolutePath(dir) || !candidate.isFile())
            continue;
        // The QLibrary object is local, but the loaded library stays mapped after it is destroyed.
        QLibrary library(candidate.absoluteFilePath());
        if (!library.load()) {
            qCWarning(lcFiles) << "checksum library" << candidate.absoluteFilePath()
                               << "not loaded:" << library.errorString();
            continue;
        }
        // && stops at the first missing symbol, leaving loaded false and the later pointers null.
        loaded = resolve(library, kInsertChecksumIntoFile, m_insertChecksumIntoFile)
            && resolve(library, kLinInsertChecksumIntoFile, m_linInsertChecksumIntoFile)
            && resolve(library, kInsertChecksumIntoNewFile, m_insertChecksumIntoNewFile)
            && resolve(library, kCalcChecksum, m_calcChecksum)
            && resolve(library, kCheckChecksum, m_checkChecksum)
            && resolve(library, kLinCheckChecksum, m_linCheckChecksum)
            && resolve(library, kGetErrorText, m_getErrorText);
        // A library that loaded ends the search even when symbols were missing; later folders are
        // not tried.
        return;
    }
    qCWarning(lcFiles) << "checksum library not found in" << dirs;
}

int ChecksumLibrary::callPath(PathCall call, const QString &path)
{
    if (!loaded)
        return -1;
    // The QByteArray keeps the encoded path alive for the duration of the call.
    QByteArray local = systemPath(path);
    // The holder is passed as the library's object; the library's members never read through it.
    return call(this, local.data());
}

int ChecksumLibrary::InsertChecksumIntoFile(const QString &path)
{
    return callPath(m_insertChecksumIntoFile, path);
}

int ChecksumLibrary::LIN_InsertChecksumIntoFile(const QString &path)
{
    return callPath(m_linInsertChecksumIntoFile, path);
}

int ChecksumLibrary::InsertChecksumIntoNewFile(const QString &sourcePath, const QString &targetPath)
{
    if (!loaded)
        return -1;
    QByteArray source = systemPath(sourcePath);
    QByteArray target = systemPath(targetPath);
    return m_insertChecksumIntoNewFile(this, source.data(), target.data());
}

int ChecksumLibrary::CalcChecksum(const QString &path, unsigned int *value)
{
    if (!loaded)
        return -1;
    QByteArray local = systemPath(path);
    return m_calcChecksum(this, local.data(), value);
}

int ChecksumLibrary::CheckChecksum(const QString &path)
{
    return callPath(m_checkChecksum, path);
}

int ChecksumLibrary::LIN_CheckChecksum(const QString &path)
{
    return callPath(m_linCheckChecksum, path);
}

int ChecksumLibrary::GetErrorText(int code, char *text)
{
    if (!loaded)
        return -1;
    return m_getErrorText(this, code, text);
}

QString ChecksumLibrary::errorText(int code)
{
    if (!loaded)
        return QStringLiteral("dll missing");
    // The zeroed buffer stays a valid empty string even if the call writes nothing.
    char text[kErrorTextBytes] = {};
    GetErrorText(code, text);
    return QString::fromLocal8Bit(text);
}
