#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// The settings page's modal boxes go through here, so tests can answer them without a dialog.
class SettingsMessageBox
{
public:
    using Handler = std::function<void(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                       const QString &text)>;

    static void show(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                     const QString &text);
    // An empty handler restores the modal box; returns the handler installed before.
    static Handler setHandler(Handler handler);

private:
    static Handler &handler();
};
