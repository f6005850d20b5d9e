#pragma once

#include <QString>

// Whether a job went through, and why not: one type for the file formats, the HEX loader and a
// command-line session with the target. Nothing here is shown yet: the window words it in
// widgets/outcome_box.h, pelmar-cli in CliJob::failFile.
struct Outcome {
    bool ok = false;
    // What went wrong, in the user's words (the fixed text of the window's box). Empty when there is
    // nothing to tell the user (a project file without a single line).
    QString text;
    // The line of the file (from 1) where it went wrong; 0 when no line did.
    int line = 0;
    // What exactly is wrong there; shown beside the text.
    QString detail;
    // Why, in the system's or a library's words ("No such file or directory"): for a log or the command
    // line; the window's boxes keep their fixed texts.
    QString reason;
    // Which fault, for a front end that tells them apart (HexLoadCode, ProjectFileFault); 0 on success.
    int code = 0;

    static Outcome success() { return {true, {}, 0, {}, {}, 0}; }
    static Outcome failure(const QString &text) { return {false, text, 0, {}, {}, 0}; }
};
