/*
 * Builds a fleet of simulated converters, each a SimTarget copied from the prototype with its
 * device id offset by its position and served through its own PtyFrontEnd, then runs the Qt event
 * loop until a byte arrives on the signal descriptor. Standard input lines go through one
 * ControlChannel, are routed either to a single converter or to all of them, run by SimControl
 * against that converter's target and clock, and answered on standard output with the converter's
 * 1-based number. The fleet vector lives on this function's stack, so it outlives the event loop
 * that the trace and control lambdas run in.
 */
#include "sim/sim_fleet.h"

#include "sim/control_channel.h"
#include "sim/pty_front_end.h"
#include "sim/sim_control.h"
#include "sim/sim_target.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

void printLine(FILE *stream, const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

struct Member {
    std::unique_ptr<SimTarget> target;
    std::unique_ptr<PtyFrontEnd> frontEnd;
};

} // namespace

int SimFleet::run(const SimTarget &prototype, int count, bool verbose, int signalFd)
{
    std::vector<Member> fleet;
    for (int k = 0; k < count; ++k) {
        Member member;
        member.target = std::make_unique<SimTarget>(prototype);
        // Member k gets the prototype's device id plus k, so a prototype id of 100 with count 3
        // yields 100, 101 and 102.
        member.target->identity().deviceId += quint32(k);
        member.frontEnd = std::make_unique<PtyFrontEnd>(*member.target);
        QString error;
        // A front end that fails to open ends the whole run with status 1; members already built
        // are destroyed with the vector.
        if (!member.frontEnd->open(error)) {
            printLine(stderr, QStringLiteral("pelmar-sim: %1").arg(error));
            return 1;
        }
        if (verbose) {
            // The raw pointer comes from the unique_ptr, so it stays valid after the Member is
            // moved into the vector.
            PtyFrontEnd *frontEnd = member.frontEnd.get();
            member.target->setTrace([frontEnd](const QString &line) {
                printLine(stderr, QStringLiteral("%1 %2 ms %3").arg(frontEnd->devicePath()).arg(frontEnd->nowMs(), 8).arg(line));
            });
        }
        fleet.push_back(std::move(member));
    }

    // "@3 status" captures 3 and "status"; a line without the prefix keeps its untrimmed text as
    // the command.
    static const QRegularExpression addressed(QStringLiteral("^@(\\d+)\\s+(.*)$"));
    ControlChannel stdinChannel(STDIN_FILENO, [&fleet](const QString &line) {
        const QRegularExpressionMatch match = addressed.match(line.trimmed());
        // Zero means every converter answers.
        int only = 0;
        QString command = line;
        if (match.hasMatch()) {
            only = match.captured(1).toInt();
            command = match.captured(2);
            // A number outside 1..size, such as "@0", or "@9" with eight converters, gets an error
            // line and no converter runs the command.
            if (only < 1 || only > int(fleet.size())) {
                printLine(stdout, QStringLiteral("error: no converter @%1 (1..%2)").arg(match.captured(1)).arg(fleet.size()));
                return;
            }
        }
        for (int k = 1; k <= int(fleet.size()); ++k) {
            if (only != 0 && k != only)
                continue;
            Member &member = fleet[std::size_t(k - 1)];
            const SimControl::Reply reply = SimControl::execute(*member.target, command, member.frontEnd->nowMs());
            printLine(stdout, QStringLiteral("@%1 %2").arg(k).arg(reply.text));
            member.frontEnd->reschedule();
        }
    });

    QSocketNotifier signalNotifier(signalFd, QSocketNotifier::Read);
    // The byte written by the signal handler makes the descriptor readable, which quits the loop
    // so exec returns.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, QCoreApplication::instance(), &QCoreApplication::quit);

    // The first lines tell whoever started us where the devices are.
    for (const Member &member : fleet)
        printLine(stdout, member.frontEnd->devicePath());
    return QCoreApplication::exec();
}
