#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One converter and four at once flashed through pelmar-cli, against pelmar-sim --count 4.
namespace HarnessMultiFlash {

struct Figure {
    QString what;
    QString measured;
    QString limit;
    QString note;
};

// Flashes `hex` `runs` times on one converter and `runs` times on four (alternating), and gives the
// median times, their ratio, the peak resident memory of pelmar-cli for each, and whether every
// converter received every page.
QVector<Figure> measure(const QString &binDir, const QByteArray &hex, int runs, const bool &interrupted);

} // namespace HarnessMultiFlash
