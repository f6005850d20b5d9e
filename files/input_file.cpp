/*
 * Reads and checks input files through POSIX calls and carries file names between the system's
 * bytes and QString. openRegular is the shared gate: it opens without blocking, uses fstat to make
 * sure the descriptor is a regular file within the limit, and words any refusal. readRegularFile
 * then reads that descriptor in chunks, while checkRegularFile only closes it. With a UTF-8
 * locale, systemPath and pathFromSystem undo each other: a byte that is no valid UTF-8 becomes the
 * character kEscapeBase plus that byte and turns back into the same byte. saveTarget follows
 * symbolic links with lstat and readlink.
 */
#include "files/input_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Size of each read() into readRegularFile's stack buffer; the loop reads until read() returns 0,
// so this does not bound the file size.
constexpr qint64 kReadChunkBytes = 64 * 1024;
// A stray byte 0x80..0xFF maps to kEscapeBase plus the byte, so a lone 0xE9 becomes U+DCE9. Bytes
// below 0x80 are always valid UTF-8 and are never escaped.
constexpr ushort kEscapeBase = 0xDC00;

// When false, both path conversions fall back to QFile::encodeName and decodeName, and no escaping
// happens.
bool localeIsUtf8()
{
    const QTextCodec *codec = QTextCodec::codecForLocale();
    return codec && codec->mibEnum() == 106;
}

// Length of the valid UTF-8 sequence at `at`, or 0.
int utf8SequenceAt(const QByteArray &bytes, int at)
{
    const auto byte = [&bytes](int i) { return quint8(bytes.at(i)); };
    const quint8 lead = byte(at);
    int length = 0;
    quint32 code = 0;
    if (lead < 0x80)
        return 1;
    // Lead bytes 0x80..0xC1 and 0xF5..0xFF fall to the else branch. Because 0xC0 and 0xC1 are
    // excluded here, two-byte forms need no overlong check later. Example: E2 82 AC gives 0x2,
    // then 0x82, then 0x20AC, which passes with length 3; ED A0 80 gives 0xD800 and is refused as
    // a surrogate.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the buffer is invalid, so each of its bytes is escaped on
    // its own.
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        // Every continuation byte must have the form 10xxxxxx; any other byte makes the whole
        // sequence invalid.
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are no valid UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))
        || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

