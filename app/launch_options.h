#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the tool.
struct LaunchOptions {
    QStringList ports;      // --port PATH, repeatable: probed first and always
    bool simulate = false;  // --simulate: start pelmar-sim beside the executable
    bool showHelp = false;  // --help
    bool showVersion = false; // --version
    bool trace = false;     // --trace: raw frames in the support log
    bool watchdog = false;  // --watchdog: stalls of the window's thread in the support log
    QString error;          // not empty when the command line is unusable

    // `arguments` as QCoreApplication::arguments() gives them, program name first.
    static LaunchOptions parse(const QStringList &arguments);
    static QString helpText();
    // "pelmar (Pelmar+) 2.1.0" and the licence, as GNU programs answer --version.
    static QString versionText();
};
