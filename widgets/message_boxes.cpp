/*
 * Sends every modal message box through show(), which passes the request to an installed handler
 * if one is set, and otherwise builds a QMessageBox and runs it with exec(). critical and warning
 * fill a Request with only an Ok button, and the two named boxes add fixed translated wording.
 * setHandler exchanges the handler and returns the old one.
 */
#include "widgets/message_boxes.h"

namespace {

MessageBoxes::Handler &installedHandler()
{
    static MessageBoxes::Handler handler;
    return handler;
}

} // namespace

QMessageBox::StandardButton MessageBoxes::show(const Request &request)
{
    if (installedHandler())
        return installedHandler()(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, request.parent);
    // exec() returns an int, which is cast back to the standard button that closed the box.
    return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton MessageBoxes::critical(QWidget *parent, const QString &title, const QString &text)
{
    return show({parent, QMessageBox::Critical, title, text, QMessageBox::Ok});
}

QMessageBox::StandardButton MessageBoxes::warning(QWidget *parent, const QString &title, const QString &text)
{
    return show({parent, QMessageBox::Warning, title, text, QMessageBox::Ok});
}

MessageBoxes::Handler MessageBoxes::setHandler(Handler handler)
{
    Handler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

void MessageBoxes::hardwareConfigMissing(QWidget *parent)
{
    critical(parent, QObject::tr("Failure"),
             QObject::tr("The converter's hardware configuration has not arrived yet, so nothing was written. "
                         "Try again in a moment."));
}

void MessageBoxes::noConnection(QWidget *parent)
{
    critical(parent, QObject::tr("No connection"),
             QObject::tr("Connection to target failed, please reconnect and try again"));
}