QString whatThePathIs(mode_t mode)
{
    if (S_ISDIR(mode))
        return QCoreApplication::translate("InputFile", "is a folder, not a file");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("InputFile", "is a named pipe (FIFO), not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QCoreApplication::translate("InputFile", "is a device, not a file");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("InputFile", "is a socket, not a file");
    // The fallback for any file type not tested above.
    return QCoreApplication::translate("InputFile", "is no regular file");
}

QString tooLarge(qint64 size, qint64 limitBytes)
{
    // Both sizes are worded by sizeText: 2097152 against 1048576 reads "2 MiB" and "1 MiB".
    return QCoreApplication::translate("InputFile", "is too large (%1); files of this kind are at most %2").arg(sizeText(size), sizeText(limitBytes));
}

QString systemError(int error)
{
    // EACCES and EPERM share one text; any other errno is worded by strerror in the local
    // encoding.
    switch (error) {
    case ENOENT: return QCoreApplication::translate("InputFile", "does not exist");
    case EACCES:
    case EPERM: return QCoreApplication::translate("InputFile", "may not be read (permission denied)");
    case ENOTDIR: return QCoreApplication::translate("InputFile", "does not exist (a part of the path is no folder)");
    default: return QCoreApplication::translate("InputFile", "cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// The open descriptor when `path` is a regular file within the limit, else -1 and `reason`.
int openRegular(const QString &path, qint64 limitBytes, QString &reason, qint64 &size)
{
    // An empty name is refused before open() is called.
    if (path.isEmpty()) {
        reason = QCoreApplication::translate("InputFile", "no file name given");
        return -1;
    }
    // Non-blocking, so opening a FIFO without a writer returns at once; it is refused below.
    const int fd = ::open(systemPath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = systemError(errno);
        return -1;
    }
    // fstat works on the open descriptor rather than on the name, so the checks apply to the very
    // file that will be read.
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        reason = systemError(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        reason = whatThePathIs(status.st_mode);
        ::close(fd);
        return -1;
    }
    size = qint64(status.st_size);
    if (size > limitBytes) {
        reason = tooLarge(size, limitBytes);
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and must close it; every failing path above has already
    // closed its own.
    return fd;
}

} // namespace

QByteArray systemPath(const QString &path)
{
    if (!localeIsUtf8())
        return QFile::encodeName(path);
    QByteArray bytes;
    bytes.reserve(path.size());
    int from = 0;
    // The loop runs one step past the end so the run after the last escape is flushed too; each
    // run between escapes is encoded with toUtf8 in one piece.
    for (int i = 0; i <= path.size(); ++i) {
        // An escape character right after a high surrogate is the low half of a real pair, so it
        // is encoded as UTF-8 and not turned back into a byte.
        const bool escaped = i < path.size() && path.at(i).unicode() >= kEscapeBase + 0x80
            && path.at(i).unicode() <= kEscapeBase + 0xFF
            && !(i > 0 && path.at(i - 1).isHighSurrogate());
        if (i == path.size() || escaped) {
            bytes += path.mid(from, i - from).toUtf8();
            if (escaped)
                bytes += char(path.at(i).unicode() - kEscapeBase);
            from = i + 1;
        }
    }
    return bytes;
}

// Valid sequences are skipped and decoded later in runs; each byte where utf8SequenceAt gives 0
// closes the run and becomes one escape character. Example: bytes 61 E9 62 give "a", U+DCE9, "b",
// and systemPath turns these back into the same three bytes.
QString pathFromSystem(const QByteArray &bytes)
{
    if (!localeIsUtf8())
        return QFile::decodeName(bytes);
    QString path;
    int from = 0;
    int at = 0;
    while (at < bytes.size()) {
        const int length = utf8SequenceAt(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        path += QString::fromUtf8(bytes.constData() + from, at - from);
        path += QChar(ushort(kEscapeBase + quint8(bytes.at(at))));
        from = ++at;
    }
    path += QString::fromUtf8(bytes.constData() + from, bytes.size() - from);
    return path;
}

// Keeps argv[0] as the first entry.
QStringList argumentsFromSystem(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(pathFromSystem(QByteArray(argv[i])));
    return arguments;
}

// contents is assigned only when the whole read succeeded; on any failure it keeps what it held
// before.
QString readRegularFile(const QString &path, qint64 limitBytes, QByteArray &contents)
{
    QString reason;
    qint64 size = 0;
    const int fd = openRegular(path, limitBytes, reason, size);
    if (fd < 0)
        return reason;
    QByteArray bytes;
    bytes.reserve(int(size));
    char chunk[kReadChunkBytes];
    for (;;) {
        // A read interrupted by a signal (EINTR) is retried; any other error ends the loop with a
        // worded reason.
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = systemError(errno);
            break;
        }
        if (got == 0)
            break;
        // The file grew while it was read.
        if (bytes.size() + qint64(got) > limitBytes) {
            reason = tooLarge(bytes.size() + qint64(got), limitBytes);
            break;
        }
        bytes.append(chunk, int(got));
    }
    ::close(fd);
    if (reason.isEmpty())
        contents = bytes;
    return reason;
}

// Runs the same open and fstat checks, so it refuses exactly what readRegularFile would refuse
// before reading.
QString checkRegularFile(const QString &path, qint64 limitBytes)
{
    QString reason;
    qint64 size = 0;
    const int fd = openRegular(path, limitBytes, reason, size);
    if (fd >= 0)
        ::close(fd);
    return reason;
}

// Whole MiB and whole KiB are shown exactly. Other sizes of a MiB or more are shown in decimal MB:
// 1500000 gives "1.50 MB". Everything else is shown in bytes: 1500 gives "1500 bytes".
QString sizeText(qint64 bytes)
{
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = kKiB * kKiB;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return QCoreApplication::translate("InputFile", "%1 MiB").arg(bytes / kMiB);
    if (bytes >= kMiB)
        return QCoreApplication::translate("InputFile", "%1 MB").arg(double(bytes) / 1e6, 0, 'f', 2);
    if (bytes >= kKiB && bytes % kKiB == 0)
        return QCoreApplication::translate("InputFile", "%1 KiB").arg(bytes / kKiB);
    return QCoreApplication::translate("InputFile", "%1 bytes").arg(bytes);
}

QString saveTarget(const QString &path)
{
    // Followed to its end, also when the last file does not exist yet (a dangling link).
    constexpr int kMaxLinkHops = 40;
    QString target = path;
    // After kMaxLinkHops hops, as in a loop of links, the last target reached is returned as it
    // is.
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        const QByteArray link = systemPath(target);
        struct stat status {};
        if (::lstat(link.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            break;
        char resolved[PATH_MAX];
        // readlink does not terminate its result, so the returned length is used.
        const ssize_t length = ::readlink(link.constData(), resolved, sizeof resolved - 1);
        if (length < 0)
            break;
        const QString next = pathFromSystem(QByteArray(resolved, int(length)));
        // A relative link text is resolved against the link's own folder and is not normalised:
        // /a/b/x pointing to ../y gives /a/b/../y.
        target = next.startsWith(QLatin1Char('/')) ? next : QFileInfo(target).absolutePath() + QLatin1Char('/') + next;
    }
    return target;
}
