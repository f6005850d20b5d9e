/*
 * Sends every open and save file-name request through ask. If a handler is installed, ask calls
 * it; otherwise it shows Qt's static file dialog for the requested mode. The handler is a
 * function-local static, created on first use and shared by all callers. setHandler swaps it and
 * returns the one it replaces, so a caller can restore it afterwards.
 */
#include "tables/file_dialogs.h"

#include <QFileDialog>

namespace {

FileDialogs::Handler &installedHandler()
{
    static FileDialogs::Handler handler;
    return handler;
}

} // namespace

QString FileDialogs::ask(const Request &request)
{
    if (installedHandler())
        return installedHandler()(request);
    if (request.mode == Mode::Open)
        return QFileDialog::getOpenFileName(request.parent, request.caption, request.directory, request.filter);
    return QFileDialog::getSaveFileName(request.parent, request.caption, request.directory, request.filter);
}

QString FileDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                                     const QString &filter)
{
    return ask({Mode::Open, parent, caption, directory, filter});
}

QString FileDialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                     const QString &filter)
{
    return ask({Mode::Save, parent, caption, directory, filter});
}

FileDialogs::Handler FileDialogs::setHandler(Handler handler)
{
    Handler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}
