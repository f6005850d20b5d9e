#pragma once

#include <QString>

struct Outcome;

// How the window words an outcome of the core: every box about a file says it this way.
namespace OutcomeBox {

// The outcome's text, then the line and what exactly is wrong there. The reason (the system's or a
// library's words) stays out: the boxes keep their fixed texts, the log has it.
QString text(const Outcome &outcome);
// The title of a project file's box, by its fault (ProjectFileFault).
QString projectFileTitle(int fault);

} // namespace OutcomeBox
