#pragma once

#include "link/target_set.h"

#include <QString>

class ChecksumLibrary;

// Title and text of the box to show on failure. A failure with an empty text (a file without
// a single line) is reported to nobody.
struct ProjectFileResult {
    bool ok = false;
    QString title;
    QString text;
    // Why, in the system's or the checksum library's words ("No such file or directory", "not a
    // project file"); the boxes keep their fixed texts, a log or the command line adds this.
    QString reason;
};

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
