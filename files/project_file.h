#pragma once

#include "files/outcome.h"
#include "link/target_set.h"

#include <QString>

class ChecksumLibrary;

// What went wrong with a project file (the outcome's `code`); the window titles its box by it.
enum ProjectFileFault : int {
    ProjectFileOk = 0,
    ProjectSaveCannotOpen,
    ProjectSaveCannotWrite,
    ProjectLibraryMissing,
    ProjectStampFailed,
    ProjectNotAProjectName,
    ProjectLoadCannotOpen,
    ProjectChecksumNotValid,
    ProjectFileInvalid,
    // A file without a single line: the window tells nobody (its text is empty).
    ProjectFileEmpty,
};

// `text` is the fixed text of the window's box; `reason` says why in the system's or the checksum
// library's words ("No such file or directory", "not a project file").
using ProjectFileResult = Outcome;

// Writes the project part of targetSet to fileName through a temporary file in the same folder,
// stamps it with the checksum library, and only then replaces fileName: on any failure the old
// file is still there, unchanged.
ProjectFileResult saveProjectFile(const TargetSet &targetSet, const QString &fileName);
// Checks and parses fileName; on success lays the project part over targetSet (other fields
// untouched); on any failure targetSet is unchanged.
ProjectFileResult loadProjectFile(TargetSet &targetSet, const QString &fileName);

// The same with a given checksum library instead of the installation's own.
ProjectFileResult saveProjectFile(const TargetSet &targetSet, const QString &fileName,
                                  ChecksumLibrary &checksum);
ProjectFileResult loadProjectFile(TargetSet &targetSet, const QString &fileName, ChecksumLibrary &checksum);
