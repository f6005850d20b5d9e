#pragma once

#include <QUrl>

#include <functional>

// Hands a file to the desktop's viewer. Tests install a handler instead of starting one.
class DesktopOpener
{
public:
    using Handler = std::function<bool(const QUrl &)>;

    // False when the file is missing, no application is registered for its type, or the desktop's
    // opener could not be started; true once the opener runs.
    static bool open(const QUrl &url);

    // An empty handler restores the desktop; returns the handler that was installed before.
    static Handler setHandler(Handler handler);
};
