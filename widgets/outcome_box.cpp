/*
 * Words a core Outcome for the window's boxes: its text alone, or its text followed by the detail,
 * with a line number when it is positive. It also picks a box title by project-file fault.
 */
#include "widgets/outcome_box.h"

#include "files/outcome.h"
#include "files/project_file.h"

#include <QCoreApplication>

QString OutcomeBox::text(const Outcome &outcome)
{
    if (outcome.detail.isEmpty())
        return outcome.text;
    if (outcome.line > 0)
        return QCoreApplication::translate("OutcomeBox", "%1\nline %2: %3").arg(outcome.text).arg(outcome.line).arg(outcome.detail);
    return QCoreApplication::translate("OutcomeBox", "%1\n%2").arg(outcome.text, outcome.detail);
}

QString OutcomeBox::projectFileTitle(int fault)
{
    // The titles stay in the project file's context of the catalogue.
    switch (fault) {
    case ProjectNotAProjectName:
    case ProjectLoadCannotOpen: return QCoreApplication::translate("ProjectFile", "Error");
    case ProjectFileInvalid: return QCoreApplication::translate("ProjectFile", "Failed");
    default: return QCoreApplication::translate("ProjectFile", "Failure");
    }
}
