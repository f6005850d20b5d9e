#pragma once

#include <QLoggingCategory>

// Debug lines of the application shell: sequences, responses, connection changes.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
// Every response the window receives, by its catalogue name; off unless the user asks for a trace.
Q_DECLARE_LOGGING_CATEGORY(lcResponseTrace)
