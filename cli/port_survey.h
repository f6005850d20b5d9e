#pragma once

#include "link/port_discovery.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The ports a search would look at, in its order, each with where it came from and whether it can
// serve: what `pelmar-cli ports` lists and what lets a search with nothing to probe end at once.
struct SurveyedPort {
    enum class Source { Option, Environment, System };

    QString path;
    Source source = Source::System;
    bool probed = true;  // a search opens it (USB serial ports and named ports)
    bool usable = false; // it can be opened as a serial port now
    QString reason;      // why it is or is not usable

    static QString sourceName(Source source);
};

struct PortSurvey {
    // `openPorts`: open (and close at once) each device to learn whether it serves; nothing is sent.
    // Without it only what stands at each path is looked at.
    static QVector<SurveyedPort> survey(const QStringList &optionPorts, const QString &environmentPorts,
                                        const QList<SystemSerialPort> &systemPorts, bool openPorts);

    // True when the list holds named ports only and none of them can ever be a serial port (missing,
    // a folder, a regular file): a search would wait its whole time for nothing.
    static bool nothingToProbe(const QVector<SurveyedPort> &ports);
};
