#include "files/checksum_command.h"
#include "files/input_file.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return ChecksumCommand::run(argumentsFromSystem(argc, argv).mid(1), out, err);
}
