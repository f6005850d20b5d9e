#include "files/project_file.h"

#include "calc/settings_rules.h"
#include "files/checksum_library.h"
#include "files/input_file.h"
#include "files/project_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A project is a few kilobytes; anything this large is not one.
constexpr qint64 kProjectSizeLimitBytes = 1024 * 1024;
constexpr int kTemporaryNameAttempts = 16;

// The texts of the boxes of project files; QT_TRANSLATE_NOOP lets the catalogue find them.
struct Message {
    ProjectFileFault fault;
    const char *text;
};
constexpr Message kSaveCannotOpen{ProjectSaveCannotOpen, QT_TRANSLATE_NOOP("ProjectFile", "Unable to open File")};
constexpr Message kSaveCannotWrite{ProjectSaveCannotWrite, QT_TRANSLATE_NOOP("ProjectFile", "Unable to write File")};
constexpr Message kLibraryMissing{ProjectLibraryMissing, QT_TRANSLATE_NOOP("ProjectFile", "dll missing")};
constexpr Message kStampFailed{ProjectStampFailed, QT_TRANSLATE_NOOP("ProjectFile", "Checksum of proj-file not valid")};
constexpr Message kNotAProjectName{ProjectNotAProjectName, QT_TRANSLATE_NOOP("ProjectFile", "File is not a project file")};
constexpr Message kLoadCannotOpen{ProjectLoadCannotOpen, QT_TRANSLATE_NOOP("ProjectFile", "cannot open File")};
constexpr Message kChecksumNotValid{ProjectChecksumNotValid,
                                    QT_TRANSLATE_NOOP("ProjectFile", "Checksum of project-file not valid")};
constexpr Message kFileInvalid{ProjectFileInvalid, QT_TRANSLATE_NOOP("ProjectFile", "File is invalid")};

ProjectFileResult failure(const Message &message, const QString &reason = {})
{
    ProjectFileResult result;
    result.code = message.fault;
    result.text = QCoreApplication::translate("ProjectFile", message.text);
    result.reason = reason;
    return result;
}

// A new file beside `target` that nobody else uses; the caller removes or renames it. Made through
// the name's bytes, so a folder or file name that is no UTF-8 works as well.
bool createTemporaryBeside(const QString &target, QFile &file, QString &path)
{
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? target.left(slash + 1) : QString();
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        path = folder + QStringLiteral(".pelmar-save.%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const int fd = ::open(systemPath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
        if (errno == EEXIST)
            continue;
        return false;
    }
    return false;
}

// Written, on the disk (not only in a cache) and closed.
bool writeDurably(QFile &file, const QByteArray &bytes)
{
    bool ok = file.write(bytes) == bytes.size() && file.flush();
#ifdef Q_OS_UNIX
    ok = ok && ::fsync(file.handle()) == 0;
#endif
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

} // namespace

ProjectFileResult saveProjectFile(const TargetSet &targetSet, const QString &fileName)
{
    ChecksumLibrary checksum;
    return saveProjectFile(targetSet, fileName, checksum);
}

ProjectFileResult loadProjectFile(TargetSet &targetSet, const QString &fileName)
{
    ChecksumLibrary checksum;
    return loadProjectFile(targetSet, fileName, checksum);
}

ProjectFileResult saveProjectFile(const TargetSet &targetSet, const QString &fileName, ChecksumLibrary &checksum)
{
    // Through a symbolic link the file it points to is replaced, not the link.
    const QString targetName = fileName.isEmpty() ? fileName : saveTarget(fileName);
    const QFileInfo target(targetName);
    // A file the user may not write stays as it is, although its folder would let us replace it.
    if (fileName.isEmpty() || target.isDir() || (target.exists() && !target.isWritable()))
        return failure(kSaveCannotOpen, QString::fromLocal8Bit(std::strerror(
                                            fileName.isEmpty() ? ENOENT : target.isDir() ? EISDIR : EACCES)));
    QFile temporary;
    QString temporaryPath;
    if (!createTemporaryBeside(targetName, temporary, temporaryPath))
        return failure(kSaveCannotOpen, QString::fromLocal8Bit(std::strerror(errno)));
    const auto discard = [&temporaryPath](ProjectFileResult result) {
        ::unlink(systemPath(temporaryPath).constData());
        return result;
    };
    if (!writeDurably(temporary, writeProjectText(targetSet)))
        return discard(failure(kSaveCannotWrite, temporary.errorString()));
    if (!checksum.loaded)
        return discard(failure(kLibraryMissing));
    if (const int code = checksum.LIN_InsertChecksumIntoFile(temporaryPath))
        return discard(failure(kStampFailed, checksum.errorText(code)));
    struct stat existing {};
    if (::stat(systemPath(targetName).constData(), &existing) == 0)
        ::chmod(systemPath(temporaryPath).constData(), existing.st_mode & 07777);
    // rename() replaces the old file in one step: a reader sees the old project or the new one.
    if (std::rename(systemPath(temporaryPath).constData(), systemPath(targetName).constData()) != 0)
        return discard(failure(kSaveCannotWrite, QString::fromLocal8Bit(std::strerror(errno))));
    return Outcome::success();
}

ProjectFileResult loadProjectFile(TargetSet &targetSet, const QString &fileName, ChecksumLibrary &checksum)
{
    if (!isProjectFileName(fileName))
        return failure(kNotAProjectName);
    // Only a regular file, and its size is checked before a byte is read: a pipe would hang the
    // load, a device or a huge file exhaust memory.
    QByteArray text;
    const QString unreadable = readRegularFile(fileName, kProjectSizeLimitBytes, text);
    if (!unreadable.isEmpty()) {
        // What the path is goes into the text the window shows; a missing file is said by the reason.
        ProjectFileResult result = failure(kLoadCannotOpen);
        if (QFileInfo::exists(fileName) || QFileInfo(fileName).isSymLink())
            result.text += QStringLiteral(" (%1)").arg(unreadable);
        else
            result.reason = unreadable;
        return result;
    }
    if (!checksum.loaded)
        return failure(kLibraryMissing);
    if (const int code = checksum.LIN_CheckChecksum(fileName))
        return failure(kChecksumNotValid, checksum.errorText(code));

    const ProjectParse parsed = parseProjectText(text);
    switch (parsed.outcome) {
    case ProjectParse::Outcome::Empty: {
        ProjectFileResult empty;
        empty.code = ProjectFileEmpty;
        empty.reason = QStringLiteral("the file holds no project");
        return empty;
    }
    case ProjectParse::Outcome::Invalid:
        return failure(kFileInvalid);
    case ProjectParse::Outcome::Parsed:
        break;
    }
    applyProjectPart(parsed.image, targetSet);
    return Outcome::success();
}
