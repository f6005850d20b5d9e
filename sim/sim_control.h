#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class SimTarget;

// The simulator's text commands, one per line, for its control channel; command-line options are the
// same words with "--" in front. Each command answers one line.
namespace SimControl {

struct Reply {
    bool ok = false;
    QString text; // "ok ..." or "error: ..."
};

Reply execute(SimTarget &target, const QString &line, qint64 nowMs);
// The commands with their arguments, one per line.
QString helpText();
struct CommandInfo {
    QString name;
    QString argument;
    QString help;
};
// The commands that take an argument, and so are command-line options too.
QVector<CommandInfo> commandsWithArgument();

} // namespace SimControl
