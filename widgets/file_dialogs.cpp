/*
 * Routes open and save file prompts to a replaceable handler when one is installed, and otherwise
 * to QFileDialog's own static dialogs. setHandler swaps the stored handler and returns the old
 * one, so a caller can put it back later.
 */
#include "widgets/file_dialogs.h"

#include <QFileDialog>

namespace {

// A function-local static is built empty on first use, so the real dialogs run until a handler is
// set.
FileDialogs::Handler &installedHandler()
{
    static FileDialogs::Handler handler;
    return handler;
}

} // namespace

QString FileDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                                     const QString &filter)
{
    if (installedHandler())
        return installedHandler()({parent, Mode::Open, caption, directory, filter});
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString FileDialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                     const QString &filter)
{
    if (installedHandler())
        return installedHandler()({parent, Mode::Save, caption, directory, filter});
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

FileDialogs::Handler FileDialogs::setHandler(Handler handler)
{
    Handler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}
