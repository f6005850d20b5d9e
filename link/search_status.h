#pragma once

#include <QString>
#include <QStringList>

// What the search for the target sees, in the status bar's words: the ports it probes, or that
// there is none and how to try the tool without a converter. Problems of single ports are told apart.
QString searchStatusText(const QStringList &candidates);
