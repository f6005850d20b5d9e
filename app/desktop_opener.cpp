#include "app/desktop_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace {

DesktopOpener::Handler &handler()
{
    static DesktopOpener::Handler installed;
    return installed;
}

// xdg-open itself succeeds even when nothing can show the type, so the registry is asked first.
bool viewerRegistered(const QString &path)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true; // no way to tell: leave it to the desktop
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return true;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

bool DesktopOpener::open(const QUrl &url)
{
    if (handler())
        return handler()(url);
    if (url.isLocalFile() && (!QFileInfo::exists(url.toLocalFile()) || !viewerRegistered(url.toLocalFile())))
        return false;
    return QDesktopServices::openUrl(url);
}

DesktopOpener::Handler DesktopOpener::setHandler(Handler next)
{
    Handler previous = handler();
    handler() = std::move(next);
    return previous;
}
