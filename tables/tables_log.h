#pragma once

#include <QLoggingCategory>

// Calibration and fluid pages, their files and the graph dialog.
Q_DECLARE_LOGGING_CATEGORY(lcTables)
