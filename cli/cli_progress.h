#pragma once

#include <QString>

#include <cstdio>
#include <functional>

// Progress on standard error: a bar redrawn in place on a terminal, plain lines otherwise (a log
// file or a pipe must not fill up with carriage returns).
class CliProgress
{
public:
    static constexpr int kBarWidth = 30;
    // Lines a sequence gives where no bar can be drawn, besides its start.
    static constexpr int kPlainSteps = 4;

    explicit CliProgress(std::FILE *stream = stderr);
    CliProgress(std::FILE *stream, bool terminal);
    // Plain lines, each handed to `lines` (without its line end) instead of written to a stream.
    using LineSink = std::function<void(const QString &line)>;
    explicit CliProgress(LineSink lines);

    // --quiet: no steps and no notes; messages (errors) still go out.
    void setQuiet(bool quiet) { m_quiet = quiet; }

    void step(const QString &label, int done, int total);
    // A line of its own, ending a bar in progress first.
    void message(const QString &text);
    // A message that tells how the job goes, not what went wrong: none with --quiet.
    void note(const QString &text);
    // Ends a bar in progress.
    void finish();

private:
    void plainLine(const QString &line);

    std::FILE *m_stream = nullptr;
    LineSink m_lines;
    bool m_terminal = false;
    bool m_barOpen = false;
    bool m_quiet = false;
    // The plain-line step last told, so each is told once.
    QString m_lastStep;
};
