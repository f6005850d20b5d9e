#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Calibration and fluid files hold a few kilobytes; anything this large is none.
constexpr qint64 kTableFileLimitBytes = 1024 * 1024;

// File names as the system holds them: bytes. A name that is no valid UTF-8 keeps each stray byte as
// a lone surrogate (U+DC80..U+DCFF), so it survives the way through QString and opens again.
QByteArray systemPath(const QString &path);
QString pathFromSystem(const QByteArray &bytes);
// The program's arguments, decoded as pathFromSystem does.
QStringList argumentsFromSystem(int argc, char **argv);

// Reads the whole of `path` only when it is a regular file of at most `limitBytes`: a folder, a device,
// a pipe or a socket is never opened for reading (a pipe would block), and a file too large is refused
// before a byte of it is read. Returns an empty text on success, else why: what the path is, or the
// limit, in words for the user.
QString readRegularFile(const QString &path, qint64 limitBytes, QByteArray &contents);
// The same check without reading: empty when `path` may be read.
QString checkRegularFile(const QString &path, qint64 limitBytes);

// A size for a message: "1 MiB", "1.2 MB", "512 bytes".
QString sizeText(qint64 bytes);

// Where a save to `path` must land: the file a symbolic link points to (followed to its end), else
// `path` itself. Saving beside the link would replace the link instead of the file.
QString saveTarget(const QString &path);
