/*
 * Runs the checksum tool. "--version" alone is answered before any Qt object exists. Otherwise the
 * arguments, without the program name, go to ChecksumCommand::run, which gives the exit code.
 */
#include "files/checksum_command.h"
#include "files/input_file.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("pelmar-checksum (Pelmar+) " PELMAR_VERSION "\n", stdout);
        return ChecksumCommand::Success;
    }
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return ChecksumCommand::run(argumentsFromSystem(argc, argv).mid(1), out, err);
}
