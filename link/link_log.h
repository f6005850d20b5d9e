#pragma once

#include <QLoggingCategory>

// Serial link to the target: search, probe, requests, resends, connection changes.
Q_DECLARE_LOGGING_CATEGORY(lcLink)
// Every byte sent and received, in hexadecimal; off unless the user asks for a trace.
Q_DECLARE_LOGGING_CATEGORY(lcFrames)
