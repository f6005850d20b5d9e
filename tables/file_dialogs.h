#pragma once

#include <QString>

#include <functional>

class QWidget;

// The pages ask for file names through here, so tests can answer without a modal dialog.
class FileDialogs
{
public:
    enum class Mode { Open, Save };
    struct Request {
        Mode mode = Mode::Open;
        QWidget *parent = nullptr;
        QString caption;
        QString directory;
        QString filter;
    };
    // Returns the chosen path, or an empty string for a cancelled dialog.
    using Handler = std::function<QString(const Request &)>;

    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                                   const QString &filter);
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                                   const QString &filter);

    // An empty handler restores the real dialogs; returns the handler installed before.
    static Handler setHandler(Handler handler);

private:
    static QString ask(const Request &request);
};
