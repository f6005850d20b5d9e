/*
 * Holds one process-wide handler for settings message boxes: show hands its arguments to it when
 * one is set, and otherwise runs a blocking modal box with only an Ok button.
 */
#include "settings/settings_message_box.h"

#include <utility>

SettingsMessageBox::Handler &SettingsMessageBox::handler()
{
    static Handler installed;
    return installed;
}

void SettingsMessageBox::show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                              const QString &text)
{
    if (handler()) {
        handler()(parent, icon, title, text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

SettingsMessageBox::Handler SettingsMessageBox::setHandler(Handler next)
{
    // std::exchange installs next and returns the handler installed before it.
    return std::exchange(handler(), std::move(next));
}
