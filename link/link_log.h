#pragma once

#include <QLoggingCategory>

// Serial link to the target: search, probe, requests, resends, connection changes.
Q_DECLARE_LOGGING_CATEGORY(lcLink)
// Every byte sent and received, in hexadecimal; off unless the user asks for a trace.
Q_DECLARE_LOGGING_CATEGORY(lcFrames)
// Every probe of the search, one line each; off unless the user asks for a trace (the support log
// has the changes and a summary a minute).
Q_DECLARE_LOGGING_CATEGORY(lcSearchTrace)
