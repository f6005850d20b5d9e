/*
 * Shows progress either on a stdio stream or by handing lines to a callback. On a terminal, step
 * redraws one bar in place and leaves it open until finish, message or note ends it with a
 * newline. Elsewhere, step prints a plain line only when the work reaches a new quarter.
 */
#include "cli/cli_progress.h"

#include <unistd.h>

// Bar mode is chosen from whether the stream's descriptor is a terminal.
CliProgress::CliProgress(std::FILE *stream)
    : CliProgress(stream, ::isatty(::fileno(stream)) == 1)
{
}

CliProgress::CliProgress(std::FILE *stream, bool terminal)
    : m_stream(stream), m_terminal(terminal)
{
}

// With a sink the stream stays null and m_terminal stays false, so no bar is drawn and every line
// goes to the callback.
CliProgress::CliProgress(LineSink lines)
    : m_lines(std::move(lines))
{
}

void CliProgress::plainLine(const QString &line)
{
    if (m_lines) {
        m_lines(line);
        return;
    }
    std::fprintf(m_stream, "%s\n", qPrintable(line));
    std::fflush(m_stream);
}

void CliProgress::step(const QString &label, int done, int total)
{
    if (m_quiet)
        return;
    const QString count = QStringLiteral("%1/%2").arg(done).arg(total);
    if (!m_terminal) {
        // Start, every quarter and the end: enough for a log, not a line per request.
        const int quarter = total > 0 ? done * kPlainSteps / total : kPlainSteps;
        const QString line = label + QStringLiteral(": ") + QString::number(quarter);
        if (line == m_lastStep)
            return;
        m_lastStep = line;
        plainLine(label + QStringLiteral(": ") + count);
        return;
    }
    // qBound keeps a done above total inside the bar, and the leading \r overwrites the previous
    // bar on the same line.
    const int filled = total > 0 ? qBound(0, done * kBarWidth / total, kBarWidth) : kBarWidth;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('.'));
    std::fprintf(m_stream, "\r%s [%s] %s", qPrintable(label), qPrintable(bar), qPrintable(count));
    std::fflush(m_stream);
    m_barOpen = true;
}

void CliProgress::message(const QString &text)
{
    finish();
    plainLine(text);
}

void CliProgress::note(const QString &text)
{
    if (!m_quiet)
        message(text);
}

void CliProgress::finish()
{
    if (m_barOpen)
        std::fprintf(m_stream, "\n");
    m_barOpen = false;
}
