#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every modal box of the shell goes through here, so tests can answer boxes without a dialog.
class MessageBoxes
{
public:
    struct Request {
        QWidget *parent = nullptr;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    };
    using Handler = std::function<QMessageBox::StandardButton(const Request &)>;

    // Shows the box modally (or hands it to the installed handler) and returns the button pressed.
    static QMessageBox::StandardButton show(const Request &request);
    static QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text);
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text);

    // An empty handler restores the real dialog; returns the handler that was installed before.
    static Handler setHandler(Handler handler);

    // The box every sender shows when no target is connected.
    static void noConnection(QWidget *parent);
    // The box every hardware-configuration write shows while the converter's own hardware
    // configuration has not arrived: its device fields would go out as zeros or another's.
    static void hardwareConfigMissing(QWidget *parent);
};
