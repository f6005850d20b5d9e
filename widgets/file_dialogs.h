#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every file dialog of the tool goes through here, so tests can answer one without a window.
class FileDialogs
{
public:
    enum class Mode { Open, Save };
    struct Request {
        QWidget *parent = nullptr;
        Mode mode = Mode::Open;
        QString caption;
        QString directory;
        QString filter;
    };
    // The chosen path; empty when the user cancelled.
    using Handler = std::function<QString(const Request &)>;

    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                                   const QString &filter);
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                   const QString &filter);

    // An empty handler restores the real dialogs; returns the handler that was installed before.
    static Handler setHandler(Handler handler);
};
