#pragma once

#include <QLoggingCategory>

// Serial link to the target: search, probe, requests, resends, connection changes.
Q_DECLARE_LOGGING_CATEGORY(lcLink)
