#pragma once

#include <QStringList>

class QTextStream;

// `pelmar-checksum stamp|check FILE...`: project files (*.lin) get the project stamp, every other
// file the calibration stamp. Returns the process exit status.
class ChecksumCommand
{
public:
    enum ExitStatus { Success = 0, FileFailed = 1, Usage = 2, LibraryMissing = 3 };

    static int run(const QStringList &arguments, QTextStream &out, QTextStream &err);
};
