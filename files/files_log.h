#pragma once

#include <QLoggingCategory>

// Project, calibration and fluid files, the checksum library and the PDF page.
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
